#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The capture proxy's reading of one client request, as a parser fed with the bytes of each
// read. It owns no socket and no clock, so the same rules serve the connection task, the
// tests and the fuzzer.
namespace korvesta::net {

// Bytes asked for per read of the head, a Content-Length body, chunk sizes and payloads.
inline constexpr std::size_t kProxyReadSize = 4096;
// Bytes asked for per read in the chunked trailer section.
inline constexpr std::size_t kProxyTrailerReadSize = 1024;
// Head bytes held without an end of head before the request is refused.
inline constexpr std::size_t kProxyHeadLimit = 65'536;
// Request body bytes (Content-Length, or the sum of decoded chunk payloads).
inline constexpr std::uint64_t kProxyBodyLimit = 4 * 1024 * 1024;
// Pending bytes held without a line end while a chunk size line is awaited.
inline constexpr std::size_t kProxyChunkLineLimit = 4096;
// Trailer section bytes (consumed plus pending).
inline constexpr std::size_t kProxyTrailerLimit = 16'384;

// One request as the client sent it.
struct ProxyRequest {
  std::string method;  // first token of the request line, case kept
  std::string target;  // second token: absolute URL, path, or host:port for CONNECT
  std::vector<std::pair<std::string, std::string>> headers;  // received order, duplicates kept
  // The decoded body; for CONNECT the bytes that came after the head (the tunnel's start).
  std::string body;
  // The head framed a body (a Content-Length or chunked), empty or not.
  bool framed_body = false;
};

// A refusal the proxy answers with a short plain-text response.
struct ProxyRejection {
  std::uint16_t status;
  std::string_view reason;
  std::string_view body;
};

// How a read that brought no bytes ended.
enum class ProxyReadFailure { TimedOut, Failed, Closed };

class ProxyRequestReader {
 public:
  enum class State {
    Reading,   // wants the next read of at most read_size() bytes
    Complete,  // take_request() holds the request
    Rejected,  // rejection() says what to answer
    Closed,    // ends without an answer (the head never arrived)
  };

  State state() const { return state_; }
  // How many bytes the next read asks for.
  std::size_t read_size() const;

  // The bytes one read delivered (not empty). More than read_size() bytes are taken as
  // successive reads of that size.
  State feed(std::string_view bytes);
  // A read that delivered nothing.
  State fail(ProxyReadFailure failure);

  // True once, when the client waits for "100 Continue" before it sends the body: the head
  // asked for it and passed every check that can be made before the body.
  bool take_continue() { return std::exchange(continue_due_, false); }

  const ProxyRejection& rejection() const { return *rejection_; }
  ProxyRequest take_request() { return std::move(request_); }

 private:
  enum class Phase { Head, LengthBody, ChunkSize, ChunkPayload, Trailer, Done };

  void feed_one(std::string_view bytes);
  bool has_bare_line_feed(std::size_t up_to);
  void parse_head(std::string_view head);
  bool parse_header_line(std::string_view line);
  void check_target();
  bool check_transfer_codings();
  void begin_body();
  void await_body();
  void advance_chunks();
  void reject(std::uint16_t status, std::string_view reason, std::string_view body);
  void reject_bad(std::string_view body) { reject(400, "Bad Request", body); }
  void reject_too_large();
  void complete();
  std::string_view pending() const { return std::string_view(pending_).substr(pending_start_); }
  void consume_pending(std::size_t count);

  State state_ = State::Reading;
  Phase phase_ = Phase::Head;
  std::optional<ProxyRejection> rejection_;
  ProxyRequest request_;

  std::string head_buffer_;
  std::size_t head_search_from_ = 0;  // where the next search for CR LF CR LF starts
  std::size_t line_feed_checked_ = 0;  // head bytes already searched for a line feed without CR

  std::vector<std::string> transfer_codings_;  // every member of every Transfer-Encoding, lower case
  bool has_transfer_encoding_ = false;
  std::optional<std::uint64_t> content_length_;
  bool expects_continue_ = false;  // the head holds "Expect: 100-continue" in HTTP/1.1
  bool continue_due_ = false;

  std::string pending_;  // unread bytes of a chunked body, from pending_start_ on
  std::size_t pending_start_ = 0;
  std::size_t line_search_from_ = 0;  // offset into pending() where the CR LF search resumes
  std::uint64_t chunk_size_ = 0;
  std::size_t trailer_consumed_ = 0;
};

}  // namespace korvesta::net
