#include "lib/ipc.hpp"

namespace korvesta::ipc {

std::string json_string(std::string_view text) {
  // Escapes and quotes the text. The replace handler turns invalid UTF-8 into U+FFFD, where the
  // default would throw while a rejection is being written.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply::Reply(std::shared_ptr<OutboundQueue> queue, std::uint64_t call_id)
    : queue_(std::move(queue)), call_id_(call_id) {}

void Reply::resolve(std::string result_json) {
  // The first answer wins and later ones are dropped. The flag is a plain bool, so one Reply must
  // not be answered from two threads at once.
  if (answered_) return;
  answered_ = true;
  queue_->push({OutboundKind::Resolve, call_id_, {}, std::move(result_json)});
}

void Reply::reject_text(std::string_view text) {
  if (answered_) return;
  answered_ = true;
  queue_->push({OutboundKind::Reject, call_id_, {}, json_string(text)});
}

void Reply::reject_error(const KorvestaError& error) {
  if (answered_) return;
  answered_ = true;
  queue_->push({OutboundKind::Reject, call_id_, {}, error.serialize()});
}

ChannelSender::ChannelSender(std::shared_ptr<OutboundQueue> queue, std::uint64_t channel_id)
    : queue_(std::move(queue)), channel_id_(channel_id), window_(queue_->channel_window(channel_id)) {}

void ChannelSender::send(std::string message_json) const {
  window_->sent(message_json.size());
  queue_->push({OutboundKind::Channel, channel_id_, {}, std::move(message_json)});
}

EventEmitter::EventEmitter(std::shared_ptr<OutboundQueue> queue) : queue_(std::move(queue)) {}

void EventEmitter::emit(std::string_view event, std::string payload_json) const {
  // Events belong to no call, so the id is 0 and the name identifies them.
  queue_->push({OutboundKind::Event, 0, std::string(event), std::move(payload_json)});
}

void EventEmitter::emit_bounded(std::string_view event, std::string payload_json,
                                const WaitingBound& bound) const {
  queue_->push_bounded({OutboundKind::Event, 0, std::string(event), std::move(payload_json)}, bound);
}

}  // namespace korvesta::ipc
