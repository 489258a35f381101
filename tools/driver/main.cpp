// korvesta-driver: runs the real dispatcher and application state without a window.
// One JSON request per input line, one JSON message per output line, in the order the
// core produced them. A test and benchmark tool, not a user feature.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <nlohmann/json.hpp>

#include "lib/core_host.hpp"
#include "net/http/http_engine.hpp"
#include "state/app_state.hpp"
#include "state/paths.hpp"

namespace {

using korvesta::ipc::OutboundKind;
using korvesta::ipc::OutboundMessage;

// Gives a JSON string with its quotes and escapes. Invalid UTF-8 is replaced by U+FFFD, where the
// default handler would throw.
std::string quote(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Tests of TLS peers name a throwaway CA here; the window has no such door.
constexpr const char* kTestCaVariable = "KORVESTA_DRIVER_TEST_CA";

void trust_test_ca_from_environment() {
  const char* path = std::getenv(kTestCaVariable);
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream pem;
  if (in) pem << in.rdbuf();
  if (!in) {
    std::cerr << "korvesta-driver: cannot read " << kTestCaVariable << " " << path << "\n";
    return;
  }
  korvesta::net::HttpEngine::shared().trust_test_ca(pem.str());
}

// The line's head up to the message's JSON; the JSON itself follows as it is.
std::string line_head(const OutboundMessage& message) {
  switch (message.kind) {
    case OutboundKind::Resolve:
      return "{\"id\":" + std::to_string(message.id) + ",\"ok\":";
    case OutboundKind::Reject:
      return "{\"id\":" + std::to_string(message.id) + ",\"error\":";
    case OutboundKind::Event:
      return "{\"event\":" + quote(message.event) + ",\"payload\":";
    case OutboundKind::Channel:
      return "{\"channel\":" + std::to_string(message.id) + ",\"message\":";
  }
  return {};
}

// Turns a flush waits while the lane's ready work keeps queuing lines, and the bytes it
// gathers at most before it writes: a burst of frames goes out in a few writes, not one each.
constexpr int kGatherTurns = 16;
constexpr std::size_t kGatherBytes = 256 * 1024;
// A message's JSON from this size on is written where it lies instead of being copied.
constexpr std::size_t kCopiedJsonBytes = 64 * 1024;

// The driver's side of the conversation, all of it on the runtime's lane: requests are read
// and invoked there, and lines are written from there. A command that hands work to a
// session on the lane (ws_send) and the frames and answers that come back then need no
// thread hand-off. A reader that reads slowly holds the write back, never a thread; the
// channel windows then hold the stream sessions back. Sync commands run there between the
// lane's other tasks: none of them waits for the lane.
class Conversation {
 public:
  // Takes over the two descriptors.
  Conversation(korvesta::CoreHost& host, int input, int output)
      : host_(host), lane_(host.runtime().lane()), queue_(host.queue()), in_(lane_, input), out_(lane_, output) {}

  // The queue's wake: on the producer's thread, after a push into an empty queue.
  void wake() {
    if (!flush_posted_.exchange(true)) post_flush();
  }

  // Reads requests until the input ends, then returns once every call is answered and
  // written out; nothing is written after that.
  void run() {
    boost::asio::post(lane_, [this] { read_more(); });
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return closed_; });
  }

 private:
  void read_more() {
    boost::asio::async_read_until(in_, boost::asio::dynamic_buffer(input_), '\n',
                                  [this](boost::system::error_code ec, std::size_t) {
                                    take_lines();
                                    if (ec) {
                                      take_line(input_);  // a last line without its newline
                                      input_ended();
                                      return;
                                    }
                                    // Behind the work the lines queued: a ws_send's write
                                    // goes out before the next read is tried.
                                    boost::asio::post(lane_, [this] { read_more(); });
                                  });
  }

  void take_lines() {
    std::size_t begin = 0;
    for (std::size_t end; (end = input_.find('\n', begin)) != std::string::npos; begin = end + 1) {
      take_line(std::string_view(input_).substr(begin, end - begin));
    }
    input_.erase(0, begin);
  }

