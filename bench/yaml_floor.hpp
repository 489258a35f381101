#pragma once

// What the YAML benchmarks measure against: libyaml pulling every event of a text, the floor
// of any reader built on it, and the best time of a few rounds.
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace korvesta::bench {

inline std::size_t bare_event_parse(std::string_view text) {
  std::size_t events = 0;
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  for (bool done = false; !done;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      yaml_parser_delete(&parser);
      throw std::runtime_error("libyaml failed");
    }
    done = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    ++events;
  }
  yaml_parser_delete(&parser);
  return events;
}

template <typename Work>
double best_ms(int rounds, Work&& work) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Best times of two pieces of work run in alternating rounds, so that a change in the
// machine's load falls on both alike.
template <typename First, typename Second>
std::pair<double, double> best_ms_interleaved(int rounds, First&& first, Second&& second) {
  double best_first = 1e300;
  double best_second = 1e300;
  for (int round = 0; round < rounds; ++round) {
    best_first = std::min(best_first, best_ms(1, first));
    best_second = std::min(best_second, best_ms(1, second));
  }
  return {best_first, best_second};
}

// Median times of two pieces of work run in alternating rounds: what the YAML reading goals
// are judged by, since on a shared machine a single lucky round says little.
template <typename First, typename Second>
std::pair<double, double> median_ms_interleaved(int rounds, First&& first, Second&& second) {
  std::vector<double> firsts;
  std::vector<double> seconds;
  for (int round = 0; round < rounds; ++round) {
    firsts.push_back(best_ms(1, first));
    seconds.push_back(best_ms(1, second));
  }
  const auto median = [](std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  };
  return {median(firsts), median(seconds)};
}

}  // namespace korvesta::bench
