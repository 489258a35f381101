#include <algorithm>
#include <optional>
#include <string>

#include "error/korvesta_error.hpp"
#include "util/form_urlencoded.hpp"
#include "util/random_uuid.hpp"
#include "util/unicode_space.hpp"
#include "util/url.hpp"
#include "workspace/curl.hpp"
#include "workspace/curl_options.hpp"

namespace korvesta::workspace {
namespace {

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool contains_ascii_nocase(std::string_view text, std::string_view needle) {
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                     [](char x, char y) { return ascii_lower(x) == ascii_lower(y); }) != text.end();
}

// Schemes are case-insensitive: "HTTP://h/a" must not become "https://HTTP://h/a".
bool has_http_scheme(std::string_view url) {
  const auto starts_with_nocase = [&](std::string_view prefix) {
    return url.size() >= prefix.size() && equals_ascii_nocase(url.substr(0, prefix.size()), prefix);
  };
  return starts_with_nocase("http://") || starts_with_nocase("https://");
}

// What the options said so far.
struct ParseState {
  // Empty until a method option is seen, which lets method_of tell an explicit method from an
  // inferred one.
  std::optional<std::string> method;
  std::string url;
  std::vector<KeyValueItem> headers;
  AuthConfig auth = AuthNone{};
  std::vector<std::string> data;
  bool get_switch = false;
};

void add_header(ParseState& state, std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = trim_unicode_space(line.substr(0, colon));
  const std::string_view value = trim_unicode_space(line.substr(colon + 1));
  // The value is already trimmed, so a bare "Bearer" without a token does not match and stays an
  // ordinary header row.
  const bool bearer = value.starts_with("Bearer ") || value.starts_with("bearer ");
  if (equals_ascii_nocase(name, "authorization") && bearer) {
    // 7 is the length of "Bearer ". The line becomes auth instead of a header row, so the token is
    // not held twice; other schemes stay rows.
    state.auth = AuthBearer{std::string(trim_unicode_space(value.substr(7)))};
    return;
  }
  state.headers.push_back({std::string(name), std::string(value), true});
}

void set_user(ParseState& state, std::string_view value) {
  // Only the first colon separates, so "user:a:b" gives the password "a:b".
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) {
    state.auth = AuthBasic{std::string(value), ""};
  } else {
    state.auth = AuthBasic{std::string(value.substr(0, colon)), std::string(value.substr(colon + 1))};
  }
}

void apply_option(ParseState& state, CurlEffect effect, const std::string& value) {
  switch (effect) {
    case CurlEffect::Method: {
      std::string method = value;
      std::transform(method.begin(), method.end(), method.begin(), ascii_upper);
      state.method = std::move(method);
      break;
    }
    case CurlEffect::Header:
      add_header(state, value);
      break;
    case CurlEffect::Data:
      state.data.push_back(value);
      break;
    case CurlEffect::User:
      set_user(state, value);
      break;
    case CurlEffect::Url:
      state.url = value;
      break;
    case CurlEffect::GetSwitch:
      state.get_switch = true;
      break;
    case CurlEffect::Ignore:
      break;
  }
}

void consider_url_candidate(ParseState& state, const std::string& word) {
  if (word.empty() || !state.url.empty()) return;
  // The first plain word that has a scheme or a dot wins, so "a.b/c" is accepted without a scheme.
  if (has_http_scheme(word) || word.find('.') != std::string::npos) state.url = word;
}

// Reads the option at words[index] and its value; returns the index of the last word used.
// "--name=value" and a value attached to a short letter ("-XPOST", "-sd'x'") are read like
// their spaced forms; short switches may be grouped ("-sSL").
std::size_t read_option(ParseState& state, const std::vector<std::string>& words, std::size_t index) {
  const std::string& word = words[index];
  const auto apply_with_value = [&](const CurlOption& option, std::string_view attached) {
    if (!attached.empty()) {
      apply_option(state, option.effect, std::string(attached));
    } else if (index + 1 < words.size()) {
      apply_option(state, option.effect, words[++index]);
    }
  };
  if (word.starts_with("--")) {
    const std::string_view spec = std::string_view(word).substr(2);
    const auto equals = spec.find('=');
    const CurlOption* option = find_long_curl_option(spec.substr(0, equals));
    if (option == nullptr) return index;
    if (!option->takes_value) {
      if (equals == std::string_view::npos) apply_option(state, option->effect, {});
    } else if (equals != std::string_view::npos) {
      apply_option(state, option->effect, std::string(spec.substr(equals + 1)));
    } else {
      apply_with_value(*option, {});
    }
    return index;
  }
  for (std::size_t letter = 1; letter < word.size(); ++letter) {
    const CurlOption* option = find_short_curl_option(word[letter]);
    if (option == nullptr) continue;
    if (!option->takes_value) {
      apply_option(state, option->effect, {});
      continue;
    }
    apply_with_value(*option, std::string_view(word).substr(letter + 1));
    break;
  }
  return index;
}

