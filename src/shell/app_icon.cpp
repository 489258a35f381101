/*
 * Decodes the embedded PNG, gives it an alpha channel and scales it to a fixed square; a plain
 * filled tile stands in when loading, decoding or scaling yields nothing.
 */
#include "shell/app_icon.hpp"

#include "shell/embedded_assets.hpp"

namespace korvesta::shell {
namespace {

constexpr int kIconSize = 32;
// Brand blue of the plain tile.
constexpr guint32 kTileColour = 0x2563EBFF;

GdkPixbuf* decode_png(const std::string& data) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data.data()),
                                               data.size(), nullptr) == TRUE;
  // Closed even after a failed write, because a loader must be closed before its last reference
  // goes. Closing also reports an image that ends too early.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) == TRUE;
  GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf, so a reference is taken before the loader is released.
  if (image != nullptr) g_object_ref(image);
  g_object_unref(loader);
  return image;
}

}  // namespace

GdkPixbuf* new_window_icon() {
  if (const auto png = load_asset("/app-icon.png")) {
    if (GdkPixbuf* image = decode_png(png->body)) {
      // Ensures four channels, which automation's icon_bytes requires.
      GdkPixbuf* rgba = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
      g_object_unref(image);
      GdkPixbuf* icon = gdk_pixbuf_scale_simple(rgba, kIconSize, kIconSize, GDK_INTERP_HYPER);
      g_object_unref(rgba);
      if (icon != nullptr) return icon;
    }
  }
  GdkPixbuf* tile = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize);
  gdk_pixbuf_fill(tile, kTileColour);
  return tile;
}

}  // namespace korvesta::shell
