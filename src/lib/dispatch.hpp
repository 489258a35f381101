#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/ipc.hpp"
#include "lib/runtime.hpp"

namespace korvesta {
class AppState;
}

namespace korvesta::ipc {

struct Invocation {
  std::string command;
  nlohmann::json args;
  Reply reply;
};

// What a command reader may take besides its JSON arguments.
struct CommandContext {
  std::shared_ptr<AppState> state;  // null until set-up has built it
  EventEmitter app;
  std::shared_ptr<OutboundQueue> queue;
  Runtime* runtime = nullptr;
};

// Hands the invocation to its command's reader and returns true, or returns false for a
// name that is not a command (the caller then rejects with "Command {name} not found").
bool dispatch_command(CommandContext& context, Invocation& invocation);

}  // namespace korvesta::ipc
