/*
 * Pins the strings that KorvestaError produces: the code, the prefixed message and the serialized
 * JSON. One table builds an error per kind with the constructor, and the other tests start from
 * the named factories and compare the finished text.
 */
#include "error/korvesta_error.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace korvesta {
namespace {

struct KindCase {
  ErrorKind kind;
  const char* code;
  const char* prefix;
};

TEST(KorvestaError, CodesAndPrefixesOfAllNineKinds) {
  const KindCase cases[] = {
      {ErrorKind::Io, "IO_ERROR", "I/O error: "},
      {ErrorKind::Json, "JSON_ERROR", "Serialization error: "},
      {ErrorKind::Yaml, "YAML_ERROR", "YAML error: "},
      {ErrorKind::Http, "HTTP_ERROR", "HTTP error: "},
      {ErrorKind::InvalidUrl, "INVALID_URL", "Invalid URL: "},
      {ErrorKind::InvalidInput, "INVALID_INPUT", "Invalid input: "},
      {ErrorKind::Workspace, "WORKSPACE_ERROR", "Workspace error: "},
      {ErrorKind::Stream, "STREAM_ERROR", "Stream error: "},
      {ErrorKind::Server, "SERVER_ERROR", "Server error: "},
  };
  for (const auto& c : cases) {
    KorvestaError error(c.kind, "");
    EXPECT_EQ(error.code(), c.code);
    // An empty text leaves the bare prefix, trailing blank included.
    EXPECT_EQ(error.message(), c.prefix);
  }
}

TEST(KorvestaError, SerializesCodeThenMessage) {
  EXPECT_EQ(KorvestaError::stream("WebSocket session not found").serialize(),
            R"({"code":"STREAM_ERROR","message":"Stream error: WebSocket session not found"})");
}

TEST(KorvestaError, SerializeNeverFailsOnInvalidUtf8) {
  // Byte 0xFF cannot occur in UTF-8, so the serialized text must carry U+FFFD, the bytes EF BF BD,
  // in its place. The blank after the escape matters too: a hex digit there would be read as part
  // of it.
  const auto text = KorvestaError::invalid_input("bad \xff byte").serialize();
  EXPECT_NE(text.find("bad \xEF\xBF\xBD byte"), std::string::npos);
}

TEST(KorvestaError, IoTextCarriesOsErrorNumber) {
  // ENOENT is 2, hence the number in brackets; io_message has no error number to append.
  EXPECT_EQ(KorvestaError::io_errno(ENOENT).message(), "I/O error: No such file or directory (os error 2)");
  EXPECT_EQ(KorvestaError::io_message("stream did not contain valid UTF-8").message(),
            "I/O error: stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace korvesta
