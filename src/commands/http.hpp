#pragma once

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "models/response.hpp"

namespace korvesta {
class AppState;
}

// Bodies of the HTTP commands.
namespace korvesta::commands::http {

// Sends the request and records the exchange in the history: the request as it came in
// (variable references kept), the method as typed, the final URL. Throws KorvestaError;
// after an error the history is unchanged.
boost::asio::awaitable<HttpResponseData> send_http_request(AppState& state, HttpRequestSpec request,
                                                           std::vector<EnvVariable> variables);

}  // namespace korvesta::commands::http
