#pragma once

#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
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

// The same, answered as the command's JSON text. Meant for a task beside the shared engine:
// a large body's record, history entry and text are built on `pool` instead, so the engine
// keeps serving other transfers meanwhile.
boost::asio::awaitable<std::string> send_http_request_json(AppState& state, HttpRequestSpec request,
                                                           std::vector<EnvVariable> variables,
                                                           boost::asio::any_io_executor pool);

}  // namespace korvesta::commands::http
