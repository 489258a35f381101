/*
 * Tests the YAML files of a workspace folder: a collections folder with one file per collection,
 * and environments.yaml beside it. Cases lay out files by hand or through the save functions, then
 * check what listing and loading return, what is left on disk and the text of a refusal. Listing
 * creates nothing, while ensure_workspace_dir and load_environments seed what is missing.
 */
#include "workspace/yaml_store.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "support/temp_folder.hpp"
#include "workspace/starter_content.hpp"

namespace korvesta::yaml_store {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::trash_home;
using testing::failure_of;
using testing::write_file;

// Version 4 form in lower case: the third group starts with 4, the fourth with 8, 9, a or b. It
// needs no anchors because regex_match has to fit the whole text.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

CollectionFile named(std::string name, std::string file_name = "") {
  CollectionFile collection;
  // Has to come before the move on the next line, after which name has no dependable value.
  collection.id = "id-" + name;
  collection.name = std::move(name);
  collection.file_name = std::move(file_name);
  return collection;
}

// The least content these tests list without an error; fileName and requests may be absent.
std::string collection_yaml(const std::string& id, const std::string& name) {
  return "id: " + id + "\nname: " + name + "\n";
}

std::vector<std::string> names_of(const std::vector<CollectionFile>& collections) {
  std::vector<std::string> names;
  for (const auto& c : collections) names.push_back(c.name + "@" + c.file_name);
  return names;
}

TEST(EnsureWorkspaceDir, SeedsAnEmptyFolder) {
  TempFolder temp;
  const fs::path root = temp.path() / "new" / "workspace";
  ensure_workspace_dir(root);
  EXPECT_TRUE(fs::is_regular_file(root / "collections" / "starter-api.yaml"));
  EXPECT_EQ(load_environments(root), workspace::default_environments());
  const auto listed = list_collections(root);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], workspace::default_collection());
  // Nothing else is created in the workspace folder.
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(root)) entries.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"collections", "environments.yaml"}));
}

TEST(EnsureWorkspaceDir, AddsTheStarterOnlyWhenNoCollectionFileIsLeft) {
  TempFolder temp;
  const fs::path root = temp.path();
  // Neither entry counts as a collection file: one has another suffix, the other is a folder in
  // spite of its .yaml name.
  write_file(root / "collections" / "notes.txt", "notes");
  write_file(root / "collections" / "folder.yaml" / "inner.yaml", collection_yaml("x", "x"));
  ensure_workspace_dir(root);
  EXPECT_TRUE(fs::exists(root / "collections" / "starter-api.yaml"));

  fs::remove(root / "collections" / "starter-api.yaml");
  // Content that is no collection still holds back the starter, so the directory entry decides.
  // The suffix is matched in upper case too.
  write_file(root / "collections" / "mine.YML", "not even read");
  ensure_workspace_dir(root);
  EXPECT_FALSE(fs::exists(root / "collections" / "starter-api.yaml"));

  fs::remove(root / "collections" / "mine.YML");
  ensure_workspace_dir(root);
  EXPECT_TRUE(fs::exists(root / "collections" / "starter-api.yaml"));
}

TEST(EnsureWorkspaceDir, LeavesAnExistingEnvironmentsFileAlone) {
  TempFolder temp;
  // This is invalid YAML; the file's presence is enough, and its content is not judged here.
  write_file(temp.path() / "environments.yaml", "broken: [");
  ensure_workspace_dir(temp.path());
  EXPECT_EQ(read_file(temp.path() / "environments.yaml"), "broken: [");
}

TEST(EnsureWorkspaceDir, FolderThatCannotBeCreatedIsAnIoError) {
  TempFolder temp;
  // The workspace path is itself a regular file, so no folder can be made below it. Error 20 is
  // ENOTDIR on Linux.
  write_file(temp.path() / "file", "x");
  EXPECT_EQ(failure_of([&] { ensure_workspace_dir(temp.path() / "file"); }),
            "IO_ERROR Not a directory (os error 20)");
}

