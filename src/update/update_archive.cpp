#include "update/update_archive.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "update/update_error.hpp"

namespace korvesta::update {
namespace {

constexpr std::size_t kBlock = 512;
// Upper bound of the whole unpacked archive, headers and other members included.
constexpr std::size_t kMaxUnpackedBytes = kMaxProgramBytes + (16u << 20);
// Bytes inflated at a time; nothing larger than this is held while unpacking.
constexpr std::size_t kInflateChunk = 256u << 10;

const char* const kTooLarge = "the update archive unpacks to more than the size allowed";

// Inflates the gzip stream, handing each piece on; stops at once when the bound is passed.
void gunzip(std::string_view compressed, const std::function<void(std::string_view)>& on_bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw UpdateError("cannot unpack the update archive");
  struct End {
    z_stream& stream;
    ~End() { inflateEnd(&stream); }
  } end{stream};
  std::vector<char> out(kInflateChunk);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::size_t total = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END)
      throw UpdateError("the update archive is not a valid gzip file");
    const std::size_t produced = out.size() - stream.avail_out;
    total += produced;
    if (total > kMaxUnpackedBytes) throw UpdateError(kTooLarge);
    on_bytes(std::string_view(out.data(), produced));
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
      throw UpdateError("the update archive is cut short");
  }
}

// Size fields are octal text, or base-256 when the top bit of the first byte is set.
std::uint64_t header_size(std::string_view field) {
  std::uint64_t value = 0;
  if (!field.empty() && (static_cast<unsigned char>(field[0]) & 0x80) != 0) {
    for (std::size_t i = 1; i < field.size(); ++i) {
      if (value >> 56 != 0) throw UpdateError("the update archive has a member of impossible size");
      value = value << 8 | static_cast<unsigned char>(field[i]);
    }
    return value;
  }
  for (char c : field) {
    if (c == '\0' || c == ' ') {
      if (value != 0) break;
      continue;
    }
    if (c < '0' || c > '7' || value >> 60 != 0) throw UpdateError("the update archive has a damaged header");
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::string_view c_field(std::string_view field) {
  return field.substr(0, field.find('\0'));
}

std::string member_name(std::string_view header) {
  std::string name(c_field(header.substr(0, 100)));
  if (header.substr(257, 5) == "ustar") {
    const auto prefix = c_field(header.substr(345, 155));
    if (!prefix.empty()) name = std::string(prefix) + "/" + name;
  }
  if (name.starts_with("./")) name.erase(0, 2);
  return name;
}

// Walks the tar stream as it arrives: headers are read whole, member data passes through,
// and only the program's data reaches the sink.
class TarWalk {
 public:
  explicit TarWalk(const ProgramSink& sink) : sink_(sink) {}

  void feed(std::string_view bytes) {
    while (!bytes.empty() && !ended_) {
      if (data_left_ > 0) {
        const auto piece =
            bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(data_left_, bytes.size())));
        if (in_program_) sink_(piece);
        data_left_ -= piece.size();
        bytes.remove_prefix(piece.size());
      } else if (padding_left_ > 0) {
        const auto skipped = std::min(padding_left_, bytes.size());
        padding_left_ -= skipped;
        bytes.remove_prefix(skipped);
      } else {
        const auto taken = std::min(kBlock - header_.size(), bytes.size());
        header_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (header_.size() == kBlock) read_header();
      }
    }
  }

  void finish() const {
    if (data_left_ > 0) throw UpdateError("the update archive is cut short");
    if (!program_found_)
      throw UpdateError("the update archive holds no program named \"" + std::string(kProgramMember) + "\"");
  }

 private:
  void read_header() {
    const std::string header = std::move(header_);
    header_.clear();
    offset_ += kBlock;
    if (header.find_first_not_of('\0') == std::string::npos) {  // end-of-archive blocks
      ended_ = true;
      return;
    }
    const std::uint64_t size = header_size(std::string_view(header).substr(124, 12));
    const char type = header[156];
    in_program_ = false;
    if (member_name(header) == kProgramMember) {
      // tar -x would leave the last of them; which one is meant is not ours to guess.
      if (program_named_)
        throw UpdateError("the update archive holds more than one \"" + std::string(kProgramMember) + "\"");
      program_named_ = true;
      if (type == '0' || type == '\0') {
        if (size > kMaxProgramBytes) throw UpdateError("the program in the update archive is too large");
        if (size == 0) throw UpdateError("the program in the update archive is empty");
        in_program_ = program_found_ = true;
      }
    }
    // Refused on the header's word, before any of the member is inflated.
    if (size > kMaxUnpackedBytes || offset_ + size > kMaxUnpackedBytes) throw UpdateError(kTooLarge);
    data_left_ = size;
    padding_left_ = static_cast<std::size_t>((kBlock - size % kBlock) % kBlock);
    offset_ += size + padding_left_;
  }

  const ProgramSink& sink_;
  std::string header_;
  std::uint64_t offset_ = 0;  // bytes of the tar stream accounted for so far
  std::uint64_t data_left_ = 0;
  std::size_t padding_left_ = 0;
  bool in_program_ = false;
  bool program_named_ = false;  // a member of the program's name, of whatever type
  bool program_found_ = false;  // a regular file of the program's name
  bool ended_ = false;
};

}  // namespace

void extract_program(std::string_view archive, const ProgramSink& sink) {
  TarWalk walk(sink);
  gunzip(archive, [&](std::string_view bytes) { walk.feed(bytes); });
  walk.finish();
}

std::string extract_program(std::string_view archive) {
  std::string program;
  extract_program(archive, [&](std::string_view bytes) { program.append(bytes); });
  return program;
}

}  // namespace korvesta::update
