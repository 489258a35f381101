#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// Takes one piece of decoded body; false stops the decoding (the caller has enough).
using DecodedSink = std::function<bool(std::string_view)>;

// Undoes the content codings that the client offers ("gzip, deflate, br"), in the reverse
// of the order they were applied.
class ContentDecoder {
 public:
  virtual ~ContentDecoder() = default;
  // Decodes the next bytes of the body; the error text when they cannot be decoded.
  virtual std::optional<std::string> feed(std::string_view bytes, const DecodedSink& sink) = 0;
};

// The decoder for a response head's `content-encoding`, or none when the body is kept as
// received: no coding, only identity, or any coding the client did not offer.
std::unique_ptr<ContentDecoder> decoder_for(const std::vector<HttpHeader>& response_headers);

// Whether decoder_for gives a decoder for these headers: the body is delivered decoded.
bool decodes_content(const std::vector<HttpHeader>& response_headers);

}  // namespace korvesta::net