ParseState read_words(const std::vector<std::string>& words) {
  ParseState state;
  std::size_t index = equals_ascii_nocase(words.front(), "curl") ? 1 : 0;
  for (; index < words.size(); ++index) {
    const std::string& word = words[index];
    if (word.starts_with('-')) {
      index = read_option(state, words, index);
    } else {
      consider_url_candidate(state, word);
    }
  }
  return state;
}

// The query of a parsable URL becomes parameter rows and leaves the URL, which takes the
// parser's serialisation; any other URL stays as written.
std::vector<KeyValueItem> take_query_params(std::string& url) {
  auto parsed = Url::parse(url);
  if (!parsed || !parsed->query()) return {};
  std::vector<KeyValueItem> params;
  for (auto& [name, value] : form_urldecode(*parsed->query())) {
    params.push_back({std::move(name), std::move(value), true});
  }
  // The query is removed once its rows are built; left in place, export_curl would write each
  // parameter twice, from the URL and from the rows.
  parsed->clear_query();
  url = parsed->href();
  return params;
}

BodyConfig body_of(const ParseState& state) {
  if (state.get_switch || state.data.empty()) return BodyNone{};
  std::string content;
  for (std::size_t i = 0; i < state.data.size(); ++i) {
    if (i > 0) content += '&';
    // Several data options make one body: -d a=1 -d b=2 gives "a=1&b=2".
    content += state.data[i];
  }
  const bool json_header = std::any_of(state.headers.begin(), state.headers.end(), [](const KeyValueItem& h) {
    return equals_ascii_nocase(h.key, "content-type") && contains_ascii_nocase(h.value, "json");
  });
  const std::string_view start = trim_unicode_space(content);
  // A guess from the header or the first non-space character; the content is not parsed and keeps
  // its outer spaces. The start view points into content, so it must be tested before the move.
  if (json_header || start.starts_with('{') || start.starts_with('[')) return BodyJson{std::move(content)};
  return BodyRaw{std::move(content), "text/plain"};
}

std::string method_of(const ParseState& state) {
  if (state.get_switch) return "GET";
  if (state.method) return *state.method;
  // Without an explicit method, data implies POST, as in curl.
  return state.data.empty() ? "GET" : "POST";
}

}  // namespace

HttpRequestSpec parse_curl(std::string_view command) {
  const std::vector<std::string> words = shell_tokenize(trim_unicode_space(command));
  if (words.empty()) throw KorvestaError::invalid_input("empty cURL command");
  ParseState state = read_words(words);
  if (state.url.empty()) throw KorvestaError::invalid_input("no URL found in cURL command");

  HttpRequestSpec request;
  request.id = new_uuid_v4();
  request.method = method_of(state);
  // A URL that starts with "{{" begins with a variable, which may bring its own scheme, so none is
  // put before it.
  request.url =
      has_http_scheme(state.url) || state.url.starts_with("{{") ? state.url : "https://" + state.url;
  // Comes before the name is made, so that the name has no query: a URL ending in "/v1/items?x=1"
  // fetched with GET is named "GET items".
  request.params = take_query_params(request.url);
  const auto slash = request.url.rfind('/');
  request.name = request.method + " " + request.url.substr(slash == std::string::npos ? 0 : slash + 1);
  // body_of reads the headers to detect JSON, so it must run before they are moved out of the
  // state.
  request.body = body_of(state);
  request.headers = std::move(state.headers);
  request.auth = std::move(state.auth);
  return request;
}

}  // namespace korvesta::workspace
