#pragma once

#include <exception>
#include <string>

namespace korvesta {

// A record reader's failure. message() is the reader's text with nothing in front
// (for YAML it carries the path and the place of the fault).
class ReadError : public std::exception {
 public:
  explicit ReadError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace korvesta
