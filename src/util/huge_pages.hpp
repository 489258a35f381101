#pragma once

#include <cstddef>
#include <string>

namespace korvesta {

// Buffers smaller than this keep ordinary pages: the advice only pays off where first-touch
// faults of many small pages add up (a 20 MiB body costs more in faults than in parsing).
inline constexpr std::size_t kHugePageAdviceMinBytes = 4 * 1024 * 1024;

// Asks the kernel to back the whole pages inside [data, data + bytes) with transparent huge
// pages when the system allows it on request. The range must lie inside one live allocation;
// smaller ranges and refusals change nothing.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

// The same for a text's reserved room.
inline void advise_huge_pages(const std::string& text) noexcept {
  advise_huge_pages(text.data(), text.capacity());
}

}  // namespace korvesta
