#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/stream/sse_parser.hpp"

namespace korvesta::net {
namespace {

struct Outcome {
  Outcome(std::vector<SseEvent> e = {}, SseLimit l = SseLimit::None, std::optional<SseEvent> p = std::nullopt)
      : events(std::move(e)), limit(l), pending(std::move(p)) {}

  std::vector<SseEvent> events;
  SseLimit limit;
  std::optional<SseEvent> pending;  // what the end of the stream still sends

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "{";
  for (const auto& e : outcome.events) *os << "[" << e.event_type << ": " << e.data.substr(0, 40) << "]";
  *os << " limit " << static_cast<int>(outcome.limit);
  if (outcome.pending) *os << " pending [" << outcome.pending->event_type << ": " << outcome.pending->data << "]";
  *os << "}";
}

// Feeds the pieces in order, stopping at a limit as the session does, then ends the stream.
Outcome run(const std::vector<std::string_view>& pieces) {
  SseParser parser;
  Outcome outcome;
  for (auto piece : pieces) {
    outcome.limit = parser.feed(piece, outcome.events);
    if (outcome.limit != SseLimit::None) break;
  }
  outcome.pending = parser.finish();
  return outcome;
}

struct Case {
  const char* name;
  std::string input;
  Outcome expected;
};

const SseEvent kReplaced{"message", "\xEF\xBF\xBD"};

std::vector<Case> small_cases() {
  return {
      {"two events", "data: a\n\ndata: b\n\n", {{{"message", "a"}, {"message", "b"}}}},
      {"name resets, id stays", "event: tick\nid: 7\ndata: x\n\ndata: y\n\n", {{{"tick#7", "x"}, {"message#7", "y"}}}},
      {"data lines joined", "data: a\ndata: b\n\n", {{{"message", "a\nb"}}}},
      {"one leading space only", "data:x\n\ndata: x\n\ndata:  x\n\ndata: a  \n\n",
       {{{"message", "x"}, {"message", "x"}, {"message", " x"}, {"message", "a  "}}}},
      {"CR LF like LF", "event: e\r\ndata: a\r\n\r\ndata: b\r\n\r\n", {{{"e", "a"}, {"message", "b"}}}},
      {"two CRs keep one", "data: a\r\r\n\r\n", {{{"message", "a\r"}}}},
      {"a lone CR ends no line", "data: a\rdata: b\n\n", {{{"message", "a\rdata: b"}}}},
      {"empty id clears it", "id: 7\ndata: a\n\nid:\ndata: b\n\n", {{{"message#7", "a"}, {"message", "b"}}}},
      {"empty event name", "id: 7\nevent:\ndata: a\n\n", {{{"#7", "a"}}}},
      {"names and ids trimmed", "event:  tick \nid:  5 \ndata: a\n\n", {{{"tick#5", "a"}}}},
      {"blank line without data keeps the name", "event: named\n\n\ndata: a\n\n", {{{"named", "a"}}}},
      {"ignored lines", ":keep-alive\nretry: 1000\nfoo: bar\ndata\nevent\nid\nData: x\n\n", {}},
      {"empty data line counts", "data:\n\n", {{{"message", ""}}}},
      {"pending at end keeps the name, drops the id", "id: 3\nevent: last\ndata: x\n",
       {{}, SseLimit::None, SseEvent{"last", "x"}}},
      {"unfinished line at end is dropped", "data: a\n\ndata: x", {{{"message", "a"}}}},
      {"invalid UTF-8 replaced", "data: \xff\n\n", {{kReplaced}}},
  };
}

TEST(SseParser, EveryCaseGivesTheSameEventsWhereverTheInputIsSplit) {
  for (const auto& c : small_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({c.input}), c.expected);
    for (std::size_t at = 0; at <= c.input.size(); ++at) {
      const std::string_view input = c.input;
      ASSERT_EQ(run({input.substr(0, at), input.substr(at)}), c.expected) << "split at " << at;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.input.size(); ++i) bytes.push_back(std::string_view(c.input).substr(i, 1));
    EXPECT_EQ(run(bytes), c.expected) << "byte by byte";
  }
}

// Large inputs go in 64 KiB pieces as a body arrives. The first piece is cut short by each
// offset near 0, near a whole piece and spread in between, so every piece boundary (and the
// limit) falls at many positions.
constexpr std::size_t kPiece = 64 * 1024;

void expect_outcome_for_every_cut(const std::string& input, const Outcome& expected) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < 64; ++i) cuts.push_back(i);
  for (std::size_t i = 0; i < 64; ++i) cuts.push_back(kPiece - i);
  for (std::size_t i = 1; i < 32; ++i) cuts.push_back(kPiece * i / 32 + i);
  for (std::size_t cut : cuts) {
    std::vector<std::string_view> pieces{std::string_view(input).substr(0, cut)};
    for (std::size_t at = cut; at < input.size(); at += kPiece) pieces.push_back(std::string_view(input).substr(at, kPiece));
    ASSERT_EQ(run(pieces), expected) << "first piece " << cut;
  }
}

