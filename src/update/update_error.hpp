#pragma once

#include <stdexcept>
#include <string>

namespace korvesta::update {

// A failed check, download, verification or install; its text reaches the interface as is.
class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const std::string& text) : std::runtime_error("updater: " + text) {}
};

}  // namespace korvesta::update
