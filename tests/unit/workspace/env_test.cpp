/*
 * Covers filling {{name}} references in a text and in a whole request, detecting requests with $
 * references, and masking secret values. The variables come from var, enabled and not secret
 * unless told otherwise, and sample_request supplies a request full of references. Interpolation
 * looks variables up by name, while redaction ignores names and searches for their values.
 * Detection reads the request alone, without a variable list.
 */
#include "workspace/env.hpp"

#include <regex>

#include <gtest/gtest.h>

namespace korvesta::workspace {
namespace {

// Held as a std::string so that the expected texts below can be put together with +.
const std::string kMask(kSecretMask);
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// The parameters end with enabled, secret, but the struct is filled with secret before enabled.
// Both are bool, so a swap would compile silently and turn a disabled variable into a secret one.
EnvVariable var(std::string key, std::string value, bool enabled = true, bool secret = false) {
  return {std::move(key), std::move(value), secret, enabled};
}

TEST(InterpolateText, ReplacesReferencesByTheRules) {
  struct Case {
    // A reference runs from {{ to the first }} after it. In {{{{id}}}} that makes the name "{{id",
    // which is unknown, so the text up to there is copied and the last }} follows as plain text;
    // the inner {{id}} is not tried.
    std::string text;
    // Keys are trimmed before they are compared, and the last enabled match wins: host followed by
    // " host " gives "second", but a disabled later one leaves "first". A name that is blank after
    // trimming matches nothing, not even a blank key.
    std::vector<EnvVariable> variables;
    // An unresolved reference comes back exactly as written, inner blanks included.
    std::string expected;
  };
  const std::vector<EnvVariable> base = {var("baseUrl", "http://127.0.0.1:9"), var("id", "42")};
  const Case cases[] = {
      {"{{baseUrl}}/items/{{id}}", base, "http://127.0.0.1:9/items/42"},
      {"{{ baseUrl\t}}", base, "http://127.0.0.1:9"},
      {"{{\u3000id\u00a0}}", base, "42"},  // Unicode blanks are trimmed too
      {"no references", base, "no references"},
      {"{{ missing }} stays", base, "{{ missing }} stays"},
      {"{{off}}", {var("off", "x", false)}, "{{off}}"},
      {"{{ }}", {var("  ", "blank key")}, "{{ }}"},
      {"{{host}}", {var("host", "first"), var(" host ", "second")}, "second"},
      {"{{host}}", {var(" host ", "first"), var("host", "second", false)}, "first"},
      {"a {{id}} {{id", base, "a 42 {{id"},  // unclosed: the rest stays
      {"{{id}}}}", base, "42}}"},
      {"{{}}", base, "{{}}"},
      {"{{{{id}}}}", base, "{{{{id}}}}"},                      // no nesting: the raw name is "{{id"
      {"{{a}}", {var("a", "{{b}}"), var("b", "B")}, "{{b}}"},  // values are not scanned again
      {"{{v}}", {var("v", "  spaced  ")}, "  spaced  "},       // values are used as stored
      {"{{$custom}}", {var("$custom", "applies")}, "applies"},
      {"{{$UUID}}", {}, "{{$UUID}}"},
      {"\u4e2d{{id}}\u6587", base, "\u4e2d42\u6587"},
  };
  for (const auto& c : cases) EXPECT_EQ(interpolate_text(c.text, c.variables), c.expected) << c.text;
}

TEST(InterpolateText, DynamicVariablesWinAndAreFreshPerReference) {
  // Stored variables under built-in names must lose, while $custom in the table above shows that a
  // $ name without a built-in value still falls back to the stored ones.
  const std::vector<EnvVariable> shadow = {var("$uuid", "not-a-uuid"), var("$timestamp", "never")};
  // Two references in one call, so a value remembered for the length of the call would show up as
  // equal halves.
  const std::string value = interpolate_text("{{$uuid}}|{{ $uuid }}", shadow);
  const auto bar = value.find('|');
  // Without the bar, bar + 1 would wrap to 0 and both halves would be the whole text.
  ASSERT_NE(bar, std::string::npos);
  const std::string first = value.substr(0, bar);
  const std::string second = value.substr(bar + 1);
  EXPECT_TRUE(std::regex_match(first, kUuid)) << first;
  EXPECT_TRUE(std::regex_match(second, kUuid)) << second;
  EXPECT_NE(first, second);
  EXPECT_NE(interpolate_text("{{$timestamp}}", shadow), "never");
}

// id, name and method hold {{id}} although they must come through untouched, and the assertion
// holds {{k}} and {{v}} for the same reason. The two params differ just in their enabled flag.
HttpRequestSpec sample_request() {
  HttpRequestSpec request;
  request.id = "{{id}}";
  request.name = "{{id}}";
  request.method = "{{id}}";
  request.url = "{{host}}/a";
  request.params = {{"{{k}}", "{{v}}", true}, {"{{k}}", "{{v}}", false}};
  request.headers = {{"X-{{k}}", "{{v}}", false}};
  request.assertions = {{"a1", AssertionKind::StatusEquals, "{{k}}", "{{v}}", true}};
  request.timeout_ms = 1234;
  request.follow_redirects = false;
  return request;
}

TEST(InterpolateRequest, InterpolatesEveryTextFieldAndCopiesTheRest) {
  // id has a value here on purpose: were it undefined, {{id}} would survive in the name even if
  // the name were interpolated by mistake.
  const std::vector<EnvVariable> variables = {var("host", "http://h"), var("k", "K"), var("v", "V"),
                                              var("id", "ID")};
  HttpRequestSpec request = sample_request();
  // Kept to show that interpolate_request works on its own copy and leaves its argument alone.
  const HttpRequestSpec original = request;
  HttpRequestSpec out = interpolate_request(request, variables);
  EXPECT_EQ(request, original);
  EXPECT_EQ(out.url, "http://h/a");
  // Disabled rows are filled in too and keep their flag and place.
  EXPECT_EQ(out.params, (std::vector<KeyValueItem>{{"K", "V", true}, {"K", "V", false}}));
  EXPECT_EQ(out.headers, (std::vector<KeyValueItem>{{"X-K", "V", false}}));
  EXPECT_EQ(out.id, "{{id}}");
  EXPECT_EQ(out.name, "{{id}}");
  EXPECT_EQ(out.method, "{{id}}");
  EXPECT_EQ(out.assertions, original.assertions);
  EXPECT_EQ(out.timeout_ms, 1234u);
  EXPECT_FALSE(out.follow_redirects);

  struct AuthCase {
    AuthConfig auth;
    AuthConfig expected;
  };
  const AuthCase auth_cases[] = {
      {AuthNone{}, AuthNone{}},
      {AuthBearer{"{{k}}"}, AuthBearer{"K"}},
      {AuthBasic{"{{k}}", "{{v}}"}, AuthBasic{"K", "V"}},
      {AuthApiKey{"{{k}}", "{{v}}", "{{k}}"}, AuthApiKey{"K", "V", "{{k}}"}},  // location copied
  };
  // The same request is reused, and assigning auth replaces what the previous row left there.
  for (const auto& c : auth_cases) {
    request.auth = c.auth;
    // The index in the message tells which alternative failed.
    EXPECT_EQ(interpolate_request(request, variables).auth, c.expected) << c.auth.index();
  }

  struct BodyCase {
    BodyConfig body;
    BodyConfig expected;
  };
  // The content type of a raw body is interpolated along with its content, and so are both texts
  // of a GraphQL body.
  const BodyCase body_cases[] = {
      {BodyNone{}, BodyNone{}},
      {BodyJson{"{\"a\":\"{{v}}\"}"}, BodyJson{"{\"a\":\"V\"}"}},
      {BodyRaw{"{{v}}", "text/{{k}}"}, BodyRaw{"V", "text/K"}},
      {BodyForm{{{"{{k}}", "{{v}}", false}}}, BodyForm{{{"K", "V", false}}}},
      {BodyGraphql{"query { {{k}} }", "{\"x\":\"{{v}}\"}"}, BodyGraphql{"query { K }", "{\"x\":\"V\"}"}},
  };
  for (const auto& c : body_cases) {
    request.body = c.body;
    EXPECT_EQ(interpolate_request(request, variables).body, c.expected) << c.body.index();
  }
}

TEST(RequestHasDynamicVars, LooksAtEnabledRowsAndEveryText) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*edit)(HttpRequestSpec&);
    bool dynamic;
  };
  // {{$x}} counts as dynamic although it is not among the names the resolver is tested with. In
  // the JSON body the reference closes at the first two of three braces, and the last one belongs
  // to the JSON.
  const Case cases[] = {
      {"plain request", [](HttpRequestSpec&) {}, false},
      {"url", [](HttpRequestSpec& r) { r.url = "http://h/{{$uuid}}"; }, true},
      {"unclosed in url", [](HttpRequestSpec& r) { r.url = "http://h/{{$uuid"; }, false},
      {"enabled param value",
       [](HttpRequestSpec& r) {
         r.params = {{"k", "{{$randomInt}}", true}};
       },
       true},
      {"enabled header key",
       [](HttpRequestSpec& r) {
         r.headers = {{"{{$x}}", "v", true}};
       },
       true},
      {"disabled header",
       [](HttpRequestSpec& r) {
         // Interpolation would fill this row in, but a disabled row does not make the request
         // dynamic.
         r.headers = {{"X-Id", "{{$uuid}}", false}};
       },
       false},
      {"bearer token", [](HttpRequestSpec& r) { r.auth = AuthBearer{"{{$uuid}}"}; }, true},
      {"basic password",
       [](HttpRequestSpec& r) {
         r.auth = AuthBasic{"u", "{{$uuid}}"};
       },
       true},
      {"api key value",
       [](HttpRequestSpec& r) {
         r.auth = AuthApiKey{"k", "{{$uuid}}", "query"};
       },
       true},
      {"api key location",
       [](HttpRequestSpec& r) {
         // Not counted, in line with interpolation, which copies the location unchanged.
         r.auth = AuthApiKey{"k", "v", "{{$uuid}}"};
       },
       false},
      {"json body", [](HttpRequestSpec& r) { r.body = BodyJson{"{\"t\":{{$timestamp}}}"}; }, true},
      {"raw content type",
       [](HttpRequestSpec& r) {
         r.body = BodyRaw{"x", "text/{{$x}}"};
       },
       true},
      {"enabled form row",
       [](HttpRequestSpec& r) {
         r.body = BodyForm{{{"f", "{{$uuid}}", true}}};
       },
       true},
      {"disabled form row",
       [](HttpRequestSpec& r) {
         r.body = BodyForm{{{"f", "{{$uuid}}", false}}};
       },
       false},
      {"graphql variables",
       [](HttpRequestSpec& r) {
         r.body = BodyGraphql{"q", "{\"a\":\"{{$uuid}}\"}"};
       },
       true},
      {"name is not looked at", [](HttpRequestSpec& r) { r.name = "{{$uuid}}"; }, false},
      {"environment variable only", [](HttpRequestSpec& r) { r.url = "{{baseUrl}}/x"; }, false},
  };
  for (const auto& c : cases) {
    // A fresh request for each row; a shared one would carry a $ reference from an earlier row
    // into the ones that expect false.
    HttpRequestSpec request;
    request.url = "http://h/";
    c.edit(request);
    EXPECT_EQ(request_has_dynamic_vars(request), c.dynamic) << c.what;
  }
}

