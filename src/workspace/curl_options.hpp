#pragma once

#include <string_view>

// The options of curl's command line, as the cURL import reads them.
namespace korvesta::workspace {

// What an option does to the imported request; Ignore still consumes a value when it takes one.
enum class CurlEffect { Method, Header, Data, User, Url, GetSwitch, Ignore };

struct CurlOption {
  std::string_view long_name;  // without the leading "--"
  char short_name;             // '\0' when there is none
  bool takes_value;
  CurlEffect effect;
};

// The option named `name` ("request", not "--request"), or nullptr for one curl does not have.
const CurlOption* find_long_curl_option(std::string_view name);

// The option of the short letter, or nullptr for a letter that is a switch of no interest.
const CurlOption* find_short_curl_option(char letter);

}  // namespace korvesta::workspace
