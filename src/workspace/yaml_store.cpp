#include "workspace/yaml_store.hpp"

#include <sys/stat.h>

#include <system_error>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "settings/write_atomic.hpp"
#include "util/file_read.hpp"
#include "util/utf8.hpp"
#include "workspace/file_names.hpp"
#include "workspace/name_sort.hpp"
#include "util/random_uuid.hpp"
#include "workspace/starter_content.hpp"
#include "workspace/trash.hpp"
#include "util/unicode_space.hpp"

namespace korvesta::yaml_store {
namespace {

namespace fs = std::filesystem;
using workspace::kCollectionsDir;

// Stops the numbering of free file names somewhere.
constexpr int kMaxFileNameNumber = 100000;

KorvestaError io_error(const std::error_code& error) {
  return KorvestaError::io_errno(error.value());
}

// Whether any entry, a dangling link included, has the path's name.
bool path_is_taken(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// Whether stat() can read the path's metadata, symbolic links followed.
bool has_metadata(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string read_utf8_file(const fs::path& path) {
  std::string text = read_file_bounded(path);
  if (!is_valid_utf8(text)) throw KorvestaError::io_message("stream did not contain valid UTF-8");
  return text;
}

template <class Record>
Record read_record(const fs::path& path) {
  const std::string text = read_utf8_file(path);
  try {
    return read_yaml_document<Record>(text);
  } catch (const ReadError& error) {
    // Parser errors are converted here so that callers have just KorvestaError to handle.
    throw KorvestaError::yaml(error.message());
  }
}

// Calls `visit(entry)` for every collection file of the folder in listing order until it returns
// false; a folder that cannot be examined has none.
template <typename Visit>
void for_each_collection_file(const fs::path& root, Visit&& visit) {
  const fs::path dir = root / kCollectionsDir;
  if (!has_metadata(dir)) return;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) throw io_error(error);
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) throw io_error(error);
    // The reference belongs to the iterator's current entry, so a visitor must copy whatever it
    // keeps.
    const fs::path& path = it->path();
    // An entry whose type cannot be read is skipped just like a folder, without ending the
    // listing.
    if (!it->is_regular_file(error) || error) {
      error.clear();
      continue;
    }
    if (workspace::has_collection_extension(path.filename().string()) && !visit(path)) return;
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop, so the
  // error has to be raised here.
  if (error) throw io_error(error);
}

// Completes a blank id; the path of the collection's file, its blank fileName made from its name.
fs::path completed_path(const fs::path& root, CollectionFile& collection) {
  if (trim_unicode_space(collection.id).empty()) collection.id = new_uuid_v4();
  const std::string candidate = trim_unicode_space(collection.file_name).empty()
                                    ? workspace::sanitize_file_stem(collection.name) + ".yaml"
                                    : collection.file_name;
  return workspace::resolve_collection_path(root, candidate);
}

}  // namespace

void ensure_workspace_dir(const fs::path& root) {
  std::error_code error;
  // Also creates a missing root, which must exist before the environments file is written into it.
  fs::create_directories(root / kCollectionsDir, error);
  if (error) throw io_error(error);
  if (!has_metadata(root / kEnvironmentsFile)) save_environments(root, workspace::default_environments());
  bool has_collection = false;
  for_each_collection_file(root, [&](const fs::path&) {
    has_collection = true;
    return false;  // the first one is enough
  });
  if (!has_collection) save_collection(root, workspace::default_collection());
}

std::vector<CollectionFile> list_collections(const fs::path& root) {
  std::vector<CollectionFile> collections;
  for_each_collection_file(root, [&](const fs::path& path) {
    // One unreadable or malformed file throws and ends the whole listing; no partial result is
    // returned.
    CollectionFile collection = read_record<CollectionFile>(path);
    // The name on disk overrides the one stored in the YAML, so a file renamed by hand is listed
    // under its present name.
    collection.file_name = utf8_lossy(path.filename().string());
    collections.push_back(std::move(collection));
    return true;
  });
  workspace::sort_by_lower_name(collections,
                                [](const CollectionFile& c) -> const std::string& { return c.name; });
  return collections;
}

CollectionFile save_collection(const fs::path& root, CollectionFile collection) {
  const fs::path path = completed_path(root, collection);
  collection.file_name = path.filename().string();
  write_atomic(root / kCollectionsDir, collection.file_name, write_yaml_document(collection));
  return collection;
}

CollectionFile save_new_collection(const fs::path& root, CollectionFile collection) {
  const fs::path first = completed_path(root, collection);
  for (int n = 1; n <= kMaxFileNameNumber; ++n) {
    std::string candidate = workspace::numbered_file_name(first, n);
    // A name seen taken costs no write; one taken meanwhile is lost to the claim.
    if (path_is_taken(first.parent_path() / candidate)) continue;
    CollectionFile stored = collection;
    stored.file_name = std::move(candidate);
    if (write_new_file(root / kCollectionsDir, stored.file_name, write_yaml_document(stored))) return stored;
  }
  throw KorvestaError::workspace("no free collection file name for " + first.filename().string());
}

void trash_collection(const fs::path& root, std::string_view file_name) {
  // The suffix rule applies here as well, so "users" trashes "users.yaml".
  const fs::path path = workspace::resolve_collection_path(root, file_name);
  if (!has_metadata(path)) {
    throw KorvestaError::workspace("collection file not found: " + std::string(file_name));
  }
  workspace::move_to_trash(path);
}

EnvironmentsFile load_environments(const fs::path& root) {
  const fs::path path = root / kEnvironmentsFile;
  // Loading can therefore write to disk. A file that exists but does not parse throws instead and
  // is not replaced by the starter content.
  if (!has_metadata(path)) return save_environments(root, workspace::default_environments());
  return read_record<EnvironmentsFile>(path);
}

EnvironmentsFile save_environments(const fs::path& root, const EnvironmentsFile& environments) {
  write_atomic(root, kEnvironmentsFile, write_yaml_document(environments));
  return environments;
}

}  // namespace korvesta::yaml_store
