#pragma once

#include <cstdint>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "models/response.hpp"
#include "net/http/http_response.hpp"

namespace korvesta::net {

// An exchange whose body has been read, before its record is built.
struct FetchedResponse {
  HttpResponse response;
  std::uint64_t duration_ms = 0;
};

// The sending half of execute_request: interpolates, prepares and sends the request and
// reads its body. Throws KorvestaError like execute_request.
boost::asio::awaitable<FetchedResponse> fetch_response(const HttpRequestSpec& request,
                                                       const std::vector<EnvVariable>& variables);

// The other half: the response record, with the request's rules evaluated on it. The work
// grows with the body (parsing it as JSON when a rule asks), so a large one is best built
// away from the engine's thread.
HttpResponseData capture_response(const HttpRequestSpec& request, FetchedResponse fetched);

// Interpolates, prepares and sends the request on the shared client its redirect flag
// picks, reading at most kSendBodyLimit body bytes. Every status is a response; throws
// KorvestaError (INVALID_INPUT, INVALID_URL, or HTTP_ERROR when the exchange fails).
boost::asio::awaitable<HttpResponseData> execute_request(const HttpRequestSpec& request,
                                                         const std::vector<EnvVariable>& variables);

}  // namespace korvesta::net
