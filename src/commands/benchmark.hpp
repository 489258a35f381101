#pragma once

#include <boost/asio/awaitable.hpp>

#include "lib/ipc.hpp"
#include "models/traffic.hpp"

namespace korvesta {
class AppState;
}

// Body of the load benchmark command.
namespace korvesta::commands::benchmark {

// Runs the benchmark; every progress message goes out on the channel as it is made.
// Throws KorvestaError before anything is sent.
boost::asio::awaitable<BenchmarkReport> run_benchmark(AppState& state, BenchmarkConfig config,
                                                      ipc::ChannelSender on_progress);

}  // namespace korvesta::commands::benchmark
