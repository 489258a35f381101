// korvesta-driver: runs the real dispatcher and application state without a window.
// One JSON request per input line, one JSON message per output line, in the order the
// core produced them. A test and benchmark tool, not a user feature.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/core_host.hpp"
#include "net/http_engine.hpp"
#include "state/paths.hpp"

namespace {

using korvesta::ipc::OutboundKind;
using korvesta::ipc::OutboundMessage;

std::string quote(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Tests of TLS peers name a throwaway CA here; the window has no such door.
constexpr const char* kTestCaVariable = "KORVESTA_DRIVER_TEST_CA";

void trust_test_ca_from_environment() {
  const char* path = std::getenv(kTestCaVariable);
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream pem;
  if (in) pem << in.rdbuf();
  if (!in) {
    std::cerr << "korvesta-driver: cannot read " << kTestCaVariable << " " << path << "\n";
    return;
  }
  korvesta::net::HttpEngine::shared().trust_test_ca(pem.str());
}

// The line's head up to the message's JSON; the JSON itself is written as it is, uncopied.
std::string line_head(const OutboundMessage& message) {
  switch (message.kind) {
    case OutboundKind::Resolve:
      return "{\"id\":" + std::to_string(message.id) + ",\"ok\":";
    case OutboundKind::Reject:
      return "{\"id\":" + std::to_string(message.id) + ",\"error\":";
    case OutboundKind::Event:
      return "{\"event\":" + quote(message.event) + ",\"payload\":";
    case OutboundKind::Channel:
      return "{\"channel\":" + std::to_string(message.id) + ",\"message\":";
  }
  return {};
}

void write_line(const OutboundMessage& message) {
  const std::string head = line_head(message);
  std::fwrite(head.data(), 1, head.size(), stdout);
  std::fwrite(message.json.data(), 1, message.json.size(), stdout);
  std::fwrite("}\n", 1, 2, stdout);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  korvesta::CoreHost host;
  host.build_state(korvesta::resolve_data_dir());
  host.bind_shared_http_engine();
  trust_test_ca_from_environment();
  auto queue = host.queue();

  std::mutex count_mutex;
  std::condition_variable all_answered;
  std::uint64_t pending = 0;
  bool input_done = false;

  std::thread writer([&] {
    for (;;) {
      auto batch = queue->wait_and_drain();
      std::uint64_t answered = 0;
      for (const auto& message : batch) {
        write_line(message);
        if (message.kind == OutboundKind::Resolve || message.kind == OutboundKind::Reject) ++answered;
      }
      std::fflush(stdout);
      // Written out is taken: a reader that reads slowly holds the stream sessions back.
      queue->taken(korvesta::ipc::channel_receipt(batch));
      std::lock_guard lock(count_mutex);
      pending -= answered;
      if (input_done && pending == 0) {
        all_answered.notify_all();
        return;
      }
      if (batch.empty()) return;  // stop_waiting was called
    }
  });

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("id") || !request["id"].is_number_unsigned() ||
        !request.contains("cmd") || !request["cmd"].is_string()) {
      std::cerr << "korvesta-driver: skipped a line that is not {\"id\":N,\"cmd\":\"name\",\"args\":{…}}\n";
      continue;
    }
    {
      std::lock_guard lock(count_mutex);
      ++pending;
    }
    auto args = request.contains("args") ? request["args"] : nlohmann::json::object();
    host.invoke(request["cmd"].get<std::string>(), std::move(args), request["id"].get<std::uint64_t>());
  }

  {
    std::unique_lock lock(count_mutex);
    input_done = true;
    if (pending == 0) {
      lock.unlock();
      queue->stop_waiting();
    } else {
      // The writer wakes on the next answer and sees input_done.
      all_answered.wait(lock, [&] { return pending == 0; });
    }
  }
  writer.join();
  host.shutdown();
  return 0;
}
