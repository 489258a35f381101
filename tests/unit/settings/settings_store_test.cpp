/*
 * Checks how SettingsStore moves settings between memory and settings.json in a data folder. The
 * load tests write a file by hand, construct a store on the folder and compare what get() reports.
 * The save tests go the other way and compare the bytes on disk, the store's memory and a second
 * store opened on the same folder. custom_settings() and kCustomFile describe the same settings in
 * both forms, so a change to one needs the matching change in the other.
 */
#include "settings/settings_store.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "support/temp_folder.hpp"

namespace korvesta {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// AppSettings and not in the unnamed one below. Failed comparisons then show JSON instead of raw
// bytes.
void PrintTo(const AppSettings& settings, std::ostream* out) {
  *out << write_json(settings);
}

namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The expected result for an unusable file: default settings, except that the workspace path
// points at the workspace folder inside the data folder.
AppSettings defaults_in(const fs::path& folder) {
  AppSettings settings;
  settings.workspace_path = (folder / "workspace").string();
  return settings;
}

AppSettings custom_settings() {
  AppSettings settings;
  settings.theme = "dark";
  settings.locale = "en";
  settings.workspace_path = "/w";
  settings.default_timeout_ms = 30000;
  settings.follow_redirects = false;
  settings.proxy_port = 8900;
  settings.mock_port = 9100;
  settings.proxy_exclude_hosts = {"a.example", "*.local"};
  return settings;
}

// Compared byte for byte after a save, so key order, the two-space indent and the lack of a final
// newline all matter.
const char* const kCustomFile = R"({
  "theme": "dark",
  "locale": "en",
  "workspacePath": "/w",
  "defaultTimeoutMs": 30000,
  "followRedirects": false,
  "proxyPort": 8900,
  "mockPort": 9100,
  "proxyExcludeHosts": [
    "a.example",
    "*.local"
  ]
})";

TEST(SettingsStoreLoad, UnusableFilesGiveTheDefaultsWithTheWorkspaceFillInAndStayUntouched) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file at all
  };
  // Each entry is unusable for one reason. "incomplete" lacks mockPort, "duplicate key" names
  // theme twice, and the port 70000 is above 65535, the largest a 16-bit port can hold.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"unparsable", "{\"theme\": "},
      {"incomplete", R"({"theme":"dark","locale":"en","workspacePath":"/w","defaultTimeoutMs":1,
                         "followRedirects":true,"proxyPort":1})"},
      {"duplicate key", R"({"theme":"dark","theme":"light","locale":"en","workspacePath":"/w",
                            "defaultTimeoutMs":1,"followRedirects":true,"proxyPort":1,"mockPort":2})"},
      {"trailing text", std::string(kCustomFile) + "\n}"},
      {"wrong type", R"({"theme":"dark","locale":"en","workspacePath":"/w","defaultTimeoutMs":"1",
                         "followRedirects":true,"proxyPort":1,"mockPort":2})"},
      {"port out of range", R"({"theme":"dark","locale":"en","workspacePath":"/w","defaultTimeoutMs":1,
                                "followRedirects":true,"proxyPort":70000,"mockPort":2})"},
      {"not UTF-8",
       "{\"theme\":\"\xff\",\"locale\":\"en\",\"workspacePath\":\"/w\",\"defaultTimeoutMs\":1,"
       "\"followRedirects\":true,\"proxyPort\":1,\"mockPort\":2}"},
      {"an array", "[]"},
  };
  for (const auto& c : cases) {
    TempFolder scratch;
    const auto file = scratch.path() / "settings.json";
    if (c.file) write_file(file, *c.file);
    SettingsStore store(scratch.path());
    // The whole struct is compared, so readable values of a rejected file must not leak into the
    // result: with a bad proxyPort, the timeout of 1 beside it is dropped too.
    EXPECT_EQ(store.get(), defaults_in(scratch.path())) << c.what;
    if (c.file) {
      // Loading must not repair or overwrite the file; its bytes are the same after the store was
      // constructed and read.
      EXPECT_EQ(read_file(file), *c.file) << c.what;
    } else {
      // Nor may loading create a file where there was none.
      EXPECT_FALSE(fs::exists(file)) << c.what;
    }
  }
}

