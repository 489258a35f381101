// Reading a large collection file into records, against libyaml's bare event parse of the same text.
#include <yaml.h>

#include <string>

#include "codec_timing.hpp"
#include "models/codec.hpp"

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

// Counts events up to and including the end of the stream; a parse error stops the count early.
// libyaml reads straight from the given text, which must therefore outlive the parser.
std::size_t bare_event_parse(const std::string& text) {
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::size_t events = 0;
  for (bool done = false; !done;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) break;
    // Read before the delete below, which clears the event.
    done = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    ++events;
  }
  yaml_parser_delete(&parser);
  return events;
}

}  // namespace

int main() {
  // Written once, outside the timing, so both sides read the same bytes.
  const std::string text = korvesta::write_yaml_document(make_collection());
  std::size_t sink = 0;
  const PairedTiming timing = time_paired(
      kRounds, [&] { sink += korvesta::read_yaml_document<korvesta::CollectionFile>(text).requests.size(); },
      [&] { sink += bare_event_parse(text); });
  // Whole KiB, rounded down: 2047 bytes would print as 1kib.
  print_figure("codec_yaml_read_collection_" + std::to_string(text.size() / 1024) + "kib", timing);
  return sink == 0 ? 1 : 0;
}
