#pragma once
// The peer of the HTTP benchmarks: a keep-alive server on 127.0.0.1 that answers every
// request with one small JSON body, and a minimal blocking libcurl loop with the settings
// the engine uses on the wire.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

// Requests per measured run, sent in interleaved rounds so that a change in the
// machine's load falls on every side alike.
constexpr int kRequests = 1000;
constexpr int kRounds = 10;
// Requests before measuring, so every side starts with a warm connection.
constexpr int kWarmUp = 50;

// Runs the coroutine `task` on `context` until it is done; the milliseconds it took.
template <class Task>
double time_on_context(boost::asio::io_context& context, Task task) {
  context.restart();  // a context that ran out of work stops until restarted
  const auto started = std::chrono::steady_clock::now();
  auto done = boost::asio::co_spawn(context, std::move(task), boost::asio::use_future);
  // The engine's waits keep the context busy, so it runs until the task is done.
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) context.run_one();
  done.get();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Warms every side up with kWarmUp requests, then runs the sides in turns, kRounds rounds of
// kRequests / kRounds requests each. Each side takes a request count and returns its
// milliseconds; the totals come back in the order the sides were given.
template <class... Sides>
std::array<double, sizeof...(Sides)> interleaved_totals(Sides&&... sides) {
  (sides(kWarmUp), ...);
  std::array<double, sizeof...(Sides)> totals{};
  for (int round = 0; round < kRounds; ++round) {
    std::size_t side = 0;
    ((totals[side++] += sides(kRequests / kRounds)), ...);
  }
  return totals;
}

// One figure line: the side's name padded to `width`, its total and its time per `unit`.
inline void print_total(int width, const char* name, double ms, const char* unit = "request") {
  std::printf("  %-*s %8.1f ms  (%6.1f us/%s)\n", width, name, ms, ms * 1000 / kRequests, unit);
}

inline const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
    "27\r\n\r\n{\"ok\":true,\"items\":[1,2,3]}";

// Answers every request on every connection with the same small JSON body.
class KeepAliveServer {
 public:
  KeepAliveServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
      while (true) {
        int connection = ::accept(fd_, nullptr, nullptr);
        if (connection < 0) return;
        workers_.emplace_back([connection] { serve(connection); });
      }
    });
  }
  ~KeepAliveServer() {
    ::shutdown(fd_, SHUT_RDWR);
    acceptor_.join();
    ::close(fd_);
    for (auto& worker : workers_) worker.detach();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/items"; }

 private:
  static void serve(int fd) {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::string buffer;
    char chunk[8192];
    while (true) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = buffer.find("\r\n\r\n")) != std::string::npos) {
        buffer.erase(0, end + 4);
        if (::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL) < 0) break;
      }
    }
    ::close(fd);
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

inline std::size_t collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

inline double curl_loop_run(CURL* easy, const std::string& url, int count) {
  curl_slist* headers = curl_slist_append(nullptr, "x-run: curl");
  headers = curl_slist_append(headers, "Expect:");
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate, br");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Korvesta/0.2.1");
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    body.clear();
    curl_easy_perform(easy);
  }
  double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  curl_slist_free_all(headers);
  return elapsed;
}

}  // namespace bench
