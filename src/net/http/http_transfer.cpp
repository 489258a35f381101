#include "net/http/http_transfer.hpp"

#include <algorithm>
#include <array>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "net/http/http_engine.hpp"
#include "net/http/reason_phrases.hpp"
#include "util/huge_pages.hpp"

namespace korvesta::net {
namespace {

constexpr const char* kUserAgent = "Korvesta/" KORVESTA_VERSION;
// Exactly these: curl's empty setting would also offer zstd.
constexpr const char* kAcceptEncoding = "gzip, deflate, br";
// Also for redirect targets: no file, ftp or the other protocols curl could speak.
constexpr const char* kAllowedProtocols = "http,https";
// A client limited to https sends nothing in clear, whatever a redirect names.
constexpr const char* kHttpsOnly = "https";
// Idle pooled connections older than this are not reused.
constexpr long kIdleConnectionSeconds = 60;
// First allocation of a collected body, whatever length the head announces.
constexpr std::size_t kFirstBodyReserve = 1024 * 1024;
// Spare bytes past a body that outgrew its first allocation, so the JSON parse of the rules
// can read it in place.
constexpr std::size_t kBodyParsePadding = 64;
// Body bytes held for a streaming reader before the transfer is paused.
constexpr std::size_t kStreamBufferLimit = 256 * 1024;
// Bytes curl reads from the socket at a time for a streamed body: fewer, larger chunks
// for a reader that relays them on.
constexpr long kStreamReceiveBuffer = 256 * 1024;
// A streamed piece from curl at least this large means a bulk body: the pending buffer, empty
// after each hand-over, then takes room for the whole limit at once instead of growing by copies.
constexpr std::size_t kBulkPieceBytes = 16 * 1024;
// Body bytes of a redirect answer read (and dropped) before its connection is given up.
constexpr std::size_t kRedirectDrainLimit = 64 * 1024;

// Request headers that, when the caller sets them, keep the connection out of the pool:
// a wrong value must not corrupt the next request on it.
constexpr std::array<std::string_view, 3> kSingleUseHeaders{"content-length", "transfer-encoding",
                                                            "connection"};

bool has_header(const std::vector<HttpHeader>& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(), [&](const HttpHeader& h) {
    return h.name.size() == lower_name.size() &&
           std::equal(h.name.begin(), h.name.end(), lower_name.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
  });
}

curl_slist* append(curl_slist* list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list, line.c_str());
  return grown ? grown : list;
}

// "name: value", or "name;" for an empty value ("name:" would delete the header).
HeaderList header_lines(const HttpHop& hop, bool only_given_headers) {
  curl_slist* list = nullptr;
  for (const HttpHeader& h : hop.headers)
    list = append(list, h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  // curl would otherwise add these on its own.
  if (!has_header(hop.headers, "expect")) list = append(list, "Expect:");
  if (hop.body && !has_header(hop.headers, "content-type")) list = append(list, "Content-Type:");
  if (only_given_headers) {
    if (!has_header(hop.headers, "user-agent")) list = append(list, "User-Agent:");
    if (!has_header(hop.headers, "accept")) list = append(list, "Accept:");
  }
  return HeaderList(list);
}

long milliseconds(std::chrono::steady_clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

HttpTransfer::HttpTransfer(HttpEngine& engine, const HttpClientConfig& config, PreparedHttpRequest request,
                           std::size_t body_limit, PendingCompletion<FetchSignature> on_response)
    : engine_(engine),
      config_(config),
      easy_(curl_easy_init()),
      hop_{std::move(request.method), std::move(request.url), std::move(request.headers),
           std::move(request.body), std::move(request.api_key_header)},
      started_(std::chrono::steady_clock::now()),
      body_limit_(body_limit),
      on_response_(std::move(on_response)) {
  adopt_options(request);
}

HttpTransfer::HttpTransfer(HttpEngine& engine, const HttpClientConfig& config, PreparedHttpRequest request,
                           PendingCompletion<OpenSignature> on_head)
    : engine_(engine),
      config_(config),
      easy_(curl_easy_init()),
      hop_{std::move(request.method), std::move(request.url), std::move(request.headers),
           std::move(request.body), std::move(request.api_key_header)},
      started_(std::chrono::steady_clock::now()),
      streaming_(true),
      on_head_(std::move(on_head)) {
  adopt_options(request);
}

void HttpTransfer::adopt_options(PreparedHttpRequest& request) {
  if (request.timeout) deadline_ = started_ + *request.timeout;
  if (request.refused_loopback_port) connect_guard_ = ConnectGuard{*request.refused_loopback_port};
  first_target_ = std::move(request.request_target);
  only_given_headers_ = request.only_given_headers;
}

void HttpTransfer::begin() {
  if (abandoned_) return;  // cancelled before it started
  if (!easy_) return fail(HttpFailureStage::Sending, "failed to create a transfer handle");
  configure_common();
  if (configure_hop()) engine_.attach(shared_from_this());
}

void HttpTransfer::configure_common() {
  CURL* e = easy_.get();
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  const char* protocols = config_.https_only ? kHttpsOnly : kAllowedProtocols;
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, kAcceptEncoding);
  // Decoded here instead: curl would fail on a coding it does not know, and decode zstd unasked.
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body_bytes);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  if (!config_.use_system_proxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
  if (connect_guard_) connect_guard_->install(e);
  if (streaming_) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kStreamReceiveBuffer);
  if (auto bundle = engine_.ca_bundle()) {
    curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  }
}

bool HttpTransfer::configure_hop() {
  CURL* e = easy_.get();
  head_parser_ = HttpHeadParser{};
  next_hop_.reset();
  drained_ = 0;
  drain_cut_ = false;
  decoder_.reset();
  error_buffer_[0] = '\0';

  long timeout_ms = 0;
  if (deadline_) {
    auto now = std::chrono::steady_clock::now();
    if (now >= *deadline_) {
      fail(HttpFailureStage::Sending, "Operation timed out after " +
                                          std::to_string(milliseconds(now - started_)) +
                                          " milliseconds with 0 bytes received");
      return false;
    }
    timeout_ms = std::max(1L, milliseconds(*deadline_ - now));
  }
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(e, CURLOPT_URL, hop_.url.c_str());

  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
  if (hop_.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (hop_.body) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop_.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, hop_.body->data());
    if (hop_.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, hop_.method.c_str());
  } else if (hop_.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, hop_.method.c_str());
  }

  curl_easy_setopt(e, CURLOPT_REQUEST_TARGET,
                   redirects_ == 0 && first_target_ ? first_target_->c_str() : nullptr);
  header_list_ = header_lines(hop_, only_given_headers_);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list_.get());
  bool single_use = std::any_of(kSingleUseHeaders.begin(), kSingleUseHeaders.end(),
                                [&](std::string_view name) { return has_header(hop_.headers, name); });
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, single_use ? 1L : 0L);
  return true;
}

