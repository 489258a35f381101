#include "models_ext/yaml_tree.hpp"

#include <yaml.h>

#include <algorithm>
#include <bit>
#include <cstddef>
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
// First arena block beyond twice the text's size.
constexpr std::size_t kArenaFirstBlock = 4096;
// Each further arena block is this many times the size of the one before.
constexpr std::size_t kArenaBlockGrowth = 2;

// Alignment of a large arena block, so that huge pages can back all of it.
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;
// Arena blocks up to this size are rounded up to a power of two and kept by the thread that frees
// them for its next document, up to this many bytes in all: a listing parses file after file, and
// a block still faulted in costs nothing to reuse where a fresh one costs a fault per page.
constexpr std::size_t kKeptBlockBytes = 2 * 1024 * 1024;
// At most this many blocks are kept by one thread.
constexpr std::size_t kKeptBlockCount = 16;
// The smallest block size that is kept.
constexpr std::size_t kKeptBlockMinBytes = 4096;

// The blocks one thread keeps. Nothing to destroy, so that a document freed late in the thread's
// end still finds it; `release` hands the blocks back to the heap when the thread ends.
class KeptBlocks {
 public:
  void* take(std::size_t bytes) {
    for (std::size_t i = count_; i > 0; --i) {
      if (blocks_[i - 1].bytes != bytes) continue;
      void* data = blocks_[i - 1].data;
      blocks_[i - 1] = blocks_[--count_];
      kept_bytes_ -= bytes;
      return data;
    }
    return nullptr;
  }
  bool keep(void* data, std::size_t bytes);
  void release() {
    for (std::size_t i = 0; i < count_; ++i) ::operator delete(blocks_[i].data, blocks_[i].bytes);
    count_ = 0;
    kept_bytes_ = 0;
    closed_ = true;
  }

 private:
  struct Block {
    void* data;
    std::size_t bytes;
  };
  Block blocks_[kKeptBlockCount]{};
  std::size_t count_ = 0;
  std::size_t kept_bytes_ = 0;
  bool closed_ = false;
};

constinit thread_local KeptBlocks kept_blocks;

bool KeptBlocks::keep(void* data, std::size_t bytes) {
  struct ReleaseAtThreadEnd {
    ~ReleaseAtThreadEnd() { kept_blocks.release(); }
  };
  thread_local ReleaseAtThreadEnd release_at_thread_end;
  if (closed_ || count_ == kKeptBlockCount || kept_bytes_ + bytes > kKeptBlockBytes) return false;
  blocks_[count_++] = {data, bytes};
  kept_bytes_ += bytes;
  return true;
}

// Block sizes as the arenas take them: small ones rounded up so that they can be kept.
std::size_t block_size_for(std::size_t bytes) {
  return bytes <= kKeptBlockBytes ? std::bit_ceil(std::max(bytes, kKeptBlockMinBytes)) : bytes;
}

// A block of block_size_for() bytes: small ones from the thread's kept blocks or the heap, large
// ones on huge pages, since a large text's tree is several times its size and faulting it in page
// by page costs more than building it.
void* take_block(std::size_t bytes) {
  if (bytes <= kKeptBlockBytes) {
    if (void* block = kept_blocks.take(bytes)) return block;
    return ::operator new(bytes);
  }
  if (bytes < kHugePageAdviceMinBytes) return ::operator new(bytes);
  void* block = ::operator new(bytes, std::align_val_t(kHugePageBytes));
  advise_huge_pages(block, bytes);
  return block;
}

void give_back_block(void* block, std::size_t bytes) {
  if (bytes <= kKeptBlockBytes) {
    if (!kept_blocks.keep(block, bytes)) ::operator delete(block, bytes);
  } else if (bytes < kHugePageAdviceMinBytes) {
    ::operator delete(block, bytes);
  } else {
    ::operator delete(block, bytes, std::align_val_t(kHugePageBytes));
  }
}

