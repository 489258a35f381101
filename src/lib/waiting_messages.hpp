#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/outbound_message.hpp"

namespace korvesta::ipc {

// How many events of one name and key may wait for the interface at once. Once `keep` newer
// ones wait, the oldest is dropped unseen: the page would show only the newest anyway.
struct WaitingBound {
  std::string key;       // events of one name and key count together
  std::size_t keep = 1;  // at least 1
};

// The messages waiting for the consumer, in order. Not thread-safe: the queue guards it.
class WaitingMessages {
 public:
  bool empty() const { return live_ == 0; }

  void push(OutboundMessage message);
  // An event that gives way to newer ones of its name and key beyond the bound.
  void push_bounded(OutboundMessage message, const WaitingBound& bound);

  // Everything still waiting, in order; afterwards nothing waits.
  std::vector<OutboundMessage> take_all();

 private:
  struct Slot {
    OutboundMessage message;
    bool dropped = false;
  };

  // Drops the slots of dropped messages once they outnumber the live ones.
  void compact();

  std::deque<Slot> slots_;
  std::size_t live_ = 0;
  // Positions in slots_ of the waiting bounded events by name and key, oldest first.
  std::map<std::pair<std::string, std::string>, std::deque<std::size_t>> bounded_;
};

}  // namespace korvesta::ipc
