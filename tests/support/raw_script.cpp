#include "support/raw_script.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace korvesta::test {

std::vector<ScriptStep> in_pieces(const std::string& bytes, std::size_t piece, std::chrono::milliseconds pause) {
  std::vector<ScriptStep> steps;
  for (std::size_t at = 0; at < bytes.size(); at += piece) steps.push_back({bytes.substr(at, piece), pause});
  return steps;
}

int listen_on_loopback(int backlog, std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

ScriptResult run_script(std::uint16_t port, const std::vector<ScriptStep>& steps, std::chrono::milliseconds patience) {
  ScriptResult result;
  const auto started = std::chrono::steady_clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return result;
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    result.end = ScriptEnd::Reset;
    return result;
  }
  for (const ScriptStep& step : steps) {
    if (step.pause.count() > 0) std::this_thread::sleep_for(step.pause);
    if (step.half_close) {
      ::shutdown(fd, SHUT_WR);
      continue;
    }
    std::string_view left = step.send;
    while (!left.empty()) {
      const auto sent = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  const auto deadline = started + patience;
  char buffer[16384];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.end = ScriptEnd::TimedOut;
      break;
    }
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready <= 0) continue;
    const auto got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.end = ScriptEnd::Reset;
      break;
    }
    if (got == 0) {
      result.end = ScriptEnd::Closed;
      break;
    }
    result.received.append(buffer, static_cast<std::size_t>(got));
  }
  result.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ::close(fd);
  return result;
}

}  // namespace korvesta::test
