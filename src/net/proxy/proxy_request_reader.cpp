#include "net/proxy/proxy_request_reader.hpp"

#include <algorithm>
#include <limits>

#include "net/proxy/proxy_text.hpp"
#include "util/unicode_space.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {
namespace {

using proxy_text::ascii_lower;
using proxy_text::equals_ascii_nocase;
using proxy_text::for_each_list_member;
using proxy_text::is_http_absolute_target;
using proxy_text::is_ows;
using proxy_text::is_token;
using proxy_text::target_scheme;
using proxy_text::trim_ows;

constexpr std::string_view kEndOfHead = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
// Consumed chunk bytes kept in front of the pending ones before they are dropped.
constexpr std::size_t kPendingCompactAt = 64 * 1024;

// One or more digits of `base` (10 or 16), no sign; nothing on overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// The white space that separates the parts of a request line: blank, tab, VT, FF and a bare CR
// (ASCII only, so a target's bytes beyond ASCII are never taken for a separator).
bool is_request_line_space(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The tokens of a request line separated by runs of white space.
std::vector<std::string_view> split_request_line(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && is_request_line_space(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !is_request_line_space(line[pos])) ++pos;
    if (pos > start) tokens.push_back(line.substr(start, pos - start));
  }
  return tokens;
}

bool holds_line_break_or_nul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Where `needle` first occurs in `haystack` at or after `from`.
std::size_t find_from(std::string_view haystack, std::string_view needle, std::size_t from) {
  return from > haystack.size() ? std::string_view::npos : haystack.find(needle, from);
}

// Where a search that found nothing resumes once more bytes arrive: a match may begin in
// the last needle-length-minus-one bytes.
std::size_t resume_point(std::size_t searched, std::string_view needle) {
  return searched >= needle.size() ? searched - (needle.size() - 1) : 0;
}

}  // namespace

std::size_t ProxyRequestReader::read_size() const {
  return phase_ == Phase::Trailer ? kProxyTrailerReadSize : kProxyReadSize;
}

ProxyRequestReader::State ProxyRequestReader::feed(std::string_view bytes) {
  if (bytes.empty()) return fail(ProxyReadFailure::Closed);
  while (state_ == State::Reading && !bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), read_size());
    feed_one(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  return state_;
}

void ProxyRequestReader::feed_one(std::string_view bytes) {
  switch (phase_) {
    case Phase::Head: {
      head_buffer_.append(bytes);
      const std::size_t end = head_buffer_.size() < kEndOfHead.size()
                                  ? std::string::npos
                                  : find_from(head_buffer_, kEndOfHead, head_search_from_);
      // A line feed without its CR can never end a head, so it is answered at once.
      if (has_bare_line_feed(end == std::string::npos ? head_buffer_.size() : end + kEndOfHead.size()))
        return reject_bad("Request head lines must end with CR LF.");
      if (end == std::string::npos) {
        if (head_buffer_.size() >= kEndOfHead.size())
          head_search_from_ = resume_point(head_buffer_.size(), kEndOfHead);
        if (head_buffer_.size() > kProxyHeadLimit) reject_bad("HTTP request header section too large.");
        return;
      }
      std::string head_bytes = head_buffer_.substr(0, end);
      pending_ = head_buffer_.substr(end + kEndOfHead.size());
      head_buffer_.clear();
      head_buffer_.shrink_to_fit();
      parse_head(head_bytes);
      if (state_ == State::Reading) begin_body();
      return;
    }
    case Phase::LengthBody:
      request_.body.append(bytes);
      if (request_.body.size() >= *content_length_) {
        request_.body.resize(static_cast<std::size_t>(*content_length_));
        complete();
      }
      return;
    case Phase::ChunkSize:
    case Phase::ChunkPayload:
    case Phase::Trailer:
      pending_.append(bytes);
      advance_chunks();
      return;
    case Phase::Done:
      return;
  }
}

ProxyRequestReader::State ProxyRequestReader::fail(ProxyReadFailure failure) {
  if (state_ != State::Reading) return state_;
  const auto pick = [failure](std::string_view timed_out, std::string_view failed, std::string_view closed) {
    return failure == ProxyReadFailure::TimedOut ? timed_out : failure == ProxyReadFailure::Failed ? failed : closed;
  };
  switch (phase_) {
    case Phase::Head:
      state_ = State::Closed;
      phase_ = Phase::Done;
      break;
    case Phase::LengthBody:
      // A body cut short by the client closing is never forwarded as if it were whole.
      reject_bad(pick("Timed out reading request body.", "Timed out reading request body.",
                      "Unexpected EOF in request body."));
      break;
    case Phase::ChunkSize:
      reject_bad(pick("Timed out reading chunk size.", "Error reading chunk size.", "Unexpected EOF in chunked body."));
      break;
    case Phase::ChunkPayload:
      reject_bad(pick("Timed out reading chunk payload.", "Error reading chunk payload.",
                      "Unexpected EOF in chunk payload."));
      break;
    case Phase::Trailer:
      // An unfinished trailer section still ends the body.
      if (failure == ProxyReadFailure::Closed) {
        complete();
      } else {
        reject_bad(pick("Timed out reading chunk trailers.", "Error reading chunk trailers.", ""));
      }
      break;
    case Phase::Done:
      break;
  }
  return state_;
}

