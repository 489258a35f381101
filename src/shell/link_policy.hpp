#pragma once

#include <string_view>

namespace korvesta::shell {

// Whether the address belongs to the app's own page (korvesta://localhost/…).
bool is_app_uri(std::string_view uri);

// Whether the system may be asked to open the address: http, https, mailto and tel only.
bool is_openable_uri(std::string_view uri);

// A link activation as the web view reports it.
struct LinkClick {
  std::string_view uri;
  bool wants_new_window;  // target (or base target) "_blank"
  bool ctrl_or_shift;
  bool alt_or_super;  // Alt, or the Super key that stands for Command
  unsigned button;    // 1 is the main button
};

// A link goes to the system browser when it asks for a new window (target "_blank", or Ctrl or
// Shift held) with the main button, without Alt/Super, and its scheme may be opened.
bool opens_externally(const LinkClick& click);

}  // namespace korvesta::shell
