#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "models/settings.hpp"

namespace korvesta {

// The settings of `data_dir`/settings.json as loaded at start: the file's settings, or the
// defaults when it is missing or unusable; with a folder, an empty workspacePath becomes the
// folder's "workspace". Never fails and never writes.
AppSettings load_settings(const std::optional<std::filesystem::path>& data_dir);

// The user settings in memory behind a read-write lock, saved file first, memory second.
class SettingsStore {
 public:
  explicit SettingsStore(std::optional<std::filesystem::path> data_dir);
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  AppSettings get() const;
  // Writes settings.json when a data folder is known, then replaces the settings in memory.
  // Throws KorvestaError (JSON_ERROR, IO_ERROR); memory is unchanged after a failure.
  AppSettings save(const AppSettings& settings);

  const std::optional<std::filesystem::path>& data_dir() const { return data_dir_; }

 private:
  const std::optional<std::filesystem::path> data_dir_;
  // Saves run one at a time, so the file and memory end with the same settings.
  std::mutex save_mutex_;
  mutable std::shared_mutex mutex_;
  AppSettings settings_;
};

}  // namespace korvesta
