#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace korvesta::shell {

// The 32 × 32 window icon as RGBA (4,096 bytes): the interface's /app-icon.png scaled down, or
// a plain tile when the embedded interface has none. The caller owns the reference.
GdkPixbuf* new_window_icon();

}  // namespace korvesta::shell
