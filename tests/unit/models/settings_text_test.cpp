/*
 * Checks how settings are read from JSON text: the pretty form reads back, a missing host list
 * gets its defaults, and repeated keys, wrong types or trailing text end in ReadError.
 */
#include <gtest/gtest.h>

#include "models/codec.hpp"

namespace korvesta {
namespace {

std::string settings_outcome(const std::string& text) {
  try {
    return "ok " + write_json(read_settings_json_text(text));
  } catch (const ReadError& error) {
    return error.message();
  }
}

TEST(SettingsText, ReadsTheFileFormAndItsDefaults) {
  EXPECT_EQ(read_settings_json_text(write_settings_pretty(AppSettings{})), AppSettings{});
  const std::string seven =
      R"({"theme":"dark","locale":"en","workspacePath":"  ","defaultTimeoutMs":0,"followRedirects":false,)"
      R"("proxyPort":1,"mockPort":2,"extra":{"theme":1}})";
  // The inner theme is no repeat, as it belongs to the unknown key extra, which is skipped. White
  // space after the object is allowed.
  const AppSettings read = read_settings_json_text(seven + " \n\t");
  EXPECT_EQ(read.workspace_path, "  ");
  EXPECT_EQ(read.proxy_exclude_hosts, default_proxy_exclude_hosts());
}

TEST(SettingsText, RefusesRepeatsTrailingTextAndBadValues) {
  // Left without its closing brace so that cases can append fields.
  const std::string full =
      R"({"theme":"dark","locale":"en","workspacePath":"","defaultTimeoutMs":0,"followRedirects":false,)"
      R"("proxyPort":1,"mockPort":2)";
  EXPECT_EQ(settings_outcome(full + R"(,"theme":"light"})"), "duplicate field `theme`");
  EXPECT_EQ(settings_outcome(R"({"theme":"a"})"), "missing field `locale`");
  // Only a missing list gets the defaults; an explicit null is refused.
  EXPECT_EQ(settings_outcome(full + R"(,"proxyExcludeHosts":null})"),
            "invalid type: null, expected a sequence");
  for (const std::string& bad : {full + "} x", full + "}}", std::string(""), std::string("{"), full + ",}",
                                 std::string("{\"theme\":\"\xff\"}")}) {
    EXPECT_THROW(read_settings_json_text(bad), ReadError) << bad;
  }
}

}  // namespace
}  // namespace korvesta
