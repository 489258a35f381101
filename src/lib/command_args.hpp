#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch.hpp"
#include "models/codec.hpp"

namespace korvesta::ipc {

// A call refused before its body runs; the shell's plain-text rejection.
class ArgumentRejected : public std::exception {
 public:
  explicit ArgumentRejected(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// Reads arguments of one invocation in the order the caller asks for them; the first
// failure throws ArgumentRejected with the shell's text.
class ArgumentReader {
 public:
  ArgumentReader(CommandContext& context, const Invocation& invocation)
      : context_(context), invocation_(invocation) {}

  AppState& state() const;
  // The application handle, for commands that emit global events; cannot fail.
  const EventEmitter& app() const { return context_.app; }
  // The runtime the command's task runs on.
  Runtime& runtime() const { return *context_.runtime; }

  template <class T>
  T required(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) {
      throw ArgumentRejected(invalid_args_text(
          key, invocation_.command,
          "command " + invocation_.command + " missing required key " + std::string(key)));
    }
    return decode<T>(key, *value);
  }

  // A missing key and null both mean absent.
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return decode<T>(key, *value);
  }

  ChannelSender channel(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;

  template <class T>
  T decode(std::string_view key, const nlohmann::json& value) const {
    try {
      return read_json<T>(value);
    } catch (const ReadError& error) {
      throw ArgumentRejected(invalid_args_text(key, invocation_.command, error.message()));
    }
  }

  CommandContext& context_;
  const Invocation& invocation_;
};

}  // namespace korvesta::ipc
