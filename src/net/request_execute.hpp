#pragma once

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "models/response.hpp"

namespace korvesta::net {

// Interpolates, prepares and sends the request on the shared client its redirect flag
// picks, reading at most kSendBodyLimit body bytes. Every status is a response; throws
// KorvestaError (INVALID_INPUT, INVALID_URL, or HTTP_ERROR when the exchange fails).
boost::asio::awaitable<HttpResponseData> execute_request(const HttpRequestSpec& request,
                                                         const std::vector<EnvVariable>& variables);

}  // namespace korvesta::net
