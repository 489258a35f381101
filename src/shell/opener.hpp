#pragma once

#include <string>

namespace korvesta::shell {

// Asks the desktop to open the address (never through a shell); the error text, or empty.
std::string launch_default_for_uri(const std::string& uri);

// Shows the file selected in the file manager, or else opens its folder.
void reveal_in_folder(const std::string& path);

}  // namespace korvesta::shell
