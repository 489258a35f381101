#include "commands/runner.hpp"

#include <algorithm>

#include "commands/workspace.hpp"
#include "error/korvesta_error.hpp"
#include "state/app_state.hpp"
#include "util/unicode_space.hpp"
#include "workspace/yaml_store.hpp"

namespace korvesta::commands::runner {
namespace {

namespace fs = std::filesystem;

// The active profile's variables; none when the file cannot be read or has no profiles.
std::vector<EnvVariable> starting_variables(const fs::path& root) {
  try {
    EnvironmentsFile environments = yaml_store::load_environments(root);
    auto& profiles = environments.profiles;
    auto active = std::find_if(profiles.begin(), profiles.end(),
                               [&](const EnvironmentProfile& p) { return p.id == environments.active_id; });
    if (active == profiles.end()) active = profiles.begin();
    return active == profiles.end() ? std::vector<EnvVariable>{} : std::move(active->variables);
  } catch (const KorvestaError&) {
    return {};
  }
}

// Only the profile named by activeId changes; a file that cannot be read or written is left as it is.
void persist_final_vars(const fs::path& root, const std::vector<EnvVariable>& final_vars) {
  try {
    EnvironmentsFile environments = yaml_store::load_environments(root);
    auto& profiles = environments.profiles;
    auto active = std::find_if(profiles.begin(), profiles.end(),
                               [&](const EnvironmentProfile& p) { return p.id == environments.active_id; });
    if (active == profiles.end()) return;
    active->variables = final_vars;
    yaml_store::save_environments(root, environments);
  } catch (const KorvestaError&) {
  }
}

}  // namespace

boost::asio::awaitable<CollectionRunReport> run_collection(AppState& state, CollectionRunRequest request,
                                                           net::ProgressSink progress, net::RunHooks hooks) {
  const fs::path root = state.workspace_root();
  if (request.requests.empty()) {
    // Prepared as the workspace commands prepare it (the temporary fallback made private first).
    auto collection = net::find_collection(workspace::list_collections(state), request.collection_id);
    if (!collection) throw KorvestaError::workspace("collection not found: " + request.collection_id);
    request.requests = std::move(collection->requests);
    if (trim_unicode_space(request.collection_name).empty())
      request.collection_name = std::move(collection->name);
  }
  if (request.env_variables.empty()) request.env_variables = starting_variables(root);

  auto runner = state.runner();  // kept alive for the whole run
  const bool persist = request.persist_extracted_vars;
  CollectionRunReport report =
      co_await runner->run(std::move(progress), std::move(request), std::move(hooks));
  if (persist) persist_final_vars(root, report.final_vars);
  co_return report;
}

}  // namespace korvesta::commands::runner
