#include "models_ext/yaml_tree.hpp"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/read_error.hpp"
#include "models/read_messages.hpp"
#include "models/read_source.hpp"
#include "models_ext/yaml_nesting_scan.hpp"
#include "util/huge_pages.hpp"

namespace korvesta {
namespace {

// A walk through aliases may visit this many times the document's own nodes...
constexpr std::uint64_t kAliasExpansionFactor = 100;
// ...plus this many, so that small documents may reuse anchors freely.
constexpr std::uint64_t kAliasExpansionAllowance = 10000;
// A walk through aliases may copy twice the text's own size of scalar text (an escape such as
// "\L" writes more bytes than it takes) plus this many bytes: as much again as the largest
// workspace file, so one long text named by many aliases cannot fill the memory.
constexpr std::uint64_t kAliasTextAllowance = 64ull << 20;
// First arena block beyond twice the text's size, which holds most documents whole.
constexpr std::size_t kArenaFirstBlock = 4096;

// Alignment of a large arena block, so that huge pages can back all of it.
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;

// Where the arena takes its blocks: the heap, and huge pages for a large block, since a large
// text's tree is several times its size and faulting it in page by page costs more than
// building it.
class ArenaBlocks final : public std::pmr::memory_resource {
  static std::size_t alignment_for(std::size_t bytes, std::size_t alignment) {
    return bytes < kHugePageAdviceMinBytes ? alignment : std::max(alignment, kHugePageBytes);
  }
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    void* block = ::operator new(bytes, std::align_val_t(alignment_for(bytes, alignment)));
    advise_huge_pages(block, bytes);
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    ::operator delete(block, bytes, std::align_val_t(alignment_for(bytes, alignment)));
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

ArenaBlocks& arena_blocks() {
  static ArenaBlocks blocks;
  return blocks;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

std::string mark_text(const yaml_mark_t& mark) {
  return "line " + std::to_string(mark.line + 1) + " column " + std::to_string(mark.column + 1);
}

// libyaml's problem and context, in the form "problem at line L column C, context at line L column C".
[[noreturn]] void throw_parser_error(const yaml_parser_t& parser) {
  std::string message = parser.problem != nullptr ? parser.problem : "unknown YAML error";
  const bool has_problem_mark = parser.problem_mark.line != 0 || parser.problem_mark.column != 0;
  if (has_problem_mark) {
    message += " at " + mark_text(parser.problem_mark);
  } else if (parser.problem_offset != 0) {
    message += " at position " + std::to_string(parser.problem_offset);
  }
  if (parser.context != nullptr) {
    message += ", ";
    message += parser.context;
    const bool has_context_mark = parser.context_mark.line != 0 || parser.context_mark.column != 0;
    const bool same_mark = parser.context_mark.line == parser.problem_mark.line &&
                           parser.context_mark.column == parser.problem_mark.column;
    if (has_context_mark && !same_mark) message += " at " + mark_text(parser.context_mark);
  }
  throw ReadError(message);
}

class TreeBuilder {
 public:
  explicit TreeBuilder(YamlDocument& document) : document_(document), arena_(*document.arena) {}

  void scalar(const yaml_event_t& event) {
    YamlNode& node = start_node(YamlNode::Kind::Scalar, event.start_mark, event.data.scalar.tag);
    node.text = copy_text(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
    node.expanded_bytes = node.text.size();
    switch (event.data.scalar.style) {
      case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
        node.style = YamlNode::Style::Quoted;
        break;
      case YAML_LITERAL_SCALAR_STYLE:
      case YAML_FOLDED_SCALAR_STYLE:
        node.style = YamlNode::Style::Block;
        break;
      default:
        node.style = YamlNode::Style::Plain;
    }
    finish_node(node, event.data.scalar.anchor);
  }

  void open(YamlNode::Kind kind, const yaml_event_t& event) {
    const bool is_map = kind == YamlNode::Kind::Mapping;
    yaml_char_t* tag = is_map ? event.data.mapping_start.tag : event.data.sequence_start.tag;
    yaml_char_t* anchor = is_map ? event.data.mapping_start.anchor : event.data.sequence_start.anchor;
    YamlNode& node = start_node(kind, event.start_mark, tag);
    node.deepest_line = node.line;
    node.deepest_column = node.column;
    open_.push_back({&node,
                     anchor != nullptr ? std::string(reinterpret_cast<const char*>(anchor)) : std::string(),
                     pending_.size()});
  }

  void close() {
    OpenNode top = std::move(open_.back());
    open_.pop_back();
    YamlNode& node = *top.node;
    const std::size_t count = pending_.size() - top.first_pending;
    auto* list = static_cast<const YamlNode**>(
        arena_.allocate(std::max<std::size_t>(count, 1) * sizeof(YamlNode*), alignof(YamlNode*)));
    std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(top.first_pending), pending_.end(), list);
    pending_.resize(top.first_pending);
    node.item_list = list;
    node.item_count = static_cast<std::uint32_t>(count);
    node.height = 1;
    for (const YamlNode* item : node.items()) {
      if (item->height + 1 > node.height) {
        node.height = item->height + 1;
        node.deepest_line = item->deepest_line;
        node.deepest_column = item->deepest_column;
      }
    }
    if (!top.anchor.empty()) anchors_[top.anchor] = &node;
    attach(node);
  }

  void alias(const yaml_event_t& event) {
    const auto found = anchors_.find(reinterpret_cast<const char*>(event.data.alias.anchor));
    if (found == anchors_.end()) {
      throw ReadError(read_messages::unknown_anchor() + " at " + mark_text(event.start_mark));
    }
    attach(*found->second);
  }

  void empty_document(const yaml_mark_t& mark) {
    YamlNode& node = start_node(YamlNode::Kind::Scalar, mark, nullptr);
    attach(node);
  }

  const YamlNode* root() const { return root_; }

 private:
  struct OpenNode {
    YamlNode* node;
    std::string anchor;
    std::size_t first_pending;  // where this node's items begin in pending_
  };

  std::string_view copy_text(const char* text, std::size_t length) {
    if (length == 0) return {};
    char* copy = static_cast<char*>(arena_.allocate(length, 1));
    std::memcpy(copy, text, length);
    return {copy, length};
  }

  YamlNode& start_node(YamlNode::Kind kind, const yaml_mark_t& mark, const yaml_char_t* tag) {
    auto* node = new (arena_.allocate(sizeof(YamlNode), alignof(YamlNode))) YamlNode;
    ++document_.node_count;
    node->kind = kind;
    node->line = static_cast<std::uint32_t>(mark.line + 1);
    node->column = static_cast<std::uint32_t>(mark.column + 1);
    if (tag != nullptr) {
      const char* text = reinterpret_cast<const char*>(tag);
      node->tag = copy_text(text, std::strlen(text));
    }
    return *node;
  }

  void finish_node(YamlNode& node, const yaml_char_t* anchor) {
    if (anchor != nullptr) anchors_[reinterpret_cast<const char*>(anchor)] = &node;
    attach(node);
  }

  void attach(const YamlNode& node) {
    if (open_.empty()) {
      root_ = &node;
      return;
    }
    YamlNode& parent = *open_.back().node;
    pending_.push_back(&node);
    parent.expanded = saturating_add(parent.expanded, node.expanded);
    parent.expanded_bytes = saturating_add(parent.expanded_bytes, node.expanded_bytes);
  }

  YamlDocument& document_;
  std::pmr::monotonic_buffer_resource& arena_;
  std::vector<OpenNode> open_;
  std::vector<const YamlNode*> pending_;  // items of the open nodes, innermost last
  std::unordered_map<std::string, const YamlNode*> anchors_;
  const YamlNode* root_ = nullptr;
};

struct ParserDeleter {
  void operator()(yaml_parser_t* parser) const {
    yaml_parser_delete(parser);
    delete parser;
  }
};

struct Event {
  yaml_event_t event{};
  bool live = false;
  ~Event() {
    if (live) yaml_event_delete(&event);
  }
};

}  // namespace

YamlDocument parse_yaml_document(std::string_view text) {
  check_yaml_nesting(text, codec_read::kMaxNestingDepth);
  std::unique_ptr<yaml_parser_t, ParserDeleter> parser(new yaml_parser_t);
  yaml_parser_initialize(parser.get());
  yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());

