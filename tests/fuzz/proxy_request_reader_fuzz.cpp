// libFuzzer target over the capture proxy's request reader. The first byte picks a piece
// size, the second how the reading ends; the rest is what the client sends. The reader must
// never crash, must respect its limits, and must read the same request however the bytes
// are pieced (the tunnel's first bytes of a CONNECT aside, which depend on the reads).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/proxy/proxy_request_reader.hpp"
#include "net/proxy/proxy_text.hpp"

using korvesta::net::ProxyReadFailure;
using korvesta::net::ProxyRequest;
using korvesta::net::ProxyRequestReader;

namespace {

struct Outcome {
  ProxyRequestReader::State state;
  ProxyRequest request;
  std::string rejection;
};

Outcome read_in_pieces(std::string_view bytes, std::size_t piece, ProxyReadFailure end) {
  ProxyRequestReader reader;
  while (!bytes.empty() && reader.state() == ProxyRequestReader::State::Reading) {
    const std::size_t take = std::min(bytes.size(), piece);
    reader.feed(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  if (reader.state() == ProxyRequestReader::State::Reading) reader.fail(end);
  Outcome outcome{reader.state(), {}, {}};
  if (outcome.state == ProxyRequestReader::State::Complete) outcome.request = reader.take_request();
  if (outcome.state == ProxyRequestReader::State::Rejected) outcome.rejection = reader.rejection().body;
  return outcome;
}

bool is_connect(const std::string& method) {
  return korvesta::net::proxy_text::equals_ascii_nocase(method, "CONNECT");
}

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = 1 + data[0] % 97;
  const auto end = static_cast<ProxyReadFailure>(data[1] % 3);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Outcome whole = read_in_pieces(bytes, korvesta::net::kProxyReadSize, end);
  const Outcome pieced = read_in_pieces(bytes, piece, end);
  require(whole.state != ProxyRequestReader::State::Reading);
  if (whole.state == ProxyRequestReader::State::Complete) {
    require(whole.request.body.size() <= korvesta::net::kProxyBodyLimit || is_connect(whole.request.method));
    require(!whole.request.method.empty() && !whole.request.target.empty());
  }
  require(whole.state == pieced.state);
  require(whole.rejection == pieced.rejection);
  require(whole.request.method == pieced.request.method);
  require(whole.request.target == pieced.request.target);
  require(whole.request.headers == pieced.request.headers);
  if (!is_connect(whole.request.method)) require(whole.request.body == pieced.request.body);
  return 0;
}
