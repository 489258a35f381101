#include "commands/benchmark.hpp"

#include "models/codec.hpp"
#include "net/bench/benchmark_manager.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::benchmark {

boost::asio::awaitable<BenchmarkReport> run_benchmark(AppState& state, BenchmarkConfig config,
                                                      ipc::ChannelSender on_progress) {
  // Held for the whole run: the registry must outlive it.
  std::shared_ptr<BenchmarkManager> manager = state.benchmark();
  BenchmarkManager::ProgressSink sink = [on_progress](const BenchmarkProgress& progress) {
    on_progress.send(write_json(progress));
  };
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto run = manager->run(std::move(config), std::move(sink));
  co_return co_await std::move(run);
}

}  // namespace korvesta::commands::benchmark
