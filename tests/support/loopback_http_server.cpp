/*
 * Runs a small HTTP server inside the test process so that tests can script replies and inspect
 * what a client really sent. One thread accepts connections and starts a worker for each; the
 * worker reads a request through a Reader, records it, calls the handler and writes the returned
 * parts, then waits for the next request on the same connection. The mutex guards the request log,
 * the open descriptors, the worker list and the stop flag. Destruction wakes the accept, the reads
 * and the pauses before it joins the threads.
 */
#include "support/loopback_http_server.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <brotli/encode.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

namespace korvesta::test {
namespace {

// A test that leaves a read hanging fails instead of blocking forever.
constexpr int kReadTimeoutSeconds = 15;
// Largest request head or body the server reads.
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// Expects a head that ends with a blank line, as serve passes it. GET /a HTTP/1.1 has spaces at 3
// and 6, so the target is the 6 - 3 - 1 = 2 characters from 4. Repeated headers stay in order, and
// a line without a colon is skipped.
void parse_head(RecordedRequest& request) {
  std::string_view head = request.head;
  auto line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  auto first = request_line.find(' ');
  auto second = request_line.find(' ', first + 1);
  request.method = std::string(request_line.substr(0, first));
  request.target = std::string(request_line.substr(first + 1, second - first - 1));
  std::size_t pos = line_end + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    if (end == std::string_view::npos || end == pos) break;
    std::string_view line = head.substr(pos, end - pos);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      request.headers.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    pos = end + 2;
  }
}

std::string zlib_bytes(std::string_view data, int window_bits) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // Room for the whole result, so a single Z_FINISH call can complete; total_out then gives the
  // real length.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return rather than a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Buffered reads from one connection.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}

  // Bytes up to and including `delimiter`; null at end of stream.
  std::optional<std::string> until(std::string_view delimiter) {
    while (true) {
      // Searching the whole buffer again finds a delimiter split across two reads. Bytes past it
      // stay in buffer_ for the body or the next request.
      auto at = buffer_.find(delimiter);
      if (at != std::string::npos) return take(at + delimiter.size());
      if (buffer_.size() > kMaxRequestBytes || !fill()) return std::nullopt;
    }
  }

  std::optional<std::string> exactly(std::size_t n) {
    while (buffer_.size() < n) {
      if (!fill()) return std::nullopt;
    }
    return take(n);
  }

 private:
  bool fill() {
    char chunk[16384];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  std::string take(std::size_t n) {
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }

  int fd_;
  std::string buffer_;
};

// The body as framed: by content-length, or chunks through the last one and its trailers.
std::optional<std::string> read_body(Reader& reader, const RecordedRequest& request) {
  // Chunked framing takes precedence over content-length. Size lines and line ends are kept, so
  // the recorded body matches the wire.
  auto encoding = request.header("transfer-encoding");
  if (encoding && lowered(*encoding).find("chunked") != std::string::npos) {
    std::string body;
    while (true) {
      auto size_line = reader.until("\r\n");
      if (!size_line) return std::nullopt;
      body += *size_line;
      std::size_t size = std::stoul(*size_line, nullptr, 16);
      if (size == 0) {
        auto trailers = reader.until("\r\n");
        if (!trailers) return std::nullopt;
        body += *trailers;
        return body;
      }
      // The extra 2 bytes are the CRLF that closes the chunk's data.
      auto data = reader.exactly(size + 2);
      if (!data) return std::nullopt;
      body += *data;
    }
  }
  auto length = request.header("content-length");
  // A missing length is a valid request with an empty body; null would make serve drop the
  // connection.
  if (!length) return std::string();
  std::size_t n = std::stoul(*length);
  if (n > kMaxRequestBytes) return std::nullopt;
  return reader.exactly(n);
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  std::string wanted = lowered(name);
  for (const auto& [key, value] : headers) {
    if (lowered(key) == wanted) return value;
  }
  return std::nullopt;
}

ScriptedReply reply(int status, std::vector<std::pair<std::string, std::string>> headers, std::string body) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
  bool framed = false;
  for (const auto& [name, value] : headers) {
    std::string key = lowered(name);
    // Framing headers given by the caller replace the computed length, even when they don't match
    // the body, so a test can script truncated or chunked replies.
    framed = framed || key == "content-length" || key == "transfer-encoding";
    head += name + ": " + value + "\r\n";
  }
  if (!framed) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "\r\n";
  return ScriptedReply{{ReplyPart{head + body}}};
}

std::string gzip_bytes(std::string_view data) {
  // 15 is the largest window, and adding 16 asks zlib for a gzip wrapper rather than its own.
  return zlib_bytes(data, 15 + 16);
}
std::string deflate_bytes(std::string_view data) {
  return zlib_bytes(data, 15);
}

std::string brotli_bytes(std::string_view data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  // size goes in as the capacity of out and comes back as the number of bytes written.
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const uint8_t*>(data.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 128) != 0) {
    throw std::runtime_error(std::string("loopback server: ") + std::strerror(errno));
  }
  // Binding to port 0 let the system pick a port, so it is read back here, before the thread
  // starts. The socket already listens, so early clients queue until accept.
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // Setting the flag and shutting down connections under one lock leaves no gap: a connection
    // accepted meanwhile is either in open_fds_ already or sees stopping_ and is closed.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stopped_cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // The acceptor must end first because it appends to workers_. After that the list can be walked
  // without the lock, which the workers need in order to finish.
  acceptor_.join();
  ::close(listen_fd_);
  for (auto& worker : workers_) worker.join();
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::accept_loop() {
  while (true) {
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    timeval timeout{kReadTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    std::size_t connection = connections_++;
    workers_.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

// Waits on the condition variable rather than sleeping, so destruction can cut a delay short.
// False means the server is stopping, true that the full delay went by.
bool LoopbackHttpServer::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stopped_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void LoopbackHttpServer::serve(int fd, std::size_t connection) {
  Reader reader(fd);
  while (true) {
    auto head = reader.until("\r\n\r\n");
    if (!head) break;
    RecordedRequest request;
    request.head = std::move(*head);
    request.connection = connection;
    parse_head(request);
    auto body = read_body(reader, request);
    if (!body) break;
    request.body = std::move(*body);
    {
      // Recorded before the handler runs, so a client that has its reply can count on requests()
      // listing the request.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // Called without the lock, and possibly from several workers at once, so a handler must guard
    // any state it shares between connections.
    ScriptedReply answer = handler_(request);
    bool written = true;
    for (const ReplyPart& part : answer.parts) {
      if (part.delay.count() > 0 && !pause(part.delay)) {
        written = false;
        break;
      }
      if (!write_all(fd, part.bytes)) {
        written = false;
        break;
      }
    }
    if (!written || answer.close_after) break;
  }
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard lock(mutex_);
  // Removing and closing under one lock keeps the destructor from shutting down a descriptor
  // number that has since been reused.
  std::erase(open_fds_, fd);
  ::close(fd);
}

std::uint16_t refused_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace korvesta::test
