#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/outbound_queue.hpp"

namespace korvesta::shell {

// Deepest nesting of arrays and objects accepted in a message from the page.
inline constexpr std::size_t kMaxPageJsonDepth = 256;
// Values larger than this are fetched by the page once, by token, instead of being evaluated.
inline constexpr std::size_t kLargeValueBytes = 1 << 20;

// One call from the page: {"id":N,"cmd":"name","args":{…}}.
struct PageCall {
  std::uint64_t id;
  std::string cmd;
  nlohmann::json args;
};

// None for text that is not such a call (it cannot be answered and is dropped).
std::optional<PageCall> parse_page_call(std::string_view text);

// Large values waiting for the page to fetch them; each token works once.
class LargeValueStore {
 public:
  std::string put(std::string json);
  std::optional<std::string> take(std::string_view token);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

// The script that hands one batch to the page's bridge, in order.
std::string render_delivery(std::vector<ipc::OutboundMessage>& batch, LargeValueStore& large_values);

}  // namespace korvesta::shell
