#include "settings/write_atomic.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "error/korvesta_error.hpp"
#include "util/file_descriptor.hpp"
#include "util/random_uuid.hpp"

namespace korvesta {
namespace {

// Files that hold secrets in the clear; created readable by the owner only.
constexpr std::array<std::string_view, 2> kPrivateFileNames{"settings.json", "environments.yaml"};
// Mode of a new private file.
constexpr mode_t kPrivateFileMode = 0600;
// Mode of any other new file, before the process's mask.
constexpr mode_t kSharedFileMode = 0666;
// Fresh temporary names tried before giving up (each is random, so a clash is rare).
constexpr int kTemporaryNameAttempts = 100;

// One mutex per target path, alive while some writer holds or waits for it.
class PathLocks {
  struct Entry {
    std::mutex mutex;
    std::size_t users = 0;
  };

 public:
  class Guard {
   public:
    Guard(PathLocks& owner, std::string key) : owner_(owner), key_(std::move(key)) {
      entry_ = &owner_.acquire(key_);
      entry_->mutex.lock();
    }
    ~Guard() {
      entry_->mutex.unlock();
      owner_.release(key_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    PathLocks& owner_;
    std::string key_;
    PathLocks::Entry* entry_;
  };

 private:
  Entry& acquire(const std::string& key) {
    std::lock_guard lock(registry_mutex_);
    Entry& entry = entries_[key];
    ++entry.users;
    return entry;
  }

  void release(const std::string& key) {
    std::lock_guard lock(registry_mutex_);
    auto found = entries_.find(key);
    if (--found->second.users == 0) entries_.erase(found);
  }

  std::mutex registry_mutex_;
  std::map<std::string, Entry> entries_;  // node-based: entries keep their address
};

PathLocks& path_locks() {
  static PathLocks locks;
  return locks;
}

std::string lock_key(const std::filesystem::path& target) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(target, ec);
  return (ec ? target : absolute).lexically_normal().string();
}

[[noreturn]] void throw_errno() {
  throw KorvestaError::io_errno(errno);
}

bool is_private_name(std::string_view name) {
  for (auto candidate : kPrivateFileNames) {
    if (candidate == name) return true;
  }
  return false;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw_errno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The permission bits the temporary file must carry, or none to keep what open() gave it.
std::optional<mode_t> wanted_mode(const std::filesystem::path& target, std::string_view name) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  if (is_private_name(name)) return kPrivateFileMode;
  return std::nullopt;
}

// Creates a temporary file of a fresh name beside the target: "<name>.<random>.tmp", never
// an existing entry, and never through a symbolic link (a workspace may carry hostile ones).
int create_temporary(const std::filesystem::path& folder, std::string_view name, mode_t mode,
                     std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random_u32());
    temporary = folder / (std::string(name) + suffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is still EEXIST
}

void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) throw_errno();
  if (::fsync(dir.get()) != 0) throw_errno();
}

// Writes the bytes, flushed, into a fresh temporary file beside `folder/name`, with the mode the
// target should carry; answers its path.
std::filesystem::path write_temporary(const std::filesystem::path& folder, std::string_view name,
                                      std::string_view bytes) {
  const auto mode = wanted_mode(folder / std::string(name), name);
  std::filesystem::path temporary;
  FileDescriptor file(create_temporary(folder, name, mode.value_or(kSharedFileMode), temporary));
  if (file.get() < 0) throw_errno();
  // open() applies the mask; a kept or private mode is set outright.
  if (mode && ::fchmod(file.get(), *mode) != 0) throw_errno();
  write_all(file.get(), bytes);
  if (::fsync(file.get()) != 0) throw_errno();
  if (file.close_now() != 0) throw_errno();
  return temporary;
}

void make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw KorvestaError::io_errno(ec.value());
}

// link() errors of a file system that has no hard links (FAT refuses with EPERM).
bool is_without_hard_links(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP;
}

// Where link() cannot be used: the name is claimed by an exclusive create, which only one
// writer wins, and the written file then renamed over that claim. A reader may meet the
// empty claim for that moment; no writer can lose its file.
bool claim_by_exclusive_create(const std::filesystem::path& temporary, const std::filesystem::path& target,
                               int& error) {
  const int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kSharedFileMode);
  if (claim < 0) {
    error = errno;
    return false;
  }
  ::close(claim);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(target.c_str());
    return false;
  }
  return true;
}

}  // namespace

void write_atomic(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
  make_folder(folder);
  const auto target = folder / std::string(name);
  PathLocks::Guard guard(path_locks(), lock_key(target));
  const auto temporary = write_temporary(folder, name, bytes);
  if (::rename(temporary.c_str(), target.c_str()) != 0) throw_errno();
  sync_folder(folder);
}

bool write_new_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
  make_folder(folder);
  const auto target = folder / std::string(name);
  const auto temporary = write_temporary(folder, name, bytes);
  // link() fails on any existing entry, so of two writers only one takes the name.
  bool taken = ::link(temporary.c_str(), target.c_str()) == 0;
  int claim_error = taken ? 0 : errno;
  if (!taken && is_without_hard_links(claim_error)) {
    taken = claim_by_exclusive_create(temporary, target, claim_error);
  }
  ::unlink(temporary.c_str());
  if (!taken && claim_error != EEXIST) throw KorvestaError::io_errno(claim_error);
  if (taken) sync_folder(folder);
  return taken;
}

}  // namespace korvesta