TEST(SaveCollection, CompletesIdAndFileName) {
  struct Case {
    std::string name;
    std::string id;
    std::string file_name;
    // Empty for the case whose file name is random and therefore checked by pattern.
    std::string stored_as;
    bool new_id;
  };
  // A name that already has the suffix, such as b.YML, is kept. Otherwise .yaml is appended, so
  // v1.2 becomes v1.2.yaml because ".2" is not a YAML suffix. A blank file name is built from the
  // collection's name, and a blank id gets a new UUID.
  const Case cases[] = {
      {"Payments API", "", "", "payments-api.yaml", true},
      {"Payments API", " \t", "  ", "payments-api.yaml", true},
      {"Whatever", "keep-me", "custom", "custom.yaml", false},
      {"Listed", "keep-me", "b.YML", "b.YML", false},
      {"Dotted", "keep-me", "v1.2", "v1.2.yaml", false},
      {"", "keep-me", "", "", false},  // an empty name gets a random stem
  };
  for (const auto& c : cases) {
    TempFolder temp;
    CollectionFile collection = named(c.name, c.file_name);
    // Replaces the id that named() filled in, so that a blank id reaches the save.
    collection.id = c.id;
    const CollectionFile stored = save_collection(temp.path(), collection);
    if (c.new_id) {
      EXPECT_TRUE(std::regex_match(stored.id, kUuid)) << stored.id;
    } else {
      EXPECT_EQ(stored.id, c.id);
    }
    if (c.stored_as.empty()) {
      EXPECT_TRUE(std::regex_match(stored.file_name, std::regex("collection-[0-9a-f]{8}\\.yaml")))
          << stored.file_name;
    } else {
      EXPECT_EQ(stored.file_name, c.stored_as);
    }
    // The listing must equal the returned value in full, so callers can keep using what the save
    // returns.
    EXPECT_EQ(list_collections(temp.path()), std::vector<CollectionFile>{stored}) << c.name;
  }
}

TEST(SaveCollection, SameFileNameReplacesTheFile) {
  TempFolder temp;
  save_collection(temp.path(), named("First", "shared"));
  // "shared" is completed to shared.yaml, so both saves address one file and the second wins.
  save_collection(temp.path(), named("Second", "shared.yaml"));
  EXPECT_EQ(names_of(list_collections(temp.path())), std::vector<std::string>{"Second@shared.yaml"});
  EXPECT_FALSE(fs::exists(temp.path() / "collections" / "shared.yaml.tmp"));
}

TEST(SaveCollection, RefusedFileNameWritesNothing) {
  TempFolder temp;
  // Separators of both kinds, a double dot and a suffix without a stem are refused. "my..file" is
  // refused although it would stay inside the folder.
  for (const char* file_name : {"../x", "a/b", "a\\b", "my..file", ".yaml"}) {
    EXPECT_EQ(failure_of([&] { save_collection(temp.path(), named("n", file_name)); }),
              std::string("WORKSPACE_ERROR invalid collection filename: ") + file_name);
  }
  // This is where "../x" would land if it were resolved from the collections folder.
  EXPECT_FALSE(fs::exists(temp.path() / "x.yaml"));
  EXPECT_TRUE(list_collections(temp.path()).empty());
}

TEST(ListCollections, FiltersEntriesAndSortsByName) {
  TempFolder temp;
  const fs::path dir = temp.path() / "collections";
  write_file(dir / "g.yaml", collection_yaml("g", "gamma"));
  write_file(dir / "b.YML", collection_yaml("b", "beta"));
  // The real name on disk wins over the stored fileName: the result is a.Yaml, not other.yaml.
  write_file(dir / "a.Yaml", "id: a\nname: Alpha\nfileName: other.yaml\n");
  write_file(dir / "c.txt", collection_yaml("c", "text"));
  // A bare .yaml and a trailing .tmp do not count as collection files, so neither "hidden" nor
  // "temporary" is listed.
  write_file(dir / ".yaml", collection_yaml("h", "hidden"));
  write_file(dir / "t.yaml.tmp", collection_yaml("t", "temporary"));
  write_file(dir / "d.yaml" / "inner.yaml", collection_yaml("d", "inner"));
  // A link to a file is listed under its own name, here link.yml, while a link to nothing is
  // passed over without an error.
  fs::create_symlink(dir / "g.yaml", dir / "link.yml");
  fs::create_symlink(dir / "nowhere.yaml", dir / "dangling.yaml");
  // Upper case does not sort first: "Alpha" leads because of its letters. The two "gamma" entries
  // must come out with g.yaml before link.yml, although the directory itself gives no fixed order.
  EXPECT_EQ(names_of(list_collections(temp.path())),
            (std::vector<std::string>{"Alpha@a.Yaml", "beta@b.YML", "gamma@g.yaml", "gamma@link.yml"}));
}