TEST(SettingsStoreLoad, UsableFilesKeepWhatTheySay) {
  // Holds the keys shared by the first four cases, without braces, so that each case can append
  // its own workspacePath and exclusion list before closing the object.
  const std::string base =
      R"("theme":"dark","locale":"en","defaultTimeoutMs":30000,"followRedirects":false,"proxyPort":8900,)"
      R"("mockPort":9100)";
  struct Case {
    const char* what;
    std::string file;
    std::string workspace_path;
    std::vector<std::string> exclude_hosts;
  };
  // An absent list and an empty one differ: without the key the built-in hosts apply, while []
  // means no exclusions. A workspace path of three blanks is kept as it stands, and unknown keys
  // do not make the file unusable.
  const Case cases[] = {
      {"no exclusion list", "{" + base + R"(,"workspacePath":"/w"})", "/w", default_proxy_exclude_hosts()},
      {"empty exclusion list", "{" + base + R"(,"workspacePath":"/w","proxyExcludeHosts":[]})", "/w", {}},
      {"blank workspace path",
       "{" + base + R"(,"workspacePath":"   ","proxyExcludeHosts":["x"]})",
       "   ",
       {"x"}},
      {"extra keys",
       "{" + base + R"(,"workspacePath":"/w","later":{"a":1},"proxyExcludeHosts":["y"]})",
       "/w",
       {"y"}},
      {"trailing white space", std::string(kCustomFile) + " \n\t", "/w", {"a.example", "*.local"}},
  };
  for (const auto& c : cases) {
    TempFolder scratch;
    write_file(scratch.path() / "settings.json", c.file);
    // The store is a temporary that ends with this statement, so the settings are held by value
    // for the checks below.
    const AppSettings loaded = SettingsStore(scratch.path()).get();
    EXPECT_EQ(loaded.theme, "dark") << c.what;
    EXPECT_EQ(loaded.default_timeout_ms, 30000u) << c.what;
    EXPECT_FALSE(loaded.follow_redirects) << c.what;
    EXPECT_EQ(loaded.mock_port, 9100) << c.what;
    EXPECT_EQ(loaded.workspace_path, c.workspace_path) << c.what;
    EXPECT_EQ(loaded.proxy_exclude_hosts, c.exclude_hosts) << c.what;
  }
}

// Counterpart of the blank path case above: "" is replaced at load, whereas "   " is not.
TEST(SettingsStoreLoad, EmptyWorkspacePathInTheFileIsFilledIn) {
  TempFolder scratch;
  write_file(
      scratch.path() / "settings.json",
      R"({"theme":"dark","locale":"en","workspacePath":"","defaultTimeoutMs":1,"followRedirects":true,)"
      R"("proxyPort":1,"mockPort":2})");
  EXPECT_EQ(SettingsStore(scratch.path()).get().workspace_path, (scratch.path() / "workspace").string());
}

TEST(SettingsStoreSave, WritesThePrettyFileByteForByteAndReplacesMemory) {
  TempFolder scratch;
  SettingsStore store(scratch.path());
  // save() answers with the settings it was given, which callers can compare directly.
  EXPECT_EQ(store.save(custom_settings()), custom_settings());
  EXPECT_EQ(read_file(scratch.path() / "settings.json"), kCustomFile);
  EXPECT_EQ(store.get(), custom_settings());
  // A second store has no memory of the save, so equality here proves the round trip through the
  // file.
  EXPECT_EQ(SettingsStore(scratch.path()).get(), custom_settings());

  AppSettings emptied = custom_settings();
  emptied.workspace_path = "";
  emptied.proxy_exclude_hosts = {};
  store.save(emptied);
  const std::string text = read_file(scratch.path() / "settings.json");
  // The comma and line break after the empty value show that the path is written as it is, not
  // filled in on the way to disk.
  EXPECT_NE(text.find("  \"workspacePath\": \"\",\n"), std::string::npos) << text;
  // The closing brace right after the list pins it as the last key, with an empty list written on
  // one line.
  EXPECT_NE(text.find("  \"proxyExcludeHosts\": []\n}"), std::string::npos) << text;
  EXPECT_EQ(store.get().workspace_path, "");  // held empty until the next start
}

TEST(SettingsStoreSave, ExtraKeysOfTheFileAreGoneAfterTheNextSave) {
  TempFolder scratch;
  write_file(
      scratch.path() / "settings.json",
      R"({"theme":"dark","locale":"en","workspacePath":"/w","defaultTimeoutMs":1,"followRedirects":true,)"
      R"("proxyPort":1,"mockPort":2,"later":true})");
  SettingsStore store(scratch.path());
  // Saving unchanged settings is enough to lose the key: the file is written anew from
  // AppSettings, not merged with the old text.
  store.save(store.get());
  EXPECT_EQ(read_file(scratch.path() / "settings.json").find("later"), std::string::npos);
}

TEST(SettingsStoreSave, WithoutADataFolderOnlyMemoryChanges) {
  SettingsStore store(std::nullopt);
  // With no folder there is nothing to derive a workspace path from, so the plain defaults come
  // back without the fill-in.
  EXPECT_EQ(store.get(), AppSettings{});
  EXPECT_EQ(store.save(custom_settings()), custom_settings());
  EXPECT_EQ(store.get(), custom_settings());
}

TEST(SettingsStoreSave, FailedWriteIsAnIoErrorAndKeepsMemory) {
  TempFolder scratch;
  write_file(scratch.path() / "plain", "a regular file");
  // "plain" is a regular file, so no folder can exist below it. Constructing the store there must
  // still work; the error belongs to save().
  SettingsStore store(scratch.path() / "plain" / "data");
  const AppSettings before = store.get();
  try {
    store.save(custom_settings());
    FAIL() << "expected an I/O error";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.code(), "IO_ERROR");
    // Just the two ends of the message are pinned; 20 is ENOTDIR on Linux, and the system's own
    // text stands between them.
    EXPECT_TRUE(error.message().starts_with("I/O error: ")) << error.message();
    EXPECT_TRUE(error.message().ends_with(" (os error 20)")) << error.message();
  }
  // Memory may change after a successful write, not before; otherwise the program would run with
  // settings that are not on disk.
  EXPECT_EQ(store.get(), before);
}

}  // namespace
}  // namespace korvesta
