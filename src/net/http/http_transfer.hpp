#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "net/proxy/connect_guard.hpp"
#include "net/http/content_decoding.hpp"
#include "net/http/curl_handles.hpp"
#include "net/http/http_client.hpp"
#include "net/http/http_completion.hpp"
#include "net/http/http_head_parser.hpp"
#include "net/http/http_redirect.hpp"

namespace korvesta::net {

// One exchange: the hops of its redirect chain on one easy handle, the head, and the body
// either collected up to a limit or handed out in chunks. Lives on the engine's strand.
class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
 public:
  HttpTransfer(HttpEngine& engine, const HttpClientConfig& config, PreparedHttpRequest request,
               std::size_t body_limit, PendingCompletion<FetchSignature> on_response);
  HttpTransfer(HttpEngine& engine, const HttpClientConfig& config, PreparedHttpRequest request,
               PendingCompletion<OpenSignature> on_head);

  CURL* easy() const { return easy_.get(); }
  HttpEngine& engine() const { return engine_; }

  // On the engine's strand only.
  void begin();
  void finish(CURLcode result);
  void read_chunk(std::uint64_t read_id, PendingCompletion<ChunkSignature> on_chunk);
  void cancel_read(std::uint64_t read_id);
  // Before the head: completes the open with operation_aborted and drops the exchange.
  void cancel_open();
  void abandon();

 private:
  static std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t take_header_line(std::string_view line);
  std::size_t take_body(std::string_view bytes);
  std::size_t collect(std::string_view bytes);
  std::size_t queue_for_reader(std::string_view bytes);
  // Room for a bulk body's next hand-over in the empty pending buffer.
  void reserve_pending(std::size_t incoming);
  std::size_t collect_decoded(std::string_view bytes);
  std::size_t queue_decoded_for_reader(std::string_view bytes);

  // The request's settings beyond its first hop.
  void adopt_options(PreparedHttpRequest& request);
  void configure_common();
  bool configure_hop();
  void fail(HttpFailureStage stage, std::string text);
  void deliver_head();
  void serve_reader();
  HttpResponseHead take_head();
  std::string error_text(CURLcode result) const;

  HttpEngine& engine_;
  HttpClientConfig config_;
  EasyHandle easy_;
  HeaderList header_list_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  HttpHop hop_;
  int redirects_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::chrono::steady_clock::time_point started_;
  std::optional<ConnectGuard> connect_guard_;
  std::optional<std::string> first_target_;  // the first hop's request line target, as given
  bool only_given_headers_ = false;
  HttpHeadParser head_parser_;
  std::optional<HttpHop> next_hop_;  // set once the hop's head turned out to be a redirect to follow
  bool too_many_redirects_ = false;
  std::size_t drained_ = 0;  // body bytes of a redirect answer read and dropped
  bool drain_cut_ = false;
  std::unique_ptr<ContentDecoder> decoder_;  // none: the body is kept as received
  std::optional<std::string> decode_error_;

  // Collecting mode.
  std::size_t body_limit_ = 0;
  std::string body_;
  bool truncated_ = false;
  PendingCompletion<FetchSignature> on_response_;

  // Streaming mode.
  bool streaming_ = false;
  PendingCompletion<OpenSignature> on_head_;
  PendingCompletion<ChunkSignature> on_chunk_;
  std::uint64_t read_id_ = 0;  // the read that on_chunk_ answers, so a late cancel hits nothing
  std::string pending_;
  bool paused_ = false;
  bool ended_ = false;
  bool abandoned_ = false;
  std::exception_ptr body_error_;
};

}  // namespace korvesta::net
