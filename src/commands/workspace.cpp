/*
 * Runs the workspace commands by finding the folder in use, making it ready and passing the work
 * to yaml_store. When that folder is the fallback one, a step that concerns its privacy comes
 * before the store touches it. Opening a workspace can also change the stored settings.
 */
#include "commands/workspace.hpp"

#include "state/app_state.hpp"
#include "state/paths.hpp"
#include "util/utf8.hpp"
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

}  // namespace korvesta::commands::workspace
