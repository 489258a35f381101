// JSON writing of a response with a 20 MiB body, against nlohmann::json::dump of the same content.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "codec_timing.hpp"
#include "models/codec.hpp"
#include "util/utf8.hpp"

namespace {

// The body is cut to exactly this many bytes, but utf8_lossy runs after the cut, so the final size
// is taken from its result.
constexpr std::size_t kBodyBytes = 20 * 1024 * 1024;
constexpr int kRounds = 9;

// A JSON-like body with quotes, escapes and some non-ASCII text, like real API responses.
std::string make_body() {
  const std::string chunk =
      "{\"id\": 12345, \"name\": \"Widget \\\"Pro\\\"\", \"tags\": [\"a\", \"b\"], \"note\": \"caf\xC3\xA9 "
      "\xE4\xB8\xAD\"}\n"
      "\t{\"path\": \"C:\\\\temp\", \"ok\": true, \"description\": \"plain ascii text that goes on for a "
      "while\"}\n";
  std::string body;
  // Room for one extra chunk, because the loop stops only once the size has reached or passed
  // kBodyBytes; no append has to reallocate.
  body.reserve(kBodyBytes + chunk.size());
  while (body.size() < kBodyBytes) body += chunk;
  // The cut goes by bytes and can fall inside a two- or three-byte character, so utf8_lossy must
  // come after it, not before.
  body.resize(kBodyBytes);
  return korvesta::utf8_lossy(body);
}

// Builds the peer's copy of the response field by field. The two lists that are always empty here
// are written as literal empty arrays.
nlohmann::json as_nlohmann(const korvesta::HttpResponseData& response) {
  // An explicit array, so that a response without headers would dump as [] and not as null.
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& h : response.headers)
    headers.push_back({{"key", h.key}, {"value", h.value}, {"enabled", h.enabled}});
  // Each inner pair starts with a string, so nlohmann reads the whole list as an object, not as an
  // array of arrays.
  return {{"status", response.status},
          {"statusText", response.status_text},
          {"durationMs", response.duration_ms},
          {"sizeBytes", response.size_bytes},
          {"headers", headers},
          {"body", response.body},
          {"contentType", response.content_type},
          {"finalUrl", response.final_url},
          {"assertions", nlohmann::json::array()},
          {"extractedVars", nlohmann::json::array()},
          {"truncated", response.truncated}};
}

}  // namespace

int main() {
  korvesta::HttpResponseData response;
  response.status = 200;
  response.status_text = "OK";
  response.duration_ms = 42;
  response.body = make_body();
  response.size_bytes = response.body.size();
  response.headers = {{"content-type", "application/json", true}, {"x-request-id", "abc", true}};
  response.content_type = "application/json";
  response.final_url = "http://127.0.0.1:8080/items";
  // Converted once before timing, so the peer's figure covers dump alone.
  const nlohmann::json peer = as_nlohmann(response);

  // Adding up the output sizes gives the work a visible result, so it cannot be optimised away.
  std::size_t sink = 0;
  const PairedTiming timing = time_paired(
      kRounds, [&] { sink += korvesta::write_json(response).size(); },
      [&] { sink += peer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size(); });
  print_figure("codec_json_write_response_20mib", timing);
  return sink == 0 ? 1 : 0;
}
