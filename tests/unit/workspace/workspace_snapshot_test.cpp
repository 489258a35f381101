/*
 * Pins the exact JSON text that write_json gives for a WorkspaceSnapshot, with its key names and
 * their order.
 */
#include <gtest/gtest.h>

#include "commands/workspace.hpp"
#include "models/codec.hpp"

namespace korvesta {
namespace {

TEST(WorkspaceSnapshot, WritesItsThreeKeysInOrder) {
  WorkspaceSnapshot snapshot;
  // The three bytes are U+FFFD in UTF-8 and must come out raw, not as an escape.
  snapshot.workspace_path = "/ws/\xef\xbf\xbd";
  snapshot.collections = {CollectionFile{"c", "C", "c.yaml", "", {}}};
  snapshot.environments = EnvironmentsFile{"dev", {}};
  EXPECT_EQ(
      write_json(snapshot),
      "{\"workspacePath\":\"/ws/\xef\xbf\xbd\",\"collections\":[{\"id\":\"c\",\"name\":\"C\",\"fileName\":"
      "\"c.yaml\",\"description\":\"\",\"requests\":[]}],\"environments\":{\"activeId\":\"dev\",\"profiles\":"
      "[]}}");
}

}  // namespace
}  // namespace korvesta
