#include "net/http/curl_handles.hpp"

#include <mutex>

namespace korvesta::net {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace korvesta::net
