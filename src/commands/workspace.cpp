#include "commands/workspace.hpp"

#include <algorithm>
#include <cerrno>

#include "error/korvesta_error.hpp"
#include "settings/write_atomic.hpp"
#include "state/app_state.hpp"
#include "state/paths.hpp"
#include "util/unicode_space.hpp"
#include "util/utf8.hpp"
#include "workspace/export.hpp"
#include "workspace/file_names.hpp"
#include "workspace/import.hpp"
#include "workspace/private_dir.hpp"
#include "workspace/yaml_store.hpp"

namespace korvesta::commands::workspace {
namespace {

namespace fs = std::filesystem;

// Compares the two paths as written, without looking at the disk.
bool is_fallback_root(const fs::path& root) {
  return root == fallback_workspace_dir();
}

// The workspace folder, prepared: the per-user temporary one made private
// first.
fs::path prepare(const fs::path& root) {
  if (is_fallback_root(root)) korvesta::workspace::ensure_private_dir(root);
  yaml_store::ensure_workspace_dir(root);
  return root;
}

fs::path prepared_root(AppState& state) {
  return prepare(state.workspace_root());
}

}  // namespace

WorkspaceSnapshot init_workspace(AppState& state, const std::optional<std::string>& custom_path) {
  fs::path root;
  if (!custom_path || is_blank(*custom_path)) {
    root = state.workspace_root();
  } else {
    // The current settings are read and only the path is changed, so the save keeps the other
    // values. It comes before prepare: if it throws, the new folder is left untouched.
    AppSettings settings = state.settings().get();
    settings.workspace_path = *custom_path;
    state.settings().save(settings);
    root = fs::path(*custom_path);
  }
  prepare(root);
  WorkspaceSnapshot snapshot;
  // Only the answer gets the converted text; the store calls below use the path itself.
  snapshot.workspace_path = utf8_lossy(root.string());
  snapshot.collections = yaml_store::list_collections(root);
  snapshot.environments = yaml_store::load_environments(root);
  return snapshot;
}

std::vector<CollectionFile> list_collections(AppState& state) {
  return yaml_store::list_collections(prepared_root(state));
}

CollectionFile save_collection(AppState& state, const CollectionFile& collection) {
  return yaml_store::save_collection(prepared_root(state), collection);
}

// Checks the fallback folder instead of preparing it, and does not call ensure_workspace_dir for
// any folder.
void trash_collection(AppState& state, std::string_view file_name) {
  const fs::path root = state.workspace_root();
  if (is_fallback_root(root)) korvesta::workspace::check_private_dir(root);
  yaml_store::trash_collection(root, file_name);
}

EnvironmentsFile load_environments(AppState& state) {
  return yaml_store::load_environments(prepared_root(state));
}

EnvironmentsFile save_environments(AppState& state, const EnvironmentsFile& environments) {
  return yaml_store::save_environments(prepared_root(state), environments);
}

ExportSpecResult export_collection_spec(AppState& state, std::string_view collection_id, ExportFormat format,
                                        bool mask_secrets) {
  const fs::path root = prepared_root(state);
  const std::vector<CollectionFile> collections = yaml_store::list_collections(root);
  const auto found = std::find_if(collections.begin(), collections.end(), [&](const CollectionFile& c) {
    return c.id == collection_id || c.file_name == collection_id;
  });
  if (found == collections.end()) {
    throw KorvestaError::workspace("collection not found: " + std::string(collection_id));
  }
  std::vector<EnvVariable> variables;
  try {
    for (const EnvironmentProfile& profile : yaml_store::load_environments(root).profiles) {
      variables.insert(variables.end(), profile.variables.begin(), profile.variables.end());
    }
  } catch (const KorvestaError&) {
    variables.clear();  // the export goes on without masking variables
  }
  return korvesta::workspace::export_collection(*found, variables, format, mask_secrets);
}

CollectionFile import_spec_collection(AppState& state, std::string_view raw_spec) {
  CollectionFile collection = korvesta::workspace::import_api_spec(raw_spec);
  const fs::path root = prepared_root(state);
  return yaml_store::save_new_collection(root, std::move(collection));
}

std::string save_exported_spec(std::string_view file_path, std::string_view content) {
  const std::string trimmed(trim_unicode_space(file_path));
  if (trimmed.empty()) throw KorvestaError::invalid_input("file path is empty");
  const fs::path path(trimmed);
  std::error_code ignored;
  if (!path.has_filename() || fs::is_directory(path, ignored)) throw KorvestaError::io_errno(EISDIR);
  write_atomic(path.has_parent_path() ? path.parent_path() : fs::path("."), path.filename().string(), content);
  return trimmed;
}

}  // namespace korvesta::commands::workspace
