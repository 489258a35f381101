// Lists a workspace of 1,000 collections × 20 requests through the store and,
// on the same files, runs libyaml's bare event parse (read folder, read files,
// pull every event): the floor of any reader. Prints the median times of alternating
// rounds and their ratio (goal: within 1.2×).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "workspace/yaml_store.hpp"
#include "yaml_floor.hpp"

namespace {

namespace fs = std::filesystem;
using korvesta::CollectionFile;
using korvesta::HttpRequestSpec;

// With 20 requests in each collection, the listing reads 20,000 requests from 1,000 files.
constexpr int kCollections = 1000;
constexpr int kRequestsPerCollection = 20;
constexpr int kRounds = 5;

// Even indexes give GET and odd ones POST, so index 3 becomes req-3 with POST. The index restarts
// in every collection, which means request ids repeat across files but not within one.
HttpRequestSpec sample_request(int index) {
  HttpRequestSpec request;
  request.id = "req-" + std::to_string(index);
  request.name = "Request number " + std::to_string(index);
  request.method = index % 2 == 0 ? "GET" : "POST";
  request.url = "{{baseUrl}}/api/items/" + std::to_string(index) + "?expand=owner";
  request.params = {{"page", "1", true}, {"limit", "50", false}};
  request.headers = {{"Accept", "application/json", true}, {"X-Trace", "{{$uuid}}", true}};
  request.auth = korvesta::AuthBearer{"{{apiToken}}"};
  request.body =
      korvesta::BodyJson{"{\n  \"name\": \"item " + std::to_string(index) + "\",\n  \"active\": true\n}"};
  request.assertions = {{"a1", korvesta::AssertionKind::StatusEquals, "", "200", true},
                        {"a2", korvesta::AssertionKind::JsonFieldEquals, "data.id", "42", true}};
  return request;
}

// Writes the files through the store's own save, so the listing reads what the store itself
// produces. Names count down while ids and file names count up: the first collection is
// "Collection 1000" in collection-0.yaml, the last "Collection 1" in collection-999.yaml. Order by
// name and order by number therefore differ.
void build_workspace(const fs::path& root) {
  for (int c = 0; c < kCollections; ++c) {
    CollectionFile collection;
    collection.id = "col-" + std::to_string(c);
    collection.name = "Collection " + std::to_string(kCollections - c);
    collection.file_name = "collection-" + std::to_string(c) + ".yaml";
    collection.description = "Benchmark collection";
    for (int r = 0; r < kRequestsPerCollection; ++r) collection.requests.push_back(sample_request(r));
    korvesta::yaml_store::save_collection(root, collection);
  }
}

// libyaml's events for every collection file, the listing's own folder and file
// reading included.
std::size_t bare_event_parse(const fs::path& root) {
  std::size_t events = 0;
  for (const auto& entry : fs::directory_iterator(root / "collections")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    events += korvesta::bench::bare_event_parse(text);
  }
  return events;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "korvesta-list-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  build_workspace(root);

  std::size_t listed = 0;
  std::size_t events = 0;
  const auto [store_ms, libyaml_ms] = korvesta::bench::median_ms_interleaved(
      kRounds, [&] { listed = korvesta::yaml_store::list_collections(root).size(); },
      [&] { events = bare_event_parse(root); });
  fs::remove_all(root);

  std::printf("workspace listing: %d collections x %d requests (median of %d)\n", kCollections,
              kRequestsPerCollection, kRounds);
  std::printf("  yaml_store::list_collections  %9.2f ms  (%zu collections)\n", store_ms, listed);
  std::printf("  libyaml bare event parse      %9.2f ms  (%zu events)\n", libyaml_ms, events);
  std::printf("  ratio store / libyaml         %9.2fx  (goal: within 1.2x)\n", store_ms / libyaml_ms);
  return listed == static_cast<std::size_t>(kCollections) ? 0 : 1;
}
