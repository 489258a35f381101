#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "models/run.hpp"
#include "net/runner/runner.hpp"
#include "util/cancel_flags.hpp"

namespace korvesta {

// Registry of the running collection runs (run id to the run's cancel flag), and the runner.
class CollectionRunner {
 public:
  // Runs the request's selected requests in order under a fresh run id, starting from its
  // envVariables as given (net/runner/runner.cpp); persisting is the command's. Throws KorvestaError
  // (INVALID_INPUT) when nothing is selected; failed requests are steps, not errors.
  boost::asio::awaitable<CollectionRunReport> run(net::ProgressSink progress, CollectionRunRequest plan,
                                                  net::RunHooks hooks = {});

  // Registers a run that starts now and returns its flag.
  CancelFlag register_run(std::string run_id) { return runs_.add(std::move(run_id)); }
  void unregister_run(const std::string& run_id) { runs_.remove(run_id); }

  // With an id: cancels that run, answering whether it is registered. Without one: cancels
  // every run, answering whether there was any. Entries stay registered.
  bool cancel(const std::optional<std::string>& run_id);

  std::size_t running_count() const { return runs_.size(); }

 private:
  CancelFlags runs_;
};

}  // namespace korvesta
