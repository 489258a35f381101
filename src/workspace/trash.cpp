/*
 * Hands a path to GIO's trash and turns a failure into an exception.
 */
#include "workspace/trash.hpp"

#include <memory>
#include <string>

#include <gio/gio.h>

#include "error/korvesta_error.hpp"

namespace korvesta::workspace {

void move_to_trash(const std::filesystem::path& path) {
  // The smart pointer releases the GFile on the throwing path too.
  const std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()),
                                                               g_object_unref);
  GError* error = nullptr;
  if (g_file_trash(file.get(), nullptr, &error)) return;
  // The message is copied because g_clear_error frees it.
  std::string reason = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  throw KorvestaError::workspace("trash delete failed: " + reason);
}

}  // namespace korvesta::workspace
