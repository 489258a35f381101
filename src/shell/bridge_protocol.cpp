/*
 * Translates between JSON text and the shell's types. Incoming text has its nesting checked before
 * it is parsed, and becomes a PageCall only if `id` and `cmd` have the right types. Outgoing
 * messages become one call of the page's delivery function; the kind codes and element order must
 * match what `apply` in bridge_script.cpp reads.
 */
#include "shell/bridge_protocol.hpp"

#include "lib/ipc.hpp"

namespace korvesta::shell {
namespace {

// Bounded nesting without parsing: brackets outside strings.
bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[]]" passes and "[[[" fails at its third bracket.
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

int kind_code(ipc::OutboundKind kind) {
  switch (kind) {
    case ipc::OutboundKind::Resolve:
      return 0;
    case ipc::OutboundKind::Reject:
      return 1;
    case ipc::OutboundKind::Event:
      return 2;
    case ipc::OutboundKind::Channel:
      return 3;
  }
  return 1;
}

}  // namespace

std::optional<PageCall> parse_page_call(std::string_view text) {
  if (!nesting_within(text, kMaxPageJsonDepth)) return std::nullopt;
  // Parses without exceptions: malformed text gives a discarded value, which fails the object test
  // below.
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  const auto cmd = message.find("cmd");
  if (id == message.end() || !id->is_number_unsigned() || cmd == message.end() || !cmd->is_string()) {
    return std::nullopt;
  }
  const auto args = message.find("args");
  // Only a missing `args` becomes an empty object; a value of another type passes through, so
  // commands must check for an object themselves.
  return PageCall{id->get<std::uint64_t>(), cmd->get<std::string>(),
                  args == message.end() ? nlohmann::json::object() : std::move(*args)};
}

std::string render_delivery(const std::vector<ipc::OutboundMessage>& batch) {
  std::size_t reserve = 64;
  for (const auto& message : batch) reserve += message.json.size() + message.event.size() + 32;
  std::string script;
  script.reserve(reserve);
  // Resolving call 7 with true gives window.__korvestaDeliver([[0,7,true]]); and an event adds its
  // name as a fourth element.
  script += "window.__korvestaDeliver([";
  bool first = true;
  for (const auto& message : batch) {
    if (!first) script += ',';
    first = false;
    script += '[';
    script += std::to_string(kind_code(message.kind));
    script += ',';
    script += std::to_string(message.id);
    script += ',';
    script += message.json.empty() ? "null" : message.json;
    if (message.kind == ipc::OutboundKind::Event) {
      script += ',';
      script += ipc::json_string(message.event);
    }
    script += ']';
  }
  script += "]);";
  return script;
}

}  // namespace korvesta::shell