TEST(RedactSecretsInText, MasksEnabledSecretValues) {
  struct Case {
    std::string text;
    std::vector<EnvVariable> variables;
    std::string expected;
  };
  // If abc were masked first in "abcd", the mask would be followed by a readable d. An empty
  // secret has to be skipped, as it would match at every position. In "aaa" the search for aa goes
  // on behind the first match and leaves one a.
  const Case cases[] = {
      {"token=s3cr3t&again=s3cr3t", {var("t", "s3cr3t", true, true)}, "token=" + kMask + "&again=" + kMask},
      {"s3cr3t", {var("t", "s3cr3t", false, true)}, "s3cr3t"},  // disabled
      {"s3cr3t", {var("t", "s3cr3t", true, false)}, "s3cr3t"},  // not secret
      {"anything", {var("t", "", true, true)}, "anything"},
      // Longer values first, so a secret inside another never leaves the other's tail.
      {"abcd", {var("a", "abc", true, true), var("b", "abcd", true, true)}, kMask},
      {"abcd abc", {var("a", "abc", true, true), var("b", "abcd", true, true)}, kMask + " " + kMask},
      {"aaaa", {var("a", "aa", true, true)}, kMask + kMask},  // non-overlapping, left to right
      {"aaa", {var("a", "aa", true, true)}, kMask + "a"},
      {"Secret", {var("a", "secret", true, true)}, "Secret"},  // case-sensitive
      {"", {var("a", "x", true, true)}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_secrets_in_text(c.text, c.variables), c.expected) << c.text;
}

}  // namespace
}  // namespace korvesta::workspace
