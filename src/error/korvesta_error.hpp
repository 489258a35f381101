#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace korvesta {

// Declaration order is the order of the wire codes; keep it.
enum class ErrorKind {
  Io,
  Json,
  Yaml,
  Http,
  InvalidUrl,
  InvalidInput,
  Workspace,
  Stream,
  Server,
};

std::string_view error_code(ErrorKind kind);
std::string_view error_prefix(ErrorKind kind);

// The one error type of the core. Thrown by fallible operations and caught at the
// command boundary, where it becomes the SerializedError the interface receives.
class KorvestaError : public std::exception {
 public:
  KorvestaError(ErrorKind kind, std::string text);

  // I/O error from an errno value: "<strerror> (os error N)".
  static KorvestaError io_errno(int errno_value);
  // I/O error that carries its own message (no OS error number).
  static KorvestaError io_message(std::string text);
  static KorvestaError json(std::string text) { return {ErrorKind::Json, std::move(text)}; }
  static KorvestaError yaml(std::string text) { return {ErrorKind::Yaml, std::move(text)}; }
  static KorvestaError http(std::string text) { return {ErrorKind::Http, std::move(text)}; }
  static KorvestaError invalid_url(std::string text) { return {ErrorKind::InvalidUrl, std::move(text)}; }
  static KorvestaError invalid_input(std::string text) { return {ErrorKind::InvalidInput, std::move(text)}; }
  static KorvestaError workspace(std::string text) { return {ErrorKind::Workspace, std::move(text)}; }
  static KorvestaError stream(std::string text) { return {ErrorKind::Stream, std::move(text)}; }
  static KorvestaError server(std::string text) { return {ErrorKind::Server, std::move(text)}; }

  ErrorKind kind() const { return kind_; }
  std::string_view code() const { return error_code(kind_); }
  // The payload's text, without the kind's prefix.
  const std::string& text() const { return text_; }
  // Prefix followed by the payload's text.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // The SerializedError object: {"code":…,"message":…}, in that order.
  std::string serialize() const;

 private:
  ErrorKind kind_;
  std::string text_;
  std::string message_;
};

// Text of an OS error number the way I/O errors print it: "No such file or directory (os error 2)".
std::string os_error_text(int errno_value);

}  // namespace korvesta