std::size_t HttpTransfer::on_header_line(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->take_header_line(std::string_view(data, size * count));
}

std::size_t HttpTransfer::on_body_bytes(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpTransfer*>(self)->take_body(std::string_view(data, size * count));
}

std::size_t HttpTransfer::take_header_line(std::string_view line) {
  if (!head_parser_.feed(line)) return line.size();
  std::uint16_t status = head_parser_.status();
  if (config_.follow_redirects && is_redirect_status(status)) {
    const auto& headers = head_parser_.headers();
    auto location = std::find_if(headers.begin(), headers.end(),
                                 [](const HttpHeader& h) { return h.name == "location"; });
    if (location != headers.end()) {
      if (auto next = redirect_hop(hop_, status, location->value)) {
        if (redirects_ >= kMaxRedirects) {
          too_many_redirects_ = true;
          return 0;
        }
        next_hop_ = std::move(next);
        return line.size();
      }
    }
  }
  decoder_ = decoder_for(head_parser_.headers());
  if (streaming_) deliver_head();
  return line.size();
}

std::size_t HttpTransfer::take_body(std::string_view bytes) {
  if (next_hop_) {
    drained_ += bytes.size();
    if (drained_ <= kRedirectDrainLimit) return bytes.size();
    drain_cut_ = true;
    return 0;
  }
  if (decoder_) return streaming_ ? queue_decoded_for_reader(bytes) : collect_decoded(bytes);
  return streaming_ ? queue_for_reader(bytes) : collect(bytes);
}

std::size_t HttpTransfer::collect_decoded(std::string_view bytes) {
  decode_error_ = decoder_->feed(bytes, [&](std::string_view piece) { return collect(piece) == piece.size(); });
  return decode_error_ || truncated_ ? 0 : bytes.size();
}

std::size_t HttpTransfer::queue_decoded_for_reader(std::string_view bytes) {
  if (abandoned_) return 0;
  if (pending_.size() >= kStreamBufferLimit) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // not fed to the decoder yet: curl hands them over again
  }
  decode_error_ = decoder_->feed(bytes, [&](std::string_view piece) {
    reserve_pending(piece.size());
    pending_.append(piece);
    return true;
  });
  if (decode_error_) return 0;
  serve_reader();
  return bytes.size();
}

