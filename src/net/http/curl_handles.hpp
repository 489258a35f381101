#pragma once

#include <memory>

#include <curl/curl.h>

namespace korvesta::net {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// curl's process-wide set-up, done once before the first handle.
void ensure_curl_initialised();

}  // namespace korvesta::net