  YamlDocument document;
  document.arena = std::make_unique<std::pmr::monotonic_buffer_resource>(kArenaFirstBlock + text.size() * 2,
                                                                         &arena_blocks());
  TreeBuilder builder(document);
  bool done = false;
  while (!done) {
    Event holder;
    if (!yaml_parser_parse(parser.get(), &holder.event)) throw_parser_error(*parser);
    holder.live = true;
    const yaml_event_t& event = holder.event;
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        if (builder.root() != nullptr) {
          document.more_documents = true;
          done = true;
        }
        break;
      case YAML_SCALAR_EVENT:
        builder.scalar(event);
        break;
      case YAML_SEQUENCE_START_EVENT:
        builder.open(YamlNode::Kind::Sequence, event);
        break;
      case YAML_MAPPING_START_EVENT:
        builder.open(YamlNode::Kind::Mapping, event);
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        builder.close();
        break;
      case YAML_ALIAS_EVENT:
        builder.alias(event);
        break;
      case YAML_STREAM_END_EVENT:
        if (builder.root() == nullptr) builder.empty_document(event.start_mark);
        done = true;
        break;
      default:
        break;
    }
  }
  document.root = builder.root();
  const std::uint64_t budget = kAliasExpansionFactor * document.node_count + kAliasExpansionAllowance;
  const std::uint64_t text_budget = 2 * static_cast<std::uint64_t>(text.size()) + kAliasTextAllowance;
  if (document.root->expanded > budget || document.root->expanded_bytes > text_budget) {
    throw ReadError(read_messages::repetition_limit_exceeded());
  }
  return document;
}

}  // namespace korvesta
