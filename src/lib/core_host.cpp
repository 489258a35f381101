#include "lib/core_host.hpp"

#include <chrono>

#include "net/http/http_engine.hpp"
#include "state/app_state.hpp"

namespace korvesta {
namespace {
// How long exit waits for runtime threads before leaving them behind.
constexpr std::chrono::milliseconds kShutdownJoinBound{3000};
}  // namespace

// context_ is built from queue_, so queue_ must stay declared before it.
CoreHost::CoreHost()
    : queue_(std::make_shared<ipc::OutboundQueue>()),
      context_{nullptr, ipc::EventEmitter(queue_), queue_, &runtime_} {}

CoreHost::~CoreHost() { shutdown(); }

void CoreHost::build_state(std::optional<std::filesystem::path> data_dir) {
  context_.state = AppState::create(std::move(data_dir));
}

void CoreHost::bind_shared_http_engine() { net::HttpEngine::run_shared_on(runtime_.lane()); }

void CoreHost::invoke(std::string_view command, nlohmann::json args, std::uint64_t call_id) {
  ipc::Invocation invocation{std::string(command), std::move(args), ipc::Reply(queue_, call_id)};
  // On false the invocation has not been moved from, so its reply is still usable.
  if (!ipc::dispatch_command(context_, invocation)) {
    invocation.reply.reject_text("Command " + invocation.command + " not found");
  }
}

void CoreHost::shutdown() {
  // The exchange lets one caller through, even with concurrent calls.
  if (shut_down_.exchange(true)) return;
  if (context_.state) context_.state->shutdown_all();
  runtime_.shutdown(kShutdownJoinBound);
}

}  // namespace korvesta