// Whether the head bytes before `up_to` hold a line feed that no CR precedes.
bool ProxyRequestReader::has_bare_line_feed(std::size_t up_to) {
  for (std::size_t at = line_feed_checked_; at < up_to; ++at) {
    if (head_buffer_[at] == '\n' && (at == 0 || head_buffer_[at - 1] != '\r')) return true;
  }
  line_feed_checked_ = std::max(line_feed_checked_, up_to);
  return false;
}

void ProxyRequestReader::parse_head(std::string_view head) {
  std::size_t line_end = head.find(kLineEnd);
  const std::string_view request_line = head.substr(0, line_end);
  const auto tokens = split_request_line(request_line);
  if (tokens.size() < 2) return reject_bad("Malformed HTTP request line.");
  if (!is_token(tokens[0])) return reject_bad("Invalid HTTP method in request line.");
  request_.method = std::string(tokens[0]);
  request_.target = std::string(tokens[1]);
  const bool http_1_0 = tokens.size() > 2 && tokens[2] == "HTTP/1.0";

  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + kLineEnd.size();
    line_end = head.find(kLineEnd, start);
    const std::string_view line =
        head.substr(start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
    if (!parse_header_line(line)) return;
  }
  // An HTTP/1.0 client is never sent an interim answer.
  if (http_1_0) expects_continue_ = false;
  if (!equals_ascii_nocase(request_.method, "CONNECT")) check_target();
}