// Unsigned addition wraps, so a sum below one operand means overflow: UINT64_MAX + 1 gives 0 and
// is held at UINT64_MAX. Without this, nested aliases could wrap the count back under the budget.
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
  // A mark at 0/0 counts as not set; the offset is tried instead, and if that is 0 too the message
  // names no position.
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
    const std::size_t length = event.data.scalar.length;
    YamlNode& node = start_node(YamlNode::Kind::Scalar, event.start_mark, event.data.scalar.tag, length);
    if (length != 0) {
      // The text lies right behind its node, taken in the same allocation.
      char* text = reinterpret_cast<char*>(&node + 1);
      std::memcpy(text, event.data.scalar.value, length);
      node.text = {text, length};
    }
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
    node.height = 1;
    node.deepest_line = node.line;
    node.deepest_column = node.column;
    const std::string_view anchor_text =
        anchor != nullptr ? copy_text(reinterpret_cast<const char*>(anchor)) : std::string_view();
    open_.push_back({&node, anchor_text, pending_.size()});
  }

  void close() {
    const OpenNode top = open_.back();
    open_.pop_back();
    YamlNode& node = *top.node;
    const std::size_t count = pending_.size() - top.first_pending;
    auto* list = static_cast<const YamlNode**>(
        arena_.allocate(std::max<std::size_t>(count, 1) * sizeof(YamlNode*), alignof(YamlNode*)));
    std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(top.first_pending), pending_.end(), list);
    pending_.resize(top.first_pending);
    node.item_list = list;
    node.item_count = static_cast<std::uint32_t>(count);
    if (!top.anchor.empty()) anchors_[std::string(top.anchor)] = &node;
    attach(node);
  }

  void alias(const yaml_event_t& event) {
    const auto found = anchors_.find(reinterpret_cast<const char*>(event.data.alias.anchor));
    if (found == anchors_.end()) {
      throw ReadError(read_messages::unknown_anchor() + " at " + mark_text(event.start_mark));
    }
    // The target's whole expanded count goes to the parent: a list of 3 scalars counts 4, and each
    // alias to it adds 4 more, while node_count stays the same.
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
    std::string_view anchor;
    std::size_t first_pending;  // where this node's items begin in pending_
  };

  std::string_view copy_text(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length == 0) return {};
    char* copy = static_cast<char*>(arena_.allocate(length, 1));
    std::memcpy(copy, text, length);
    return {copy, length};
  }

  // A node with room for `text_bytes` behind it.
  YamlNode& start_node(YamlNode::Kind kind, const yaml_mark_t& mark, const yaml_char_t* tag,
                       std::size_t text_bytes = 0) {
    auto* node = new (arena_.allocate(sizeof(YamlNode) + text_bytes, alignof(YamlNode))) YamlNode;
    ++document_.node_count;
    node->kind = kind;
    node->line = static_cast<std::uint32_t>(mark.line + 1);
    node->column = static_cast<std::uint32_t>(mark.column + 1);
    if (tag != nullptr) node->tag = copy_text(reinterpret_cast<const char*>(tag));
    return *node;
  }

  void finish_node(YamlNode& node, const yaml_char_t* anchor) {
    // A repeated anchor name takes over for later aliases; earlier ones keep the node they already
    // point at.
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
    if (node.height + 1 > parent.height) {
      parent.height = node.height + 1;
      parent.deepest_line = node.deepest_line;
      parent.deepest_column = node.deepest_column;
    }
    parent.expanded = saturating_add(parent.expanded, node.expanded);
    parent.expanded_bytes = saturating_add(parent.expanded_bytes, node.expanded_bytes);
  }

  YamlDocument& document_;
  YamlArena& arena_;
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
  yaml_event_t event;  // filled by libyaml before it is read
  bool live = false;
  ~Event() {
    if (live) yaml_event_delete(&event);
  }
};

}  // namespace

struct YamlArena::BlockHeader {
  BlockHeader* previous;
  std::size_t bytes;
};

void* YamlArena::allocate_in_new_block(std::size_t bytes, std::size_t alignment) {
  const std::size_t bytes_with_header = sizeof(BlockHeader) + alignment + bytes;
  const std::size_t block_bytes = block_size_for(std::max(next_block_bytes_, bytes_with_header));
  next_block_bytes_ = block_bytes * kArenaBlockGrowth;
  last_block_ = new (take_block(block_bytes)) BlockHeader{last_block_, block_bytes};
  next_ = reinterpret_cast<std::uintptr_t>(last_block_ + 1);
  end_ = reinterpret_cast<std::uintptr_t>(last_block_) + block_bytes;
  return allocate(bytes, alignment);
}

YamlArena::~YamlArena() {
  while (last_block_ != nullptr) {
    BlockHeader* const block = last_block_;
    last_block_ = block->previous;
    give_back_block(block, block->bytes);
  }
}

YamlDocument parse_yaml_document(std::string_view text) {
  check_yaml_nesting(text, codec_read::kMaxNestingDepth);
  std::unique_ptr<yaml_parser_t, ParserDeleter> parser(new yaml_parser_t);
  yaml_parser_initialize(parser.get());
  yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());

  YamlDocument document;
  document.arena = std::make_unique<YamlArena>(kArenaFirstBlock + text.size() * 2);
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
