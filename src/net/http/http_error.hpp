#pragma once

#include <stdexcept>
#include <string>

#include "error/korvesta_error.hpp"

namespace korvesta::net {

// Where an exchange failed: before the final response head arrived, or while its body was read.
enum class HttpFailureStage { Sending, ReadingBody };

// A failed exchange with the transport's own description (curl's error buffer, else its
// code's text).
class HttpTransferError : public std::runtime_error {
 public:
  HttpTransferError(HttpFailureStage stage, const std::string& text)
      : std::runtime_error(text), stage_(stage) {}

  HttpFailureStage stage() const { return stage_; }
  std::string text() const { return what(); }

  // HTTP_ERROR with the transport's text, after "failed reading response body: " when the
  // head had already arrived.
  KorvestaError to_korvesta_error() const {
    if (stage_ == HttpFailureStage::ReadingBody)
      return KorvestaError::http("failed reading response body: " + text());
    return KorvestaError::http(text());
  }

 private:
  HttpFailureStage stage_;
};

}  // namespace korvesta::net
