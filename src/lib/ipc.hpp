#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "error/korvesta_error.hpp"
#include "lib/outbound_queue.hpp"

namespace korvesta::ipc {

// JSON text of a plain-text rejection (the shell's own rejections are JSON strings).
std::string json_string(std::string_view text);

// The reply slot of one invocation; answered exactly once.
class Reply {
 public:
  Reply(std::shared_ptr<OutboundQueue> queue, std::uint64_t call_id);
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void resolve(std::string result_json);
  void reject_text(std::string_view text);
  void reject_error(const KorvestaError& error);
  bool answered() const { return answered_; }

 private:
  std::shared_ptr<OutboundQueue> queue_;
  std::uint64_t call_id_;
  bool answered_ = false;
};

// Sender side of a per-call channel; messages arrive in the order sent. Sending never
// blocks; a producer that must not run ahead of the interface waits on the window first.
class ChannelSender {
 public:
  ChannelSender(std::shared_ptr<OutboundQueue> queue, std::uint64_t channel_id);
  void send(std::string message_json) const;
  std::uint64_t id() const { return channel_id_; }
  const std::shared_ptr<DeliveryWindow>& window() const { return window_; }

 private:
  std::shared_ptr<OutboundQueue> queue_;
  std::uint64_t channel_id_;
  std::shared_ptr<DeliveryWindow> window_;
};

// The application handle: emits global events. A failed emit is ignored by design.
class EventEmitter {
 public:
  explicit EventEmitter(std::shared_ptr<OutboundQueue> queue);
  void emit(std::string_view event, std::string payload_json) const;
  // An event of which, while the interface is behind, only the newest `bound.keep` of its
  // name and key wait; older ones are dropped.
  void emit_bounded(std::string_view event, std::string payload_json, const WaitingBound& bound) const;

 private:
  std::shared_ptr<OutboundQueue> queue_;
};

// How the interface writes a channel argument: {"__channel": K}.
constexpr std::string_view kChannelKey = "__channel";

}  // namespace korvesta::ipc
