#include "commands/benchmark.hpp"

#include "models/codec.hpp"
#include "net/benchmark_manager.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::benchmark {

boost::asio::awaitable<BenchmarkReport> run_benchmark(AppState& state, BenchmarkConfig config,
                                                      ipc::ChannelSender on_progress) {
  // Held for the whole run: the registry must outlive it.
  std::shared_ptr<BenchmarkManager> manager = state.benchmark();
  co_return co_await manager->run(std::move(config), [on_progress](const BenchmarkProgress& progress) {
    on_progress.send(write_json(progress));
  });
}

}  // namespace korvesta::commands::benchmark
