#include "settings/settings_store.hpp"

#include <string>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "settings/write_atomic.hpp"
#include "util/file_read.hpp"
#include "util/utf8.hpp"

namespace korvesta {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSettingsFileName = "settings.json";

std::optional<std::string> read_text_file(const fs::path& path) {
  try {
    return read_file_bounded(path);
  } catch (const KorvestaError&) {  // any read failure: the file gives way to the defaults
    return std::nullopt;
  }
}

AppSettings read_settings_file(const fs::path& path) {
  auto text = read_text_file(path);
  if (!text || !is_valid_utf8(*text)) return AppSettings{};
  try {
    return read_settings_json_text(*text);
  } catch (const std::exception&) {  // any reader failure: the file gives way to the defaults
    return AppSettings{};
  }
}

}  // namespace

AppSettings load_settings(const std::optional<fs::path>& data_dir) {
  if (!data_dir) return AppSettings{};
  AppSettings settings = read_settings_file(*data_dir / std::string(kSettingsFileName));
  if (settings.workspace_path.empty())
    settings.workspace_path = utf8_lossy((*data_dir / "workspace").string());
  return settings;
}

// The folder is declared before the settings, so it is already initialized when load_settings
// reads it.
SettingsStore::SettingsStore(std::optional<fs::path> data_dir)
    : data_dir_(std::move(data_dir)), settings_(load_settings(data_dir_)) {}

AppSettings SettingsStore::get() const {
  std::shared_lock lock(mutex_);
  return settings_;
}

AppSettings SettingsStore::save(const AppSettings& settings) {
  // Held through the disk write, while mutex_ is taken only for the swap, so readers don't wait
  // for the disk.
  std::lock_guard saving(save_mutex_);
  if (data_dir_) {
    std::string text;
    try {
      text = write_settings_pretty(settings);
    } catch (const std::exception& error) {
      throw KorvestaError::json(error.what());
    }
    write_atomic(*data_dir_, kSettingsFileName, text);
  }
  // Copying before the lock and swapping under it keeps the exclusive section short; the old
  // settings are destroyed after it is released.
  AppSettings copy = settings;
  {
    std::unique_lock lock(mutex_);
    std::swap(settings_, copy);
  }
  return settings;
}

}  // namespace korvesta
