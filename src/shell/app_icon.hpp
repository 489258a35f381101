#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace korvesta::shell {

// The 32 × 32 window icon, drawn as RGBA (4,096 bytes). The caller owns the reference.
GdkPixbuf* new_window_icon();

}  // namespace korvesta::shell
