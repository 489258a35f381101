#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvesta::test {

// One step of a client script: wait, then send bytes or half-close the sending side.
struct ScriptStep {
  std::string send;
  std::chrono::milliseconds pause{0};
  bool half_close = false;
};

// Sends `bytes` in pieces of `piece` bytes, `pause` apart.
std::vector<ScriptStep> in_pieces(const std::string& bytes, std::size_t piece, std::chrono::milliseconds pause);

// A listening socket on 127.0.0.1 with an ephemeral port (stored in `port`); -1 on failure.
int listen_on_loopback(int backlog, std::uint16_t& port);

enum class ScriptEnd { Closed, Reset, TimedOut };

struct ScriptResult {
  std::string received;
  ScriptEnd end = ScriptEnd::TimedOut;
  std::chrono::milliseconds elapsed{0};  // from the connect to the end
};

// Connects to 127.0.0.1:port, plays the steps (send failures are ignored: the server may
// have answered and closed already) and reads until the server closes or `patience` passes.
ScriptResult run_script(std::uint16_t port, const std::vector<ScriptStep>& steps,
                        std::chrono::milliseconds patience = std::chrono::seconds(15));

}  // namespace korvesta::test
