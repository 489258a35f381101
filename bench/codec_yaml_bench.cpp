// Reading a large collection file into records, against libyaml's bare event parse of the same
// text (goal: within 1.5x, medians of alternating rounds).
#include <cstdio>
#include <string>

#include "models/codec.hpp"
#include "yaml_floor.hpp"

namespace {

// All requests go into one collection, so the timed text is a single large YAML document.
constexpr int kRequests = 3000;
constexpr int kRounds = 9;

// Fills every request with the same shape but its own numbered strings. Request 7, for example,
// gets the id req-7, the page value 7 and the trace value trace-7. The description and the JSON
// bodies contain line breaks, so the text also holds multi-line strings.
korvesta::CollectionFile make_collection() {
  korvesta::CollectionFile file{"c1", "Large", "large.yaml", "A collection\nwith many requests", {}};
  for (int i = 0; i < kRequests; ++i) {
    const std::string n = std::to_string(i);
    korvesta::HttpRequestSpec request{
        "req-" + n,
        "Request " + n,
        "POST",
        "{{baseUrl}}/items/" + n,
        {{"page", n, true}, {"size", "50", true}},
        {{"Accept", "application/json", true}, {"X-Trace", "trace-" + n, false}},
        korvesta::AuthBearer{"{{token}}"},
        korvesta::BodyJson{"{\n  \"id\": " + n + ",\n  \"name\": \"item\"\n}"},
        {{"a" + n, korvesta::AssertionKind::StatusEquals, "", "200", true}},
        {{"e" + n, true, "", korvesta::ExtractorSource::JsonPath, "$.data.id", "id", false}},
        15000,
        true};
    file.requests.push_back(std::move(request));
  }
  return file;
}

}  // namespace

int main() {
  const std::string text = korvesta::write_yaml_document(make_collection());
  std::size_t sink = 0;
  const auto [ours_ms, peer_ms] = korvesta::bench::median_ms_interleaved(
      kRounds, [&] { sink += korvesta::read_yaml_document<korvesta::CollectionFile>(text).requests.size(); },
      [&] { sink += korvesta::bench::bare_event_parse(text); });
  std::printf(
      "codec_yaml_read_collection_%zukib: ours %.2f ms, peer %.2f ms, ratio %.2f (median of %d; goal: within "
      "1.5x)\n",
      text.size() / 1024, ours_ms, peer_ms, ours_ms / peer_ms, kRounds);
  return sink == 0 ? 1 : 0;
}
