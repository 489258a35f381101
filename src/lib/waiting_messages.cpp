#include "lib/waiting_messages.hpp"

namespace korvesta::ipc {
namespace {

// Dropped slots kept at most before a compaction is considered.
constexpr std::size_t kDroppedSlotsBeforeCompaction = 1024;

}  // namespace

void WaitingMessages::push(OutboundMessage message) {
  slots_.push_back({std::move(message)});
  ++live_;
}

void WaitingMessages::push_bounded(OutboundMessage message, const WaitingBound& bound) {
  auto& waiting = bounded_[{message.event, bound.key}];
  waiting.push_back(slots_.size());
  push(std::move(message));
  if (waiting.size() <= std::max<std::size_t>(bound.keep, 1)) return;
  Slot& oldest = slots_[waiting.front()];
  waiting.pop_front();
  oldest.message = {};  // its memory goes now, its slot at the next compaction
  oldest.dropped = true;
  --live_;
  compact();
}

std::vector<OutboundMessage> WaitingMessages::take_all() {
  std::vector<OutboundMessage> out;
  out.reserve(live_);
  for (auto& slot : slots_) {
    if (!slot.dropped) out.push_back(std::move(slot.message));
  }
  slots_.clear();
  bounded_.clear();
  live_ = 0;
  return out;
}

void WaitingMessages::compact() {
  const std::size_t dropped = slots_.size() - live_;
  if (dropped < kDroppedSlotsBeforeCompaction || dropped < live_) return;
  // The live slots close up; the bounded events' positions follow them.
  std::vector<std::size_t> moved_to(slots_.size());
  std::deque<Slot> kept;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    moved_to[i] = kept.size();
    if (!slots_[i].dropped) kept.push_back(std::move(slots_[i]));
  }
  for (auto& [group, waiting] : bounded_) {
    for (auto& position : waiting) position = moved_to[position];
  }
  slots_ = std::move(kept);
}

}  // namespace korvesta::ipc
