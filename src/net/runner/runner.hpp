#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/collection.hpp"
#include "models/environment.hpp"
#include "models/request.hpp"
#include "models/response.hpp"
#include "models/run.hpp"

// The collection run's step loop and its helpers; CollectionRunner::run drives it.
namespace korvesta::net {

// The longest pause between two steps, whatever a run asks for.
inline constexpr std::uint64_t kMaxRunDelayMs = 30000;
// Characters of a response body a step result keeps (then "...").
inline constexpr std::size_t kResponsePreviewChars = 600;

// The global event that carries each step's progress to the interface.
inline constexpr std::string_view kRunnerProgressEvent = "korvesta://runner-progress";

// Hears of each executed step once, before its result is appended.
using ProgressSink = std::function<void(const CollectionRunProgress&)>;
// Sends one step's request with the run's variables, as execute_request does.
using StepExecutor = std::function<boost::asio::awaitable<HttpResponseData>(const HttpRequestSpec&,
                                                                            const std::vector<EnvVariable>&)>;
// Waits between two steps.
using StepSleep = std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)>;

// How a run sends and waits; empty members mean execute_request and a steady timer on the
// run's executor that a cancel of the run cuts short. Tests put their own in.
struct RunHooks {
  StepExecutor execute;
  StepSleep sleep;
};

// The first collection whose id or file name equals the key exactly.
std::optional<CollectionFile> find_collection(std::vector<CollectionFile> collections, std::string_view key);

// The text when it has at most `count` code points, else its first `count` followed by "...".
std::string truncate_chars(std::string_view text, std::size_t count);

// Stores an extracted value under the trimmed key: the first variable with that trimmed key
// gets the value and is enabled (a secret one stays secret), else a new variable is appended.
void upsert_env_var(std::vector<EnvVariable>& variables, std::string_view key, std::string value,
                    bool secret);

}  // namespace korvesta::net
