#include "net/http/request_execute.hpp"

#include <chrono>

#include "net/http/assertions.hpp"
#include "net/http/extractors.hpp"
#include "net/http/http_client.hpp"
#include "net/redact.hpp"
#include "net/http/request_prepare.hpp"
#include "net/http/response_view.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {

// The response record: header rows grouped by name and redacted for showing, the body as
// lossy UTF-8, the request's rules evaluated on the rows as received.
HttpResponseData capture_response(const HttpRequestSpec& request, FetchedResponse fetched) {
  HttpResponse& response = fetched.response;
  const std::uint64_t duration_ms = fetched.duration_ms;
  HttpResponseData data;
  data.status = response.head.status;
  data.status_text = response.head.reason;
  data.duration_ms = duration_ms;
  data.size_bytes = response.body.size();
  data.final_url = response.head.final_url;
  data.truncated = response.truncated;
  // A valid body (the common case) moves instead of being copied byte by byte.
  data.body = is_valid_utf8(response.body) ? std::move(response.body) : utf8_lossy(response.body);

  // Rows as received feed the rules and are dropped with this frame; only redacted ones leave.
  std::vector<KeyValueItem> raw_rows;
  for (HttpHeader& header : group_headers_by_name(response.head.headers)) {
    if (!is_visible_ascii_header_value(header.value)) header.value.clear();
    data.headers.push_back({header.name, redact_header_value(header.name, header.value), true});
    raw_rows.push_back({std::move(header.name), std::move(header.value), true});
  }
  if (const std::string* type = response.head.header("content-type");
      type && is_visible_ascii_header_value(*type))
    data.content_type = *type;

  // The body is parsed as JSON only if a rule asks for it, and then once for all rules.
  ResponseView view(data.status, data.duration_ms, raw_rows, data.body);
  data.assertions = evaluate_assertions_with_json(request.assertions, view);
  data.extracted_vars = evaluate_extractors_with_json(request.extractors, view);
  return data;
}

boost::asio::awaitable<FetchedResponse> fetch_response(const HttpRequestSpec& request,
                                                       const std::vector<EnvVariable>& variables) {
  auto client = shared_http_client(request.follow_redirects, false);
  PreparedHttpRequest prepared = build_request(request, variables);
  auto started = std::chrono::steady_clock::now();
  HttpResponse response;
  try {
    response = co_await client->fetch(std::move(prepared), kSendBodyLimit);
  } catch (const HttpTransferError& error) {
    throw error.to_korvesta_error();
  }
  auto elapsed = std::chrono::steady_clock::now() - started;
  auto duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  co_return FetchedResponse{std::move(response), static_cast<std::uint64_t>(duration_ms)};
}

boost::asio::awaitable<HttpResponseData> execute_request(const HttpRequestSpec& request,
                                                         const std::vector<EnvVariable>& variables) {
  FetchedResponse fetched = co_await fetch_response(request, variables);
  co_return capture_response(request, std::move(fetched));
}

}  // namespace korvesta::net