TEST(ListCollections, WithoutCollectionsFolderIsEmpty) {
  TempFolder temp;
  EXPECT_TRUE(list_collections(temp.path()).empty());
  EXPECT_TRUE(list_collections(temp.path() / "missing").empty());
  EXPECT_FALSE(fs::exists(temp.path() / "collections"));
}

TEST(ListCollections, OneBadFileFailsTheListing) {
  struct Case {
    std::string content;
    std::string failure;
  };
  const Case cases[] = {
      {"id: x\n", "YAML_ERROR missing field `name`"},
      {"id: x\nname: a\nname: b\n", "YAML_ERROR duplicate field `name`"},
      {"id: x\nname: y\nrequests:\n  - id: r\n    name: r\n    method: GET\n",
       "YAML_ERROR requests[0]: missing field `url` at line 4 column 5"},
      {"id: [\n",
       "YAML_ERROR did not find expected node content at line 2 column 1, while parsing a flow node"},
      {"name: ok\nid: \xff\n", "IO_ERROR stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    // The good file shows that a bad one is neither skipped nor answered with a partial list.
    write_file(temp.path() / "collections" / "good.yaml", collection_yaml("g", "good"));
    write_file(temp.path() / "collections" / "bad.yaml", c.content);
    EXPECT_EQ(failure_of([&] { list_collections(temp.path()); }), c.failure) << c.content;
  }
}

TEST(TrashCollection, MovesTheFileToTheTrash) {
  // The workspace lies under the trash home, and the later trash_home calls must return the same
  // folder for the checks below to hold.
  const fs::path root = trash_home() / "trash-workspace";
  save_collection(root, named("Listed", "b.YML"));
  save_collection(root, named("Other", "orders"));
  trash_collection(root,
                   "b.YML");  // the listed fileName is enough, whatever the suffix's case
  // The bare stem finds orders.yaml, because the suffix is completed as it is on saving.
  trash_collection(root, "orders");
  EXPECT_TRUE(list_collections(root).empty());
  EXPECT_TRUE(fs::exists(trash_home() / "data" / "Trash" / "files" / "b.YML"));
  EXPECT_TRUE(fs::exists(trash_home() / "data" / "Trash" / "files" / "orders.yaml"));
}

TEST(TrashCollection, RefusesMissingFilesAndBadNames) {
  TempFolder temp;
  struct Case {
    std::string file_name;
    std::string failure;
  };
  // Bad names are told apart from missing files, and each message repeats the argument as it was
  // passed.
  const Case cases[] = {
      {"missing", "WORKSPACE_ERROR collection file not found: missing"},
      {"missing.yml", "WORKSPACE_ERROR collection file not found: missing.yml"},
      {"a/b", "WORKSPACE_ERROR invalid collection filename: a/b"},
      {"", "WORKSPACE_ERROR invalid collection filename: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] { trash_collection(temp.path(), c.file_name); }), c.failure);
  }
  // A refused call must not prepare the workspace as a side effect.
  EXPECT_FALSE(fs::exists(temp.path() / "collections"));
}

TEST(Environments, MissingFileIsSeededAndSavedFileReadsBack) {
  TempFolder temp;
  EXPECT_EQ(load_environments(temp.path()), workspace::default_environments());
  EXPECT_TRUE(fs::exists(temp.path() / "environments.yaml"));

  // These values are easily changed on the way through YAML: a line break with a trailing space,
  // and 007, which unquoted could read as a number.
  EnvironmentsFile mine{
      "qa", {{"qa", "QA", {{"token", "line 1\nline 2 ", true, false}, {"n", "007", false, true}}}}};
  EXPECT_EQ(save_environments(temp.path(), mine), mine);
  EXPECT_EQ(load_environments(temp.path()), mine);
}

TEST(Environments, InvalidFileIsAYamlError) {
  TempFolder temp;
  write_file(temp.path() / "environments.yaml", "activeId: dev\n");
  EXPECT_EQ(failure_of([&] { load_environments(temp.path()); }), "YAML_ERROR missing field `profiles`");
  // Defaults are for a missing file; an invalid one fails and keeps its bytes, so the user's text
  // is not overwritten.
  EXPECT_EQ(read_file(temp.path() / "environments.yaml"), "activeId: dev\n");
}

}  // namespace
}  // namespace korvesta::yaml_store
