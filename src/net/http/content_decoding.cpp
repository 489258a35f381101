#include "net/http/content_decoding.hpp"

#include <brotli/decode.h>
#include <zlib.h>

#include <array>
#include <cctype>

namespace korvesta::net {
namespace {

// Decoded bytes handed out per piece.
constexpr std::size_t kDecodedPiece = 16 * 1024;
// Codings stacked on one body beyond which it is kept as received.
constexpr std::size_t kMaxStackedCodings = 5;

std::string unencoding_error(std::string_view reason) {
  return "Error while processing content unencoding: " + std::string(reason);
}

enum class Coding { Gzip, Deflate, Brotli };

class Stage {
 public:
  virtual ~Stage() = default;
  virtual std::optional<std::string> feed(std::string_view bytes, const DecodedSink& sink) = 0;
};

// gzip (a zlib header is accepted too) and deflate (zlib format, or raw deflate as some
// servers send it). Input after the end of the stream is ignored.
class ZlibStage final : public Stage {
 public:
  explicit ZlibStage(Coding coding) : gzip_(coding == Coding::Gzip) {
    ok_ = inflateInit2(&stream_, gzip_ ? MAX_WBITS + 32 : MAX_WBITS) == Z_OK;
  }
  ~ZlibStage() override {
    if (ok_) inflateEnd(&stream_);
  }

  std::optional<std::string> feed(std::string_view bytes, const DecodedSink& sink) override {
    if (!ok_) return unencoding_error("failed to initialise zlib");
    const bool at_start = stream_.total_in == 0 && stream_.total_out == 0;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    std::array<unsigned char, kDecodedPiece> out;
    while (!ended_ && (stream_.avail_in > 0 || pending_output_)) {
      stream_.next_out = out.data();
      stream_.avail_out = static_cast<uInt>(out.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = out.size() - stream_.avail_out;
      if (status == Z_DATA_ERROR && !gzip_ && !raw_ && at_start && stream_.total_out == 0) {
        raw_ = true;  // no zlib header: try the bytes as raw deflate
        if (inflateReset2(&stream_, -MAX_WBITS) != Z_OK) return unencoding_error("failed to reset zlib");
        return feed(bytes, sink);
      }
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return unencoding_error(stream_.msg != nullptr ? stream_.msg : "zlib error " + std::to_string(status));
      }
      ended_ = status == Z_STREAM_END;
      pending_output_ = stream_.avail_out == 0;  // more may be waiting inside zlib
      if (produced > 0 && !sink({reinterpret_cast<const char*>(out.data()), produced})) return std::nullopt;
      if (status == Z_BUF_ERROR) break;
    }
    return std::nullopt;
  }

 private:
  z_stream stream_{};
  bool gzip_;
  bool ok_ = false;
  bool raw_ = false;
  bool ended_ = false;
  bool pending_output_ = false;
};

class BrotliStage final : public Stage {
 public:
  BrotliStage() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
  ~BrotliStage() override {
    if (state_ != nullptr) BrotliDecoderDestroyInstance(state_);
  }

  std::optional<std::string> feed(std::string_view bytes, const DecodedSink& sink) override {
    if (state_ == nullptr) return unencoding_error("failed to initialise brotli");
    std::size_t available_in = bytes.size();
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::array<std::uint8_t, kDecodedPiece> out;
    while (!ended_) {
      std::size_t available_out = out.size();
      std::uint8_t* next_out = out.data();
      const BrotliDecoderResult result =
          BrotliDecoderDecompressStream(state_, &available_in, &next_in, &available_out, &next_out, nullptr);
      if (result == BROTLI_DECODER_RESULT_ERROR) {
        return unencoding_error(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_)));
      }
      ended_ = result == BROTLI_DECODER_RESULT_SUCCESS;
      const std::size_t produced = out.size() - available_out;
      if (produced > 0 && !sink({reinterpret_cast<const char*>(out.data()), produced})) return std::nullopt;
      if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) break;
    }
    return std::nullopt;
  }

 private:
  BrotliDecoderState* state_;
  bool ended_ = false;
};

// The stages in decoding order: the coding applied last comes off first.
class ChainDecoder final : public ContentDecoder {
 public:
  explicit ChainDecoder(const std::vector<Coding>& applied) {
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
      if (*it == Coding::Brotli) {
        stages_.push_back(std::make_unique<BrotliStage>());
      } else {
        stages_.push_back(std::make_unique<ZlibStage>(*it));
      }
    }
  }

  std::optional<std::string> feed(std::string_view bytes, const DecodedSink& sink) override {
    bool stopped = false;
    const DecodedSink last = [&](std::string_view decoded) {
      stopped = !sink(decoded);
      return !stopped;
    };
    return feed_stage(0, bytes, last, stopped);
  }

 private:
  std::optional<std::string> feed_stage(std::size_t index, std::string_view bytes, const DecodedSink& last,
                                        const bool& stopped) {
    if (index + 1 == stages_.size()) return stages_[index]->feed(bytes, last);
    std::optional<std::string> inner_error;
    auto error = stages_[index]->feed(bytes, [&](std::string_view piece) {
      inner_error = feed_stage(index + 1, piece, last, stopped);
      return !inner_error && !stopped;
    });
    return error ? error : inner_error;
  }

  std::vector<std::unique_ptr<Stage>> stages_;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<Coding> offered_coding(const std::string& name) {
  if (name == "gzip" || name == "x-gzip") return Coding::Gzip;
  if (name == "deflate") return Coding::Deflate;
  if (name == "br") return Coding::Brotli;
  return std::nullopt;
}

// The codings to undo, in the order they were applied; none when the body stays as received.
std::optional<std::vector<Coding>> codings_to_undo(const std::vector<HttpHeader>& response_headers) {
  std::vector<Coding> applied;
  for (const auto& header : response_headers) {
    if (lowered(header.name) != "content-encoding") continue;
    std::string_view rest = header.value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string name = lowered(trimmed(rest.substr(0, comma)));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (name.empty() || name == "identity") continue;
      const auto coding = offered_coding(name);
      if (!coding) return std::nullopt;  // not offered: the body stays as received
      applied.push_back(*coding);
    }
  }
  if (applied.empty() || applied.size() > kMaxStackedCodings) return std::nullopt;
  return applied;
}

}  // namespace

std::unique_ptr<ContentDecoder> decoder_for(const std::vector<HttpHeader>& response_headers) {
  const auto applied = codings_to_undo(response_headers);
  if (!applied) return nullptr;
  return std::make_unique<ChainDecoder>(*applied);
}

bool decodes_content(const std::vector<HttpHeader>& response_headers) {
  return codings_to_undo(response_headers).has_value();
}

}  // namespace korvesta::net
