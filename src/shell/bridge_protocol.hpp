#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/outbound_queue.hpp"

namespace korvesta::shell {

// Deepest nesting of arrays and objects accepted in a message from the page.
inline constexpr std::size_t kMaxPageJsonDepth = 256;

// One call from the page: {"id":N,"cmd":"name","args":{…}}.
struct PageCall {
  std::uint64_t id;
  std::string cmd;
  nlohmann::json args;
};

// None for text that is not such a call (it cannot be answered and is dropped).
std::optional<PageCall> parse_page_call(std::string_view text);

// The script that hands one batch to the page's bridge, in order. JSON text is embedded as
// written (JSC parses it as a literal, keys in their order); measured faster than having the
// page fetch large values separately, also at 20 MiB.
std::string render_delivery(const std::vector<ipc::OutboundMessage>& batch);

}  // namespace korvesta::shell