// Data lines of up to 1 KiB each whose values and joining line feeds total `total` bytes,
// then the blank line; `payload` gets what the event delivers.
std::string data_lines_totalling(std::size_t total, std::string* payload = nullptr) {
  std::string input;
  std::string joined;
  while (joined.size() < total) {
    if (!joined.empty()) joined += '\n';
    const std::size_t n = std::min<std::size_t>(1024, total - joined.size());
    input.append("data: ").append(n, 'v').append("\n");
    joined.append(n, 'v');
  }
  if (payload) *payload = std::move(joined);
  return input + "\n";
}

TEST(SseParser, PayloadLimitCountsJoiningLineFeedsAndDiscardsTheEventAboveIt) {
  std::string payload;
  const std::string at_limit = data_lines_totalling(kSsePayloadLimit, &payload);
  ASSERT_EQ(payload.size(), kSsePayloadLimit);
  expect_outcome_for_every_cut("data: first\n\n" + at_limit, {{{"message", "first"}, {"message", payload}}});

  const std::string above = data_lines_totalling(kSsePayloadLimit + 1);
  expect_outcome_for_every_cut("data: first\n\n" + above + "data: never\n\n",
                               {{{"message", "first"}}, SseLimit::Payload, std::nullopt});
}

// Empty data lines add no bytes of their own: only their line feeds reach the limit.
TEST(SseParser, EmptyDataLinesReachThePayloadLimitByTheirLineFeeds) {
  const auto empty_lines = [](std::size_t count) {
    std::string input;
    input.reserve(count * 6 + 1);
    for (std::size_t i = 0; i < count; ++i) input += "data:\n";
    return input + "\n";
  };
  const auto in_pieces = [](const std::string& input) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < input.size(); at += kPiece)
      pieces.push_back(std::string_view(input).substr(at, kPiece));
    return pieces;
  };
  const std::string at_limit = empty_lines(kSsePayloadLimit + 1);
  EXPECT_EQ(run(in_pieces(at_limit)), (Outcome{{{"message", std::string(kSsePayloadLimit, '\n')}}}));
  const std::string above = empty_lines(kSsePayloadLimit + 2);
  EXPECT_EQ(run(in_pieces(above)), (Outcome{{}, SseLimit::Payload, std::nullopt}));
}

// A decoded body can hand over far more than one line at once: the limit is per line.
TEST(SseParser, LineLimitAppliesToEachLineNotToAWholeChunk) {
  std::string three_events;
  std::vector<SseEvent> expected;
  for (char c : {'a', 'b', 'c'}) {
    const std::string value(1024 * 1024, c);
    three_events.append("data: ").append(value).append("\n\n");
    expected.push_back({"message", value});
  }
  EXPECT_EQ(run({three_events}), Outcome{expected});

  // One line of exactly the limit, its line feed included, still passes; one byte more ends it.
  const std::string at_limit = "id: " + std::string(kSseLineLimit - 5, 'i') + "\n";
  const std::string longer = "id: " + std::string(kSseLineLimit - 4, 'i') + "\n";
  for (const auto& [line, limit] :
       {std::pair{at_limit, SseLimit::None}, std::pair{longer, SseLimit::LineBuffer}}) {
    const std::string input = "data: a\n\n" + line + "data: b\n\n";
    const Outcome outcome =
        limit == SseLimit::None
            ? Outcome{{{"message", "a"}, {"message#" + line.substr(4, line.size() - 5), "b"}}}
            : Outcome{{{"message", "a"}}, limit, std::nullopt};
    EXPECT_EQ(run({input}), outcome);
    expect_outcome_for_every_cut(input, outcome);
  }
}

TEST(SseParser, LineBufferLimitCountsTheUnfinishedLineAndKeepsThePendingEvent) {
  // Lines ended by a lone CR never complete, so all of it stays one unfinished line: exactly
  // the limit is allowed, one byte more ends the stream.
  const std::string cr_lines = [] {
    std::string text;
    while (text.size() < kSseLineLimit) text.append("data: x\r");
    text.resize(kSseLineLimit);
    return text;
  }();
  expect_outcome_for_every_cut(cr_lines, {});
  const std::string above = cr_lines + "\r";
  expect_outcome_for_every_cut(above, {{}, SseLimit::LineBuffer, std::nullopt});

  // An event still pending when the limit ends the stream is sent at the end.
  std::vector<std::string_view> pieces{"data: pending\n"};
  for (std::size_t at = 0; at < above.size(); at += kPiece) pieces.push_back(std::string_view(above).substr(at, kPiece));
  EXPECT_EQ(run(pieces), (Outcome{{}, SseLimit::LineBuffer, SseEvent{"message", "pending"}}));

  // A single data line of the payload limit passes the line limit first (prefix and LF count).
  expect_outcome_for_every_cut("data:" + std::string(kSsePayloadLimit, 'v') + "\n\n",
                               {{}, SseLimit::LineBuffer, std::nullopt});
}

TEST(SseParser, NothingIsReadAfterALimit) {
  SseParser parser;
  std::vector<SseEvent> events;
  ASSERT_EQ(parser.feed(std::string(kSseLineLimit + 1, 'x'), events), SseLimit::LineBuffer);
  EXPECT_EQ(parser.feed("data: late\n\n", events), SseLimit::LineBuffer);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace korvesta::net
