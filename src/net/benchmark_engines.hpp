#pragma once

#include <cstddef>
#include <vector>

namespace korvesta::net {

class HttpEngine;

// Engine threads the benchmark sends on; one curl thread alone cannot keep 64 connections busy.
inline constexpr std::size_t kBenchmarkEngineThreads = 4;

// The first `count` (at most kBenchmarkEngineThreads) of the benchmark's own engines, each
// with a context, thread and connection pool of its own, apart from the shared engine so a
// load run never queues ordinary requests behind its transfers. Built on first use and kept
// for the life of the process. Throws KorvestaError (HTTP_ERROR "failed to create HTTP
// client: …"); an engine that failed to build is tried again by the next call.
std::vector<HttpEngine*> benchmark_engines(std::size_t count);

}  // namespace korvesta::net
