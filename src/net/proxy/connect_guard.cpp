#include "net/proxy/connect_guard.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace korvesta::net {
namespace {

// 127.0.0.1 itself, or 0.0.0.0, which the system also delivers to this machine.
bool reaches_loopback_listener(std::uint32_t address_host_order) {
  return address_host_order == INADDR_LOOPBACK || address_host_order == INADDR_ANY;
}

curl_socket_t open_unless_refused(void* self, curlsocktype, curl_sockaddr* target) {
  auto* guard = static_cast<ConnectGuard*>(self);
  if (reaches_own_listener(&target->addr, target->addrlen, guard->refused_port)) {
    guard->tripped = true;
    return CURL_SOCKET_BAD;
  }
  return socket(target->family, target->socktype | SOCK_CLOEXEC, target->protocol);
}

}  // namespace

bool reaches_own_listener(const sockaddr* address, std::size_t length, std::uint16_t port) {
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    return ntohs(in.sin_port) == port && reaches_loopback_listener(ntohl(in.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, address, sizeof in6);
    if (ntohs(in6.sin6_port) != port || !IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) return false;
    std::uint32_t v4 = 0;
    std::memcpy(&v4, in6.sin6_addr.s6_addr + 12, sizeof v4);
    return reaches_loopback_listener(ntohl(v4));
  }
  return false;
}

void ConnectGuard::install(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_unless_refused);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
}

std::string ConnectGuard::failure_text() const {
  return "refused to connect to 127.0.0.1:" + std::to_string(refused_port) + ", the proxy's own address";
}

}  // namespace korvesta::net
