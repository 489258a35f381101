/*
 * Hands addresses and files to the desktop through GIO. Revealing a file asks the file manager
 * over the session bus and falls back to opening the parent folder when there is no bus or the
 * call fails.
 */
#include "shell/opener.hpp"

#include <filesystem>

#include <gio/gio.h>

namespace korvesta::shell {
namespace {

void open_parent_folder(const std::string& path) {
  GFile* folder = g_file_new_for_path(std::filesystem::path(path).parent_path().c_str());
  char* uri = g_file_get_uri(folder);
  launch_default_for_uri(uri);
  g_free(uri);
  g_object_unref(folder);
}

// Keeps a copy of the path alive until the D-Bus answer arrives, after reveal_in_folder has
// returned; on_show_items deletes it.
struct RevealRequest {
  std::string path;
};

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<RevealRequest*>(data);
  GError* error = nullptr;
  // Exactly one of `reply` and `error` is set, so each branch frees its own.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
  } else {
    g_error_free(error);
    open_parent_folder(request->path);
  }
  delete request;
}

}  // namespace

std::string launch_default_for_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  // Copies the message before the error that owns it is freed.
  std::string text = error != nullptr ? error->message : "cannot open " + uri;
  if (error != nullptr) g_error_free(error);
  return text;
}

void reveal_in_folder(const std::string& path) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    open_parent_folder(path);
    return;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  // Returns at once. The pending call holds its own reference to the bus, and g_variant_new
  // consumes the builder, so the cleanup below does not disturb the request.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_show_items,
                         new RevealRequest{path});
  g_free(uri);
  g_object_unref(file);
  g_object_unref(bus);
}

}  // namespace korvesta::shell
