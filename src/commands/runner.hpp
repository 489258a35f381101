#pragma once

#include <boost/asio/awaitable.hpp>

#include "models/run.hpp"
#include "net/runner/runner.hpp"

namespace korvesta {
class AppState;
}

// Body of the collection run command.
namespace korvesta::commands::runner {

// Resolves the requests (the workspace collection when none are given) and the starting
// variables (the active profile when none are given), runs them on the state's runner and,
// when asked, writes the final variables into the active profile. Throws KorvestaError.
boost::asio::awaitable<CollectionRunReport> run_collection(AppState& state, CollectionRunRequest request,
                                                           net::ProgressSink progress,
                                                           net::RunHooks hooks = {});

}  // namespace korvesta::commands::runner
