/*
 * Writes log lines to a console stream and a size-limited file. Log::write drops low levels,
 * formats the line with the current time and passes it to write_line, which also accepts finished
 * lines and does not filter them. The file is opened and closed for each line, so no handle is
 * held between calls.
 */
#include "shell/log_file.hpp"

#include <array>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "shell/shell_identity.hpp"

namespace korvesta::shell {
namespace {

constexpr LogLevel kMinimumLevel = LogLevel::Info;

std::string_view level_name(LogLevel level) {
  // Indexed by the enum's value, so the order must stay that of LogLevel.
  constexpr std::array<std::string_view, 5> kNames{"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};
  return kNames[static_cast<std::size_t>(level)];
}

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value gives an empty path, which callers treat as absent.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

}  // namespace

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  // The stamp takes 22 characters plus the terminator for a four-digit year, well inside the
  // buffer.
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
  std::string line = stamp;
  line += "[";
  line += target;
  line += "][";
  line += level_name(level);
  line += "] ";
  line += message;
  line += "\n";
  return line;
}

Log::Log(std::filesystem::path file, std::FILE* console, std::uintmax_t max_file_size)
    : file_(std::move(file)), console_(console), max_file_size_(max_file_size) {}

void Log::write(std::string_view target, LogLevel level, std::string_view message) {
  if (level < kMinimumLevel) return;
  write_line(format_log_line(std::chrono::system_clock::now(), target, level, message));
}

void Log::write_line(std::string_view line) {
  // Held through the size check and the append, so two threads cannot interleave lines or both
  // decide to rotate.
  std::lock_guard lock(mutex_);
  if (console_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), console_);
    std::fflush(console_);
  }
  if (file_.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  // A missing file sets `error`, which rules out rotation, and append mode then creates it.
  const auto size = std::filesystem::file_size(file_, error);
  // Keep-one rotation: a non-empty file that this write would take past the limit is begun anew.
  const bool rotate = !error && size > 0 && size + line.size() > max_file_size_;
  // With the default limit, 2,097,100 bytes plus a 60-byte line gives 2,097,160, so "wb" empties
  // the file first; landing exactly on 2,097,152 still appends.
  std::FILE* out = std::fopen(file_.c_str(), rotate ? "wb" : "ab");
  if (out == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fclose(out);
}

std::filesystem::path default_log_path() {
  auto base = absolute_env("XDG_STATE_HOME");
  if (base.empty()) {
    const auto home = absolute_env("HOME");
    if (home.empty()) return {};
    base = home / ".local" / "state";
  }
  return base / std::string(kApplicationId) / (std::string(kProductName) + ".log");
}

}  // namespace korvesta::shell
