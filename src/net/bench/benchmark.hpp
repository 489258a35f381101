#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// Most requests one benchmark run sends.
inline constexpr std::uint64_t kMaxBenchmarkRequests = 2000;
// Most requests of one run in flight at once.
inline constexpr std::uint64_t kMaxBenchmarkConcurrency = 64;
// Body bytes of one answer read (and dropped) before the rest is left unread.
inline constexpr std::uint64_t kBenchmarkBodyDrainLimit = 20 * 1024 * 1024;

// Run sizes as sent: 0 means 1, anything above the bound is the bound.
std::uint64_t clamp_benchmark_requests(std::uint64_t total_requests);
std::uint64_t clamp_benchmark_concurrency(std::uint64_t concurrency);

// The request template of one run, shared by all of its requests.
class PreparedTarget {
 public:
  // Prepared once, then only copied.
  struct Static {
    PreparedHttpRequest request;
  };
  // Interpolated and prepared again for every request, so dynamic variables are fresh each time.
  struct Dynamic {
    HttpRequestSpec request;
    std::vector<EnvVariable> variables;
  };

  // A request with a dynamic variable is validated once by building it, then kept as it is;
  // any other is interpolated and prepared. Throws the preparation's KorvestaError.
  static PreparedTarget from_config(const HttpRequestSpec& request,
                                    const std::vector<EnvVariable>& variables);

  // One request ready to send; only a Dynamic target can throw (KorvestaError).
  PreparedHttpRequest build() const;

  bool is_dynamic() const { return std::holds_alternative<Dynamic>(target_); }

 private:
  explicit PreparedTarget(std::variant<Static, Dynamic> target) : target_(std::move(target)) {}
  std::variant<Static, Dynamic> target_;
};

}  // namespace korvesta::net
