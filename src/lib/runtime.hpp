#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace korvesta {

// The multi-thread async runtime that long-running commands, sessions and servers run on,
// and beside it the lane: one thread where the shared HTTP engine, the send command's
// tasks and the WebSocket sessions run, so a request or message goes out and its answer
// comes back without a thread hand-off (a post between pool threads wakes another thread
// each time).
class Runtime {
 public:
  explicit Runtime(std::size_t threads = default_threads());
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::any_io_executor executor() { return context_.get_executor(); }
  boost::asio::io_context& context() { return context_; }
  boost::asio::io_context& lane() { return lane_; }
  // Single-thread loops for a server that gives each its own HTTP engine and spreads its
  // connections over them, so a connection and its upstream transfer share one thread and
  // the server still uses more than one core. Started on first use; empty after shutdown.
  std::vector<boost::asio::io_context*> server_lanes();

  // Stops every loop and joins the threads. Threads still busy after `bound` are detached,
  // so exit is never held up by a task that does not end.
  void shutdown(std::chrono::milliseconds bound);

  static std::size_t default_threads();
  static std::size_t default_server_lanes();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  boost::asio::io_context context_;
  boost::asio::io_context lane_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> lane_guard_;
  std::vector<std::thread> threads_;
  std::mutex server_lanes_mutex_;  // guards the server lanes, their guards and stopped_
  std::vector<std::unique_ptr<boost::asio::io_context>> server_lanes_;
  std::vector<WorkGuard> server_lane_guards_;
  bool stopped_ = false;
};

}  // namespace korvesta
