/*
 * Sends a request through the network layer and, once the response is back, adds one history entry
 * built from both to the application state.
 */
#include "commands/http.hpp"

#include "net/redact.hpp"
#include "net/request_execute.hpp"
#include "state/app_state.hpp"
#include "util/random_uuid.hpp"

namespace korvesta::commands::http {

boost::asio::awaitable<HttpResponseData> send_http_request(AppState& state, HttpRequestSpec request,
                                                           std::vector<EnvVariable> variables) {
  HttpResponseData response = co_await net::execute_request(request, variables);
  // Initialisers run in the order written, so the method is copied before the request is moved;
  // the move must stay last.
  HistoryEntry entry{.id = new_uuid_v4(),
                     .timestamp_ms = net::now_ms(),
                     .method = request.method,
                     .url = response.final_url,
                     .status = response.status,
                     .duration_ms = response.duration_ms,
                     .size_bytes = response.size_bytes,
                     .request = std::move(request)};
  state.push_history(std::move(entry));
  co_return response;
}

}  // namespace korvesta::commands::http
