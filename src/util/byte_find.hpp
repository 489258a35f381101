#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvesta {

// A few bytes to look for at once.
template <std::size_t N>
struct ByteSet {
  std::array<char, N> bytes;

  template <typename... Bytes>
  constexpr explicit ByteSet(Bytes... each) : bytes{each...} {}

  constexpr bool contains(char c) const {
    for (const char b : bytes) {
      if (b == c) return true;
    }
    return false;
  }
};

// Where the first byte of `set` lies in `text` from `from` on; text.size() when none does.
// Sixteen bytes at a time where the processor allows it: scanners skip long runs of bytes
// that mean nothing to them.
template <std::size_t N>
std::size_t find_first_of(std::string_view text, std::size_t from, const ByteSet<N>& set) {
  const std::size_t size = text.size();
#if defined(__SSE2__)
  __m128i wanted[N];
  for (std::size_t i = 0; i < N; ++i) wanted[i] = _mm_set1_epi8(set.bytes[i]);
  while (from + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    __m128i hits = _mm_cmpeq_epi8(block, wanted[0]);
    for (std::size_t i = 1; i < N; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[i]));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  for (; from < size; ++from) {
    if (set.contains(text[from])) return from;
  }
  return size;
}

}  // namespace korvesta
