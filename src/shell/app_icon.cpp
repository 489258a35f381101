#include "shell/app_icon.hpp"

#include <cstdint>
#include <cstdlib>

namespace korvesta::shell {
namespace {

constexpr int kIconSize = 32;
constexpr int kCornerRadius = 7;

// A rounded tile in the brand blue with a white "K".
bool in_tile(int x, int y) {
  const int cx = x < kCornerRadius ? kCornerRadius
                                   : (x >= kIconSize - kCornerRadius ? kIconSize - kCornerRadius - 1 : x);
  const int cy = y < kCornerRadius ? kCornerRadius
                                   : (y >= kIconSize - kCornerRadius ? kIconSize - kCornerRadius - 1 : y);
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= kCornerRadius * kCornerRadius;
}

bool in_letter(int x, int y) {
  if (y < 8 || y > 23) return false;
  if (x >= 9 && x <= 12) return true;
  const int arm = std::abs(y - 16);
  return x >= 12 + arm - 1 && x <= 12 + arm + 2;
}

void destroy_pixels(guchar* pixels, gpointer) {
  g_free(pixels);
}

}  // namespace

GdkPixbuf* new_window_icon() {
  auto* pixels = static_cast<guchar*>(g_malloc(kIconSize * kIconSize * 4));
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      guchar* p = pixels + (y * kIconSize + x) * 4;
      const bool tile = in_tile(x, y);
      const bool letter = tile && in_letter(x, y);
      p[0] = letter ? 255 : 37;
      p[1] = letter ? 255 : 99;
      p[2] = letter ? 255 : 235;
      p[3] = tile ? 255 : 0;
    }
  }
  return gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize, kIconSize * 4,
                                  destroy_pixels, nullptr);
}

}  // namespace korvesta::shell
