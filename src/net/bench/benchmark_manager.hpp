#pragma once

#include <functional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "models/traffic.hpp"
#include "util/cancel_flags.hpp"

namespace korvesta {

// Registry of the running load benchmarks: run id to the run's cancel flag.
class BenchmarkManager {
 public:
  // Hands one progress message to the caller; called from the runs' engine threads.
  using ProgressSink = std::function<void(const BenchmarkProgress&)>;

  // Sends the configured request up to 2,000 times, at most 64 at once, and reports how it
  // went; progress goes to the sink as requests finish. Throws KorvestaError (creating the
  // client, preparing the request) before anything is registered or sent. The manager must
  // outlive the run.
  boost::asio::awaitable<BenchmarkReport> run(BenchmarkConfig config, ProgressSink progress);

  // Registers a run that starts sending now and returns its flag.
  CancelFlag register_run(std::string run_id) { return runs_.add(std::move(run_id)); }
  void unregister_run(const std::string& run_id) { runs_.remove(run_id); }

  // Whether the id is registered; its flag is then set.
  bool cancel(const std::string& run_id) { return runs_.cancel(run_id); }
  // Sets the flag of every registered run; entries stay registered.
  void cancel_all() { runs_.cancel_all(); }

  std::size_t running_count() const { return runs_.size(); }

 private:
  CancelFlags runs_;
};

}  // namespace korvesta
