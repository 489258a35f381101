#include "commands/http.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "models/codec.hpp"
#include "net/redact.hpp"
#include "net/http/request_execute.hpp"
#include "state/app_state.hpp"
#include "util/deferred_release.hpp"
#include "util/random_uuid.hpp"

namespace korvesta::commands::http {
namespace {

// Bodies from this size on are turned into their answer on the runtime's pool, not beside
// the engine, and their record is released after the answer has gone.
constexpr std::size_t kLargeBodyBytes = 1 << 20;

void record_in_history(AppState& state, HttpRequestSpec request, const HttpResponseData& response) {
  HistoryEntry entry{.id = new_uuid_v4(),
                     .timestamp_ms = net::now_ms(),
                     .method = request.method,
                     .url = response.final_url,
                     .status = response.status,
                     .duration_ms = response.duration_ms,
                     .size_bytes = response.size_bytes,
                     .request = std::move(request)};
  state.push_history(std::move(entry));
}

}  // namespace

boost::asio::awaitable<HttpResponseData> send_http_request(AppState& state, HttpRequestSpec request,
                                                           std::vector<EnvVariable> variables) {
  HttpResponseData response = co_await net::execute_request(request, variables);
  record_in_history(state, std::move(request), response);
  co_return response;
}

boost::asio::awaitable<std::string> send_http_request_json(AppState& state, HttpRequestSpec request,
                                                           std::vector<EnvVariable> variables,
                                                           boost::asio::any_io_executor pool) {
  net::FetchedResponse fetched = co_await net::fetch_response(request, variables);
  const bool large = fetched.response.body.size() >= kLargeBodyBytes;
  auto answer = [&]() -> std::string {
    HttpResponseData response = net::capture_response(request, std::move(fetched));
    record_in_history(state, std::move(request), response);
    std::string json = write_json(response);
    if (large) release_later(std::move(response));
    return json;
  };
  if (!large) co_return answer();
  co_return co_await boost::asio::co_spawn(
      pool, [&]() -> boost::asio::awaitable<std::string> { co_return answer(); }, boost::asio::use_awaitable);
}

}  // namespace korvesta::commands::http
