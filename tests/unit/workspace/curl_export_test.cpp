#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "util/form_urlencoded.hpp"
#include "workspace/curl.hpp"
#include "workspace/env.hpp"
#include "workspace/export.hpp"

extern char** environ;

namespace korvesta::workspace {
namespace {

using Words = std::vector<std::string>;

const std::string kMask(kSecretMask);

// By default a variable is enabled and not secret.
EnvVariable var(std::string key, std::string value, bool secret = false, bool enabled = true) {
  return {std::move(key), std::move(value), secret, enabled};
}

HttpRequestSpec request(std::string method, std::string url) {
  HttpRequestSpec r;
  r.id = "r1";
  r.name = "n";
  r.method = std::move(method);
  r.url = std::move(url);
  return r;
}

// The words bash sees when it runs `script`, each printed with a NUL after it; the script
// runs in `folder`, so a command that escaped its quotes would leave a file there.
Words words_bash_sees(const std::string& script, const std::filesystem::path& folder) {
  // Starts bash with its standard output tied to a pipe, reads until the pipe ends, then collects
  // the exit status and splits the output at the NULs. Problems come back as a one-word list with
  // a message, so they show up as a mismatch in the caller's comparison.
  int out[2];
  if (::pipe(out) != 0) return {"pipe failed"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // If the folder cannot be entered, the script exits with 9 before running anything elsewhere,
  // and the caller sees "bash failed".
  const std::string full = "cd " + shell_quote(folder.string()) + " || exit 9; " + script;
  char* argv[] = {const_cast<char*>("bash"), const_cast<char*>("-c"), const_cast<char*>(full.c_str()),
                  nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "bash", &actions, nullptr, argv, environ);
  // The parent closes its own write end right after this. While it stayed open, the read loop
  // would never see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string printed;
  char buffer[4096];
  // The output is drained before waiting for the child: a child blocked on a full pipe would never
  // exit.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  // Checked before waitpid, because pid names a child only if the start succeeded.
  if (spawned != 0) return {"bash did not start"};
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"bash failed"};
  Words words;
  // Each NUL ends a word, so an empty argument still gives an empty word: the bytes "a\0\0" split
  // into "a" and "". Text after the last NUL would be ignored.
  for (std::size_t start = 0, end; (end = printed.find('\0', start)) != std::string::npos; start = end + 1) {
    words.push_back(printed.substr(start, end - start));
  }
  return words;
}

// Texts that would run something, end the command or edit the line if they reached a
// shell or a terminal unquoted.
const Words kHostileTexts = {
    "",
    "'",
    "''",
    "it's",
    "'\\''",
    "$(touch pwned)",
    "`touch pwned`",
    "${HOME} $HOME $0 $$",
    "\"; touch pwned; echo \"",
    "'; touch pwned; echo '",
    "a\nb\n\ntouch pwned\n",
    "\\",
    "x\\",
    "!! !-1 ^a^b",
    "*",
    "~",
    "# comment",
    "| touch pwned & touch pwned2 ; < > >> 2>&1",
    "\u4e2d\u6587 \u00e9\u0301 \u202e\u200b",
    "\x1b[201~\x15touch pwned\r\n",
    "\t\x03\x04\x1a\x7f",
    "\xc2\x9b"
    "201~ \xc2\x85",
    "\xff\xfe not UTF-8",
    "-X",
    "--",
};

TEST(ShellQuote, WrapsEveryTextInQuotes) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // Ordinary text goes into single quotes, where bash expands nothing. A single quote closes them,
  // is written as \' and opens them again. Control bytes other than the line feed take the $'\x..'
  // form, so a terminal never receives them raw. Adjacent pieces join into one word: "a\tb\r"
  // becomes four pieces but remains one argument.
  const Case cases[] = {
      {"it's", "'it'\\''s'"},
      {"", "''"},
      {"plain", "'plain'"},
      {"''", "''\\'''\\'''"},
      {"$(id) `id` \\ \"", "'$(id) `id` \\ \"'"},
      {"a\nb", "'a\nb'"},  // a line feed is inert inside the quotes
      {"\u4e2d\u00e9", "'\u4e2d\u00e9'"},
      {"\xff", "'\xff'"},
      {"\x1b[201~", "$'\\x1b''[201~'"},
      {"a\tb\r", "'a'$'\\x09''b'$'\\x0d'"},
      {"\x01\x7f"
       "x",
       "$'\\x01\\x7f''x'"},
      {"\xc2\x9b"
       "a",
       "$'\\xc2\\x9b''a'"},  // C1 control in UTF-8
      {std::string("a\0b", 3), "'a'$'\\x00''b'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_quote(c.text), c.quoted) << c.text;
}

TEST(ShellQuote, BashReadsEveryHostileTextBackUnchanged) {
  testing::TempFolder folder;
  // printf repeats its format for each argument, so every text comes out followed by a NUL. None
  // of the texts contains a NUL, which keeps the splitting unambiguous.
  std::string script = "printf '%s\\0'";
  for (const auto& text : kHostileTexts) script += " " + shell_quote(text);
  EXPECT_EQ(words_bash_sees(script, folder.path()), kHostileTexts);
  // The touch commands among the texts would leave a file here if bash ran one of them.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ExportCurl, WritesTheInterpolatedRequestAsOneCommand) {
  HttpRequestSpec r = request("GET", "{{baseUrl}}/users");
  // Only the enabled parameter may appear in the result.
  r.params = {{"page", "2", true}, {"size", "9", false}};
  r.headers = {{"Accept", "application/json", true}};
  EXPECT_EQ(export_curl(r, {var("baseUrl", "http://127.0.0.1:9099")}, false),
            "curl 'http://127.0.0.1:9099/users?page=2' -H 'Accept: application/json'");
}

TEST(ExportCurl, WritesMethodUrlAndHeaders) {
  struct Case {
    HttpRequestSpec request;
    std::string command;
  };
  const auto with_params = [](HttpRequestSpec r, std::vector<KeyValueItem> params) {
    r.params = std::move(params);
    return r;
  };
  const auto with_headers = [](HttpRequestSpec r, std::vector<KeyValueItem> headers) {
    r.headers = std::move(headers);
    return r;
  };
  const Case cases[] = {
      {request("get", "http://h.io/"), "curl 'http://h.io/'"},
      {request("post", "http://h.io/"), "curl -X POST 'http://h.io/'"},
      {request("M-SEARCH_2", "u"), "curl -X M-SEARCH_2 'u'"},
      {request("PO ST", "u"), "curl -X 'PO ST' 'u'"},
      {request("$(id)", "u"), "curl -X '$(ID)' 'u'"},
      {request("GET;", "u"), "curl -X 'GET;' 'u'"},
      {request(" get", "u"), "curl -X ' GET' 'u'"},
      {request("", "u"), "curl -X '' 'u'"},
      {request("\u00e9", "u"), "curl -X '\u00e9' 'u'"},
      {with_params(request("GET", "http://h.io/a?x=1"), {{"b", "c d&e", true}, {"", "skip", true}}),
       "curl 'http://h.io/a?x=1&b=c+d%26e'"},
      // Rows are encoded as the engine sends them and placed where it puts them.
      {with_params(request("GET", "http://h.io/a?"), {{" k ", "=\u00e9+", true}, {" ", "x", true}}),
       "curl 'http://h.io/a?k=%3D%C3%A9%2B'"},
      {with_params(request("GET", "http://h.io/a#top"), {{"a b", "*-._~", true}}),
       "curl 'http://h.io/a?a+b=*-._%7E#top'"},
      {with_params(request("GET", "http://h.io/a?x#f?g"), {{"k", "v", true}}), "curl 'http://h.io/a?x&k=v#f?g'"},
      {with_params(request("GET", "u"), {{"k", "", true}, {"j", "1", true}}), "curl 'u?k=&j=1'"},
      {with_params(request("GET", "u"), {{"off", "1", false}}), "curl 'u'"},
      {request("GET", "http://h.io/it's"), "curl 'http://h.io/it'\\''s'"},
      {with_headers(request("GET", "u"),
                    {{"A", "1", true}, {"B", "2", false}, {"", "3", true}, {"C", "", true}}),
       "curl 'u' -H 'A: 1' -H 'C: '"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_curl(c.request, {}, false), c.command) << c.command;
}

TEST(ExportCurl, WritesAuthenticationAndBody) {
  struct Case {
    AuthConfig auth;
    BodyConfig body;
    std::string tail;
  };
  const Case cases[] = {
      {AuthNone{}, BodyNone{}, ""},
      {AuthBearer{"t0k"}, BodyNone{}, " -H 'Authorization: Bearer t0k'"},
      {AuthBearer{""}, BodyNone{}, ""},
      {AuthBasic{"u", "p:w"}, BodyNone{}, " -u 'u:p:w'"},
      {AuthBasic{"", ""}, BodyNone{}, " -u ':'"},
      {AuthApiKey{"X-Key", "v", "header"}, BodyNone{}, " -H 'X-Key: v'"},
      {AuthApiKey{"X-Key", "v", "query"}, BodyNone{}, ""},
      {AuthApiKey{"X-Key", "v", "Header"}, BodyNone{}, ""},
      {AuthApiKey{"", "v", "header"}, BodyNone{}, ""},
      {AuthNone{}, BodyJson{"{\"a\": 'x'}"}, " --data-raw '{\"a\": '\\''x'\\''}'"},
      {AuthNone{}, BodyJson{""}, " --data-raw ''"},
      {AuthNone{}, BodyRaw{"a b", "text/csv"}, " --data-raw 'a b'"},
      {AuthNone{}, BodyForm{{{"a", "1 2", true}, {"b", "&", true}, {"c", "3", false}, {"", "4", true}}},
       " -d 'a=1+2&b=%26'"},
      {AuthNone{}, BodyForm{{{" k ", "=", true}, {" ", "4", true}}}, " -d '+k+=%3D'"},
      {AuthNone{}, BodyForm{{{"c", "3", false}}}, ""},
      {AuthNone{}, BodyGraphql{"{ me }", "{\"z\":1,\"a\":{\"y\":[1,\"\\n\"],\"b\":null}}"},
       " --data-raw '{\"query\":\"{ me }\",\"variables\":{\"a\":{\"b\":null,\"y\":[1,\"\\n\"]},\"z\":1}}'"},
      {AuthNone{}, BodyGraphql{"q\n\"x\"", ""},
       " --data-raw '{\"query\":\"q\\n\\\"x\\\"\",\"variables\":{}}'"},
      {AuthNone{}, BodyGraphql{"q", "{bad"}, " --data-raw '{\"query\":\"q\",\"variables\":{}}'"},
      {AuthNone{}, BodyGraphql{"q", " [1, true] "}, " --data-raw '{\"query\":\"q\",\"variables\":[1,true]}'"},
      {AuthNone{}, BodyGraphql{"q", std::string(100000, '[') + std::string(100000, ']')},
       " --data-raw '{\"query\":\"q\",\"variables\":{}}'"},  // too deep to be read
  };
  for (const auto& c : cases) {
    HttpRequestSpec r = request("GET", "u");
    r.auth = c.auth;
    r.body = c.body;
    EXPECT_EQ(export_curl(r, {}, false), "curl 'u'" + c.tail) << c.tail;
  }
}

TEST(ExportCurl, KeepsTheOrderAndInterpolatesEveryPart) {
  // Placeholders stand in names as well as values, so each part has to be interpolated on its own.
  // The expected order is method, URL, headers, authentication, body.
  HttpRequestSpec r = request("post", "{{host}}/p");
  r.params = {{"{{k}}", "{{v}}", true}};
  r.headers = {{"X-{{k}}", "{{v}}", true}};
  r.auth = AuthBasic{"{{k}}", "{{v}}"};
  r.body = BodyJson{"{{v}}"};
  EXPECT_EQ(export_curl(r, {var("host", "http://h.io"), var("k", "K"), var("v", "V")}, false),
            "curl -X POST 'http://h.io/p?K=V' -H 'X-K: V' -u 'K:V' --data-raw 'V'");
}

TEST(ExportCurl, MasksSecretValuesWhenAsked) {
  HttpRequestSpec r = request("GET", "http://h.io/{{token}}");
  r.headers = {{"X-Token", "{{token}}", true}, {"X-Q", "{{quoted}}", true}};
  r.auth = AuthBearer{"{{token}}"};
  const std::vector<EnvVariable> variables = {var("token", "s3cr3t", true), var("quoted", "it's \x1b!", true),
                                              var("off", "h.io", true, false), var("plain", "X-Q")};
  // The disabled secret is masked too.
  EXPECT_EQ(export_curl(r, variables, true), "curl 'http://" + kMask + "/" + kMask +
                                                 "' -H 'X-Token: " + kMask + "' -H 'X-Q: " + kMask +
                                                 "' -H 'Authorization: Bearer " + kMask + "'");
  EXPECT_EQ(export_curl(r, variables, false),
            "curl 'http://h.io/s3cr3t' -H 'X-Token: s3cr3t' -H 'X-Q: it'\\''s '$'\\x1b''!' "
            "-H 'Authorization: Bearer s3cr3t'");
}

// The payload's JSON escapes must not hide a secret from the mask.
TEST(ExportCurl, MasksGraphqlTextsBeforeTheirEscapes) {
  struct Case {
    BodyGraphql body;
    std::vector<EnvVariable> secrets;
    std::string payload;
  };
  const Case cases[] = {
      {{"{ me(t: \"ab\\cd\") }", ""}, {var("s", "ab\\cd", true)},
       "{\"query\":\"{ me(t: \\\"" + kMask + "\\\") }\",\"variables\":{}}"},
      {{"say\"hi", ""}, {var("s", "say\"hi", true)}, "{\"query\":\"" + kMask + "\",\"variables\":{}}"},
      {{"q", R"({"t":"say\"hi","n":["ab\\cd"]})"}, {var("s", "say\"hi", true), var("u", "ab\\cd", true)},
       "{\"query\":\"q\",\"variables\":{\"n\":[\"" + kMask + "\"],\"t\":\"" + kMask + "\"}}"},
      {{"q", R"({"ab\\cd":1})"}, {var("s", "ab\\cd", true)},
       "{\"query\":\"q\",\"variables\":{\"" + kMask + "\":1}}"},
      {{"line\nsay\"hi say", ""}, {var("short", "say", true), var("long", "say\"hi", true)},
       "{\"query\":\"line\\n" + kMask + " " + kMask + "\",\"variables\":{}}"},
  };
  for (const auto& c : cases) {
    HttpRequestSpec r = request("POST", "u");
    r.body = c.body;
    EXPECT_EQ(export_curl(r, c.secrets, true), "curl -X POST 'u' --data-raw " + shell_quote(c.payload))
        << c.body.query;
  }
}

TEST(ExportCurl, AMaskedMethodIsQuoted) {
  // Masking goes by value, not by placeholder: the request never mentions m, yet its method equals
  // the secret once in upper case.
  EXPECT_EQ(export_curl(request("purge", "u"), {var("m", "PURGE", true)}, true),
            "curl -X '" + kMask + "' 'u'");
}

// Bash stands in for curl: the words it sees must be exactly the intended ones, with
// nothing run, whatever the request and the secrets hold.
TEST(ExportCurl, BashSeesExactlyTheIntendedWords) {
  for (const auto& hostile : kHostileTexts) {
    for (const bool mask : {false, true}) {
      HttpRequestSpec r = request("P" + hostile, "http://h.io/" + hostile);
      r.params = {{"q", hostile, true}};
      r.headers = {{"X-" + hostile, hostile, true}};
      r.auth = AuthBasic{hostile, hostile};
      r.body = BodyRaw{hostile, "text/plain"};
      // A secret that is itself quoting syntax must not undo the quoting when masked.
      const std::vector<EnvVariable> variables = {var("s", "'", true), var("t", "' -H '", true)};
      const auto m = [&](const std::string& text) {
        return mask ? redact_secrets_in_text(text, variables) : text;
      };
      std::string method = m("P" + hostile);
      for (char& c : method) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      // The query value is encoded around the masks.
      const std::string masked_value = m(hostile);
      std::string query;
      std::size_t start = 0;
      for (std::size_t hit; (hit = masked_value.find(kMask, start)) != std::string::npos; start = hit + kMask.size()) {
        form_urlencode_append(query, std::string_view(masked_value).substr(start, hit - start));
        query += kMask;
      }
      form_urlencode_append(query, std::string_view(masked_value).substr(start));
      // ... and placed before a fragment that the path text starts.
      const std::string url = m("http://h.io/" + hostile);
      const std::size_t fragment = std::min(url.find('#'), url.size());
      // A literal password is hidden whole, as in the exports.
      const bool hides_password = mask && mask_value(hostile, true) == kExportMask;
      const Words expected = {"-X",
                              method,
                              url.substr(0, fragment) + "?q=" + query + url.substr(fragment),
                              "-H",
                              m("X-" + hostile + ": " + hostile),
                              "-u",
                              hides_password ? m(hostile + ":") + std::string(kExportMask)
                                             : m(hostile + ":" + hostile),
                              "--data-raw",
                              m(hostile)};

      const std::string command = export_curl(r, variables, mask);
      ASSERT_TRUE(command.starts_with("curl ")) << command;
      testing::TempFolder folder;
      const Words seen = words_bash_sees("printf '%s\\0' " + command.substr(5), folder.path());
      EXPECT_EQ(seen, expected) << command;
      EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << command;
    }
  }
}

}  // namespace
}  // namespace korvesta::workspace