// False once the line was refused.
bool ProxyRequestReader::parse_header_line(std::string_view line) {
  if (!line.empty() && is_ows(line.front())) {
    reject_bad("Folded or indented header line.");
    return false;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trim_ows(line.substr(colon + 1));
  if (!name.empty() && is_ows(name.back())) {
    reject_bad("White space before the colon of a header.");
    return false;
  }
  if (!is_token(name)) {
    reject_bad("Header name is not a token.");
    return false;
  }
  if (holds_line_break_or_nul(value)) {
    reject_bad("Header value holds CR, LF or NUL.");
    return false;
  }
  request_.headers.emplace_back(std::string(name), std::string(value));

  if (equals_ascii_nocase(name, "transfer-encoding")) {
    has_transfer_encoding_ = true;
    for_each_list_member(value,
                         [&](std::string_view coding) { transfer_codings_.push_back(ascii_lower(coding)); });
  } else if (equals_ascii_nocase(name, "content-length")) {
    const auto length = parse_unsigned(value, 10);
    if (!length) {
      reject_bad("Invalid Content-Length header.");
      return false;
    }
    if (content_length_ && *content_length_ != *length) {
      reject_bad("Conflicting Content-Length headers.");
      return false;
    }
    content_length_ = length;
  } else if (equals_ascii_nocase(name, "expect")) {
    for_each_list_member(value, [&](std::string_view expectation) {
      if (equals_ascii_nocase(expectation, "100-continue")) expects_continue_ = true;
    });
  }
  return true;
}

namespace {

// A path's Host becomes the authority of the URL sent upstream, so it may name a host and port
// only: userinfo or a path in it would change where, or as whom, the request goes.
bool is_plain_authority(std::string_view host) {
  return std::none_of(host.begin(), host.end(), [](char c) {
    return c == '@' || c == '/' || c == '?' || c == '#' || c == '\\' || c == ' ' || c == '\t';
  });
}

}  // namespace

// A target the proxy can forward: a path, or an absolute http or https URL.
void ProxyRequestReader::check_target() {
  if (request_.target.front() == '/') {
    for (const auto& [name, value] : request_.headers) {
      if (equals_ascii_nocase(name, "host") && !is_plain_authority(value)) return reject_bad("Invalid Host header.");
    }
    return;
  }
  if (is_http_absolute_target(request_.target)) return;
  if (!target_scheme(request_.target).empty())
    return reject_bad("Only http and https URLs can be requested through the proxy.");
  reject_bad("Request target must be a path beginning with / or an absolute URL.");
}

// True when the body is chunked; false when no Transfer-Encoding came, or it was refused.
bool ProxyRequestReader::check_transfer_codings() {
  if (!has_transfer_encoding_) return false;
  // Without chunked last the body's end cannot be known.
  if (transfer_codings_.empty() || transfer_codings_.back() != "chunked") {
    reject_bad("Transfer-Encoding must end with chunked.");
    return false;
  }
  const auto last = transfer_codings_.end() - 1;
  if (std::find(transfer_codings_.begin(), last, "chunked") != last) {
    reject_bad("Transfer-Encoding lists chunked more than once.");
    return false;
  }
  if (transfer_codings_.size() > 1) {
    reject(501, "Not Implemented", "Transfer coding not supported; only chunked is.");
    return false;
  }
  return true;
}

void ProxyRequestReader::begin_body() {
  if (equals_ascii_nocase(request_.method, "CONNECT")) {
    request_.body = std::move(pending_);
    return complete();
  }
  const bool chunked = check_transfer_codings();
  if (state_ != State::Reading) return;
  request_.framed_body = chunked || content_length_.has_value();
  if (chunked) {
    phase_ = Phase::ChunkSize;
    advance_chunks();
    return await_body();
  }
  if (content_length_ && *content_length_ > kProxyBodyLimit) return reject_too_large();
  if (!content_length_) return complete();
  request_.body = std::move(pending_);
  if (request_.body.size() >= *content_length_) {
    request_.body.resize(static_cast<std::size_t>(*content_length_));
    return complete();
  }
  phase_ = Phase::LengthBody;
  await_body();
}

// A client that waits for "100 Continue" before it sends a body still to come is told to.
void ProxyRequestReader::await_body() {
  continue_due_ = expects_continue_ && state_ == State::Reading;
}

void ProxyRequestReader::advance_chunks() {
  while (state_ == State::Reading) {
    const std::string_view bytes = pending();
    switch (phase_) {
      case Phase::ChunkSize: {
        const std::size_t end = bytes.size() >= 2 ? find_from(bytes, kLineEnd, line_search_from_) : std::string_view::npos;
        if (end == std::string_view::npos) {
          line_search_from_ = resume_point(bytes.size(), kLineEnd);
          if (bytes.size() > kProxyChunkLineLimit) reject_bad("Chunk size line too long.");
          return;
        }
        const std::string line = utf8_lossy(bytes.substr(0, end));
        consume_pending(end + kLineEnd.size());
        const std::string_view size_text = trim_unicode_space(std::string_view(line).substr(0, line.find(';')));
        const auto size = parse_unsigned(size_text, 16);
        if (!size) return reject_bad("Invalid hex chunk size.");
        if (*size == 0) {
          phase_ = Phase::Trailer;
          trailer_consumed_ = 0;
          break;
        }
        if (*size > kProxyBodyLimit - request_.body.size()) return reject_too_large();
        chunk_size_ = *size;
        phase_ = Phase::ChunkPayload;
        break;
      }
      case Phase::ChunkPayload: {
        const std::size_t size = static_cast<std::size_t>(chunk_size_);
        if (bytes.size() < size + kLineEnd.size()) return;
        if (bytes.substr(size, kLineEnd.size()) != kLineEnd) return reject_bad("Missing CRLF after chunk payload.");
        request_.body.append(bytes.substr(0, size));
        consume_pending(size + kLineEnd.size());
        phase_ = Phase::ChunkSize;
        break;
      }
      case Phase::Trailer: {
        const std::size_t end = bytes.size() >= 2 ? find_from(bytes, kLineEnd, line_search_from_) : std::string_view::npos;
        if (end == std::string_view::npos) {
          line_search_from_ = resume_point(bytes.size(), kLineEnd);
          if (trailer_consumed_ + bytes.size() > kProxyTrailerLimit) reject_bad("Chunked trailer headers too large.");
          return;
        }
        consume_pending(end + kLineEnd.size());
        trailer_consumed_ += end + kLineEnd.size();
        if (end == 0) return complete();
        break;
      }
      default:
        return;
    }
  }
}

void ProxyRequestReader::consume_pending(std::size_t count) {
  pending_start_ += count;
  line_search_from_ = 0;
  if (pending_start_ >= kPendingCompactAt && pending_start_ * 2 >= pending_.size()) {
    pending_.erase(0, pending_start_);
    pending_start_ = 0;
  }
}

void ProxyRequestReader::reject(std::uint16_t status, std::string_view reason, std::string_view body) {
  rejection_ = ProxyRejection{status, reason, body};
  state_ = State::Rejected;
  phase_ = Phase::Done;
}

void ProxyRequestReader::reject_too_large() {
  reject(413, "Payload Too Large", "Request payload exceeds Korvesta 4 MiB proxy limit.");
}

void ProxyRequestReader::complete() {
  pending_.clear();
  pending_start_ = 0;
  state_ = State::Complete;
  phase_ = Phase::Done;
}

}  // namespace korvesta::net
