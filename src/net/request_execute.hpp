#pragma once

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "models/response.hpp"
#include "net/http_response.hpp"

namespace korvesta::net {

// The response record of one exchange: header rows (grouped by name) redacted for showing,
// the body as lossy UTF-8, and the request's assertions and extractors evaluated on the
// unredacted rows. `duration_ms` is what the record and the duration rules report.
HttpResponseData capture_response(const HttpRequestSpec& request, const HttpResponse& response,
                                  std::uint64_t duration_ms);

// Interpolates, prepares and sends the request on the shared client its redirect flag
// picks, reading at most kSendBodyLimit body bytes. Every status is a response; throws
// KorvestaError (INVALID_INPUT, INVALID_URL, or HTTP_ERROR when the exchange fails).
boost::asio::awaitable<HttpResponseData> execute_request(const HttpRequestSpec& request,
                                                         const std::vector<EnvVariable>& variables);

}  // namespace korvesta::net
