#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace korvesta::shell {

// Past this size the next write starts a new file (keep-one rotation).
inline constexpr std::uintmax_t kLogMaxFileSize = 2'097'152;

enum class LogLevel { Trace, Debug, Info, Warn, Error };

// "[2025-01-31][08:05:09][target][INFO] message\n", date and time in UTC.
std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message);

// The log file plus standard output, at level Info. Thread-safe.
class Log {
 public:
  Log(std::filesystem::path file, std::FILE* console, std::uintmax_t max_file_size = kLogMaxFileSize);
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(std::string_view target, LogLevel level, std::string_view message);
  void write_line(std::string_view line);

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
  std::FILE* console_;
  std::uintmax_t max_file_size_;
};

// ${XDG_STATE_HOME:-$HOME/.local/state}/dev.trevalis.korvesta/Korvesta.log; empty when neither is usable.
std::filesystem::path default_log_path();

}  // namespace korvesta::shell
