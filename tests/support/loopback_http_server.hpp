#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace korvesta::test {

// One request as it arrived, byte for byte.
struct RecordedRequest {
  std::string head;  // request line and header lines, up to and including the blank line
  std::string body;  // as framed on the wire (chunked bodies stay chunked)
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::size_t connection = 0;  // 0 for the first connection accepted, 1 for the next, …

  std::string raw() const { return head + body; }
  // First value of a header, name compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

// Bytes written after a pause.
struct ReplyPart {
  std::string bytes;
  std::chrono::milliseconds delay{0};
};

struct ScriptedReply {
  std::vector<ReplyPart> parts;
  bool close_after = false;  // close the connection once written
};

// A complete answer: status line, the headers, Content-Length (unless a length or
// transfer-encoding header is given), then the body.
ScriptedReply reply(int status, std::vector<std::pair<std::string, std::string>> headers = {},
                    std::string body = {});

std::string gzip_bytes(std::string_view data);
std::string deflate_bytes(std::string_view data);  // zlib format, as servers send "deflate"
std::string brotli_bytes(std::string_view data);

// A scripted HTTP/1.1 server on 127.0.0.1 with an ephemeral port. Each request is
// recorded, then answered with what the handler returns; connections are kept alive.
class LoopbackHttpServer {
 public:
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const;
  std::vector<RecordedRequest> requests() const;
  std::size_t connections() const { return connections_.load(); }

 private:
  void accept_loop();
  void serve(int fd, std::size_t connection);
  bool pause(std::chrono::milliseconds delay);

  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> connections_{0};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::condition_variable stopped_cv_;
  bool stopping_ = false;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
  std::vector<RecordedRequest> requests_;
};

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t refused_port();

}  // namespace korvesta::test