  void take_line(std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
    auto request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("id") || !request["id"].is_number_unsigned() ||
        !request.contains("cmd") || !request["cmd"].is_string()) {
      std::cerr << "korvesta-driver: skipped a line that is not {\"id\":N,\"cmd\":\"name\",\"args\":{…}}\n";
      return;
    }
    ++unanswered_;
    auto args = request.contains("args") ? std::move(request["args"]) : nlohmann::json::object();
    host_.invoke(request["cmd"].get<std::string_view>(), std::move(args), request["id"].get<std::uint64_t>());
  }

  void input_ended() {
    input_done_ = true;
    // Live streams end with the input, as they would at exit: a connect that is never
    // answered, or a send waiting for a server that never reads, would hold the exit up.
    if (auto state = host_.state()) {
      state->websocket()->disconnect_all();
      state->sse()->disconnect_all();
    }
    if (unanswered_ == 0) close();
  }

  void post_flush() {
    boost::asio::post(lane_, [this] { flush(); });
  }

  // Gathers what is queued; once a turn of the lane has queued nothing more, writes it. So an
  // answer and the frames its command makes at once (ws_send's "out") share one write. While
  // a write is in flight the rest waits in the queue, where events that give way to newer
  // ones are dropped, rather than here.
  void flush() {
    flush_posted_ = false;  // a push from here on posts the next flush
    if (stopping_ || writing_) return;
    const bool more = gather();
    if (more && gather_turns_ < kGatherTurns && gathered_bytes_ < kGatherBytes) {
      ++gather_turns_;
      if (!flush_posted_.exchange(true)) post_flush();
      return;
    }
    gather_turns_ = 0;
    write_gathered();
  }

  bool gather() {
    auto batch = queue_->drain();
    for (auto& message : batch) {
      gathered_bytes_ += message.json.size();
      gathered_.push_back(std::move(message));
    }
    return !batch.empty();
  }

  void write_gathered() {
    if (writing_ || gathered_.empty()) return;  // a write in flight writes the rest when done
    in_flight_ = std::move(gathered_);
    gathered_.clear();
    gathered_bytes_ = 0;
    std::uint64_t answers = 0;
    for (const auto& message : in_flight_) {
      if (message.kind == OutboundKind::Resolve || message.kind == OutboundKind::Reject) ++answers;
    }
    lay_out_lines();
    writing_ = true;
    boost::asio::async_write(out_, pieces_,
                             [this, answers](boost::system::error_code, std::size_t) {
                               writing_ = false;
                               // Written out is taken: a reader that reads slowly holds the
                               // stream sessions back.
                               queue_->taken(korvesta::ipc::channel_receipt(in_flight_));
                               in_flight_.clear();
                               unanswered_ -= answers;
                               if (!stopping_ && input_done_ && unanswered_ == 0) {
                                 close();
                                 return;
                               }
                               if (!stopping_) gather();
                               write_gathered();
                               if (stopping_) closed_once_written();
                             });
  }

  // The lines of in_flight_ as pieces to write: small ones copied together into text_, a
  // large JSON (a response body) written from where it lies.
  void lay_out_lines() {
    struct Span {
      std::size_t begin;
      std::size_t end;
      const std::string* json;  // instead of text_[begin, end)
    };
    std::vector<Span> spans;
    text_.clear();
    std::size_t begin = 0;
    for (const auto& message : in_flight_) {
      text_ += line_head(message);
      if (message.json.size() < kCopiedJsonBytes) {
        text_ += message.json;
      } else {
        spans.push_back({begin, text_.size(), nullptr});
        spans.push_back({0, 0, &message.json});
        begin = text_.size();
      }
      text_ += "}\n";
    }
    spans.push_back({begin, text_.size(), nullptr});
    pieces_.clear();
    for (const auto& span : spans) {
      if (span.json != nullptr) {
        pieces_.emplace_back(span.json->data(), span.json->size());
      } else if (span.end > span.begin) {
        pieces_.emplace_back(text_.data() + span.begin, span.end - span.begin);
      }
    }
  }

  // Writes what is queued by now, then nothing more.
  void close() {
    stopping_ = true;
    gather();
    write_gathered();
    closed_once_written();
  }

  void closed_once_written() {
    if (writing_) return;  // the write in flight ends whole first
    std::lock_guard lock(mutex_);
    closed_ = true;
    finished_.notify_all();
  }

  korvesta::CoreHost& host_;
  boost::asio::io_context& lane_;
  std::shared_ptr<korvesta::ipc::OutboundQueue> queue_;
  boost::asio::posix::stream_descriptor in_;
  boost::asio::posix::stream_descriptor out_;
  std::atomic<bool> flush_posted_{false};
  // The rest is the lane's own.
  std::string input_;
  std::vector<OutboundMessage> gathered_;
  std::size_t gathered_bytes_ = 0;
  int gather_turns_ = 0;
  // The write in flight: its messages, and its lines as pieces of text_ and of their JSON.
  std::vector<OutboundMessage> in_flight_;
  std::string text_;
  std::vector<boost::asio::const_buffer> pieces_;
  std::uint64_t unanswered_ = 0;
  bool input_done_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool closed_ = false;
};

// A copy of a standard descriptor, taken before anything else can get its number; a closed
// one reads as empty and swallows what is written.
int standard_copy(int fd, int null_mode) {
  const int copy = ::dup(fd);
  return copy >= 0 ? copy : ::open("/dev/null", null_mode | O_CLOEXEC);
}

// The lane switches the descriptors to non-blocking; a terminal or pipe shared with the
// caller gets its mode back.
class StatusFlagsKept {
 public:
  explicit StatusFlagsKept(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {}
  ~StatusFlagsKept() {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
  }
  StatusFlagsKept(const StatusFlagsKept&) = delete;
  StatusFlagsKept& operator=(const StatusFlagsKept&) = delete;

 private:
  int fd_;
  int flags_;
};

}  // namespace

int main() {
  const int input = standard_copy(STDIN_FILENO, O_RDONLY);
  const int output = standard_copy(STDOUT_FILENO, O_WRONLY);
  const StatusFlagsKept input_flags(STDIN_FILENO);
  const StatusFlagsKept output_flags(STDOUT_FILENO);
  korvesta::CoreHost host;
  host.build_state(korvesta::resolve_data_dir());
  host.bind_shared_http_engine();
  trust_test_ca_from_environment();
  {
    Conversation conversation(host, input, output);
    host.queue()->set_wake([&conversation] { conversation.wake(); });
    conversation.run();
    host.shutdown();
    host.queue()->set_wake({});
  }
  return 0;
}
