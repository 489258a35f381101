#pragma once

#include <cstddef>
#include <vector>

namespace korvesta::net {

class HttpEngine;

// Most engine threads the benchmark sends on; one curl thread alone cannot keep 64
// connections busy.
inline constexpr std::size_t kMaxBenchmarkEngineThreads = 8;

// Engine threads a run may use on this machine: half its cores, from 2 to the maximum.
std::size_t benchmark_engine_threads();

// The first `count` (at most benchmark_engine_threads()) of the benchmark's own engines,
// each with a context, thread and connection pool of its own, apart from the shared engine
// so a load run never queues ordinary requests behind its transfers. Built on first use and
// kept for the life of the process. Throws KorvestaError (HTTP_ERROR "failed to create HTTP
// client: …"); an engine that failed to build is tried again by the next call.
std::vector<HttpEngine*> benchmark_engines(std::size_t count);

}  // namespace korvesta::net
