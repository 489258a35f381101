#pragma once

#include <string>
#include <string_view>

namespace korvesta::yaml_out {

// Appends a text as the value of a block mapping entry whose key stands at `indent`:
// " value\n" plain where YAML reads it back as the same text, else single- or
// double-quoted, or " |-\n" and the lines for multi-line text. Never fails; text that is
// not UTF-8 is written with U+FFFD.
void append_text_value(std::string& out, std::string_view text, int indent);

}  // namespace korvesta::yaml_out
