/*
 * Turns a call's JSON arguments into typed values or a plain-text refusal. The lookups go through
 * find, and a failure is thrown as ArgumentRejected, which the command runner turns into a
 * rejection.
 */
#include "lib/command_args.hpp"

namespace korvesta::ipc {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

AppState& ArgumentReader::state() const {
  if (!context_.state) {
    throw ArgumentRejected("command " + invocation_.command +
                           " needs the application state, which is not yet managed");
  }
  return *context_.state;
}

// Arguments that are not an object, such as null, make every key count as missing. The pointer
// refers into the invocation's own JSON.
const nlohmann::json* ArgumentReader::find(std::string_view key) const {
  if (!invocation_.args.is_object()) return nullptr;
  auto it = invocation_.args.find(key);
  return it == invocation_.args.end() ? nullptr : &*it;
}

ChannelSender ArgumentReader::channel(std::string_view key) const {
  const auto* value = find(key);
  if (value == nullptr) {
    throw ArgumentRejected(invalid_args_text(
        key, invocation_.command,
        "command " + invocation_.command + " missing required key " + std::string(key)));
  }
  const auto id = value->is_object() ? value->find(kChannelKey) : value->end();
  // The object test comes first, so the placeholder iterator is never dereferenced. {"__channel":
  // 7} passes, while -1, 7.5 and "7" are refused.
  if (!value->is_object() || id == value->end() || !id->is_number_unsigned()) {
    throw ArgumentRejected(invalid_args_text(key, invocation_.command,
                                             "expected a channel created by the interface"));
  }
  return ChannelSender(context_.queue, id->get<std::uint64_t>());
}

}  // namespace korvesta::ipc
