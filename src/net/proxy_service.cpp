#include "net/proxy_service.hpp"

#include "models/settings.hpp"

namespace korvesta {

ProxyService::ProxyService()
    : entries_(std::make_shared<CapturedEntries>()),
      exclude_hosts_(std::make_shared<ExcludeHosts>(default_proxy_exclude_hosts())) {}

}  // namespace korvesta