std::size_t HttpTransfer::collect(std::string_view bytes) {
  if (body_.size() + bytes.size() > body_.capacity()) {
    curl_off_t announced = -1;
    curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    const std::size_t length = announced > 0 ? static_cast<std::size_t>(announced) : 0;
    if (body_.empty()) {
      body_.reserve(std::min({length > 0 ? length : bytes.size(), kFirstBodyReserve, body_limit_}));
    } else if (length > body_.size() + bytes.size()) {
      // Once the first allocation is full, straight to the announced length instead of doubling.
      body_.reserve(std::min(length, body_limit_) + kBodyParsePadding);
      advise_huge_pages(body_);
    }
  }
  std::size_t room = body_limit_ - body_.size();
  if (bytes.size() > room) {
    body_.append(bytes.substr(0, room));
    truncated_ = true;
    return 0;  // ends the transfer; the rest is never read
  }
  body_.append(bytes);
  return bytes.size();
}

std::size_t HttpTransfer::queue_for_reader(std::string_view bytes) {
  if (abandoned_) return 0;
  if (pending_.size() >= kStreamBufferLimit) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes over again after the resume
  }
  reserve_pending(bytes.size());
  pending_.append(bytes);
  serve_reader();
  return bytes.size();
}

void HttpTransfer::reserve_pending(std::size_t incoming) {
  if (pending_.empty() && incoming >= kBulkPieceBytes) pending_.reserve(kStreamBufferLimit + incoming);
}

void HttpTransfer::read_chunk(std::uint64_t read_id, PendingCompletion<ChunkSignature> on_chunk) {
  read_id_ = read_id;
  on_chunk_ = std::move(on_chunk);
  serve_reader();
  if (paused_ && pending_.size() < kStreamBufferLimit) {
    paused_ = false;
    curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
  }
}

void HttpTransfer::cancel_read(std::uint64_t read_id) {
  if (!on_chunk_ || read_id != read_id_) return;
  on_chunk_.complete(
      std::make_exception_ptr(boost::system::system_error(boost::asio::error::operation_aborted)),
      std::nullopt);
}

void HttpTransfer::serve_reader() {
  if (!on_chunk_) return;
  if (!pending_.empty()) {
    std::string chunk;
    chunk.swap(pending_);
    on_chunk_.complete(nullptr, std::move(chunk));
  } else if (ended_) {
    on_chunk_.complete(body_error_, std::nullopt);
  }
}

void HttpTransfer::cancel_open() {
  if (!on_head_) return;  // the head came first, or the open failed by itself
  abandon();
  on_head_.complete(
      std::make_exception_ptr(boost::system::system_error(boost::asio::error::operation_aborted)),
      HttpStream{});
}

void HttpTransfer::abandon() {
  abandoned_ = true;
  engine_.detach(*this);
}

void HttpTransfer::finish(CURLcode result) {
  if (abandoned_) return;
  if (too_many_redirects_) return fail(HttpFailureStage::Sending, too_many_redirects_text());
  if (next_hop_ && (result == CURLE_OK || drain_cut_)) {
    hop_ = std::move(*next_hop_);
    ++redirects_;
    if (configure_hop()) engine_.attach(shared_from_this());
    return;
  }
  if (decode_error_) return fail(HttpFailureStage::ReadingBody, *decode_error_);
  bool cut_at_limit = result == CURLE_WRITE_ERROR && truncated_;
  if (result != CURLE_OK && !cut_at_limit) {
    bool head_seen = head_parser_.complete() && !next_hop_;
    return fail(head_seen ? HttpFailureStage::ReadingBody : HttpFailureStage::Sending, error_text(result));
  }
  if (!head_parser_.complete()) return fail(HttpFailureStage::Sending, "no response head received");
  if (streaming_) {
    ended_ = true;
    serve_reader();
  } else {
    on_response_.complete(nullptr, HttpResponse{take_head(), std::move(body_), truncated_});
  }
}

void HttpTransfer::fail(HttpFailureStage stage, std::string text) {
  auto error = std::make_exception_ptr(HttpTransferError(stage, text));
  if (!streaming_) return on_response_.complete(error, HttpResponse{});
  if (on_head_) return on_head_.complete(error, HttpStream{});
  body_error_ = error;
  ended_ = true;
  serve_reader();
}

void HttpTransfer::deliver_head() {
  if (!on_head_) return;
  on_head_.complete(nullptr, HttpStream(shared_from_this(), take_head()));
}

HttpResponseHead HttpTransfer::take_head() {
  std::uint16_t status = head_parser_.status();
  return HttpResponseHead{status, std::string(standard_reason_phrase(status)), head_parser_.take_headers(),
                          hop_.url};
}

std::string HttpTransfer::error_text(CURLcode result) const {
  if (connect_guard_ && connect_guard_->tripped) return connect_guard_->failure_text();
  if (error_buffer_[0] != '\0') return error_buffer_;
  return curl_easy_strerror(result);
}

}  // namespace korvesta::net
