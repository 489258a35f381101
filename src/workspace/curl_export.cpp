#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "net/http/response_view.hpp"
#include "net/redact.hpp"
#include "util/form_urlencoded.hpp"
#include "util/unicode_space.hpp"
#include "workspace/curl.hpp"
#include "workspace/env.hpp"
#include "workspace/export.hpp"

namespace korvesta::workspace {
namespace {

// C0 controls but the line feed, DEL and C1 controls: a terminal or line editor may act on
// them when the command is pasted, so they never appear raw.
bool needs_escape(char32_t code_point) {
  // Needs whole code points: the UTF-8 bytes of U+00C9 are C3 89, and 0x89 taken alone would look
  // like a C1 control.
  return (code_point < 0x20 && code_point != '\n') || (code_point >= 0x7f && code_point <= 0x9f);
}

void append_single_quoted(std::string& out, std::string_view text) {
  out += '\'';
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
}

void append_ansi_c_quoted(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "$'";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Works byte by byte, so a control character of two bytes gives two escapes: U+0085 becomes
    // $'\xc2\x85'.
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
  out += '\'';
}

bool is_bare_method(std::string_view method) {
  // An empty method is not bare, so it is quoted as '' and still takes its place as the word after
  // -X.
  return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool is_get(std::string_view method) {
  return ascii_upper(std::string(method)) == "GET";
}

// The URL with the encoded query appended where the engine puts it: after any query the URL
// has, before its fragment.
std::string with_query(const std::string& url, const std::string& query) {
  if (query.empty()) return url;
  const std::size_t fragment = std::min(url.find('#'), url.size());
  const std::size_t mark = url.find('?');
  const bool has_query = mark < fragment;
  const bool query_empty = has_query && mark + 1 == fragment;
  const std::string joiner = !has_query ? "?" : query_empty ? "" : "&";
  return url.substr(0, fragment) + joiner + query + url.substr(fragment);
}

using MaskText = std::function<std::string(std::string_view)>;

// The value with `mask` applied to every text in it, member names included.
nlohmann::json masked_json(const nlohmann::json& value, const MaskText& mask) {
  if (value.is_string()) return mask(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(masked_json(item, mask));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value.items()) out[mask(key)] = masked_json(item, mask);
    return out;
  }
  return value;
}

// Texts are masked before the JSON writer escapes them: an escaped secret no longer
// matches its value.
std::string graphql_payload(const BodyGraphql& body, const MaskText& mask) {
  auto variables = net::parse_response_json(body.variables);
  nlohmann::json payload = nlohmann::json::object();
  payload["query"] = mask(body.query);
  payload["variables"] = variables ? masked_json(*variables, mask) : nlohmann::json::object();
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The words of the command; texts from the request are masked (when asked) before quoting,
// so a secret is found whatever quoting it needs and masking cannot break the quoting.
class CommandWords {
 public:
  // Secret variables are masked whether enabled or not, as in the exports.
  CommandWords(const std::vector<EnvVariable>& variables, bool mask_secrets)
      : secrets_(mask_secrets ? variables : std::vector<EnvVariable>{}, SecretScope::All, kSecretMask),
        mask_secrets_(mask_secrets) {}

  // Appends without quoting or masking, so it must only get fixed words such as "-H", never text
  // from the request.
  void option(std::string_view word) { append(word); }

  void value(std::string_view text) { append(shell_quote(masked(text))); }
  // A text built from masked pieces.
  void masked_value(std::string_view text) { append(shell_quote(text)); }

  // Enabled rows with a key, form-urlencoded as the engine sends them (query keys trimmed,
  // form field keys as entered); secrets are masked in the raw texts, so they are found in
  // any spelling, and the mask itself stays unencoded.
  std::string form(const std::vector<KeyValueItem>& rows, bool trim_keys) const {
    std::string out;
    for (const auto& row : rows) {
      const std::string_view key = trim_unicode_space(row.key);
      if (!row.enabled || key.empty()) continue;
      if (!out.empty()) out += '&';
      append_encoded(out, trim_keys ? key : std::string_view(row.key));
      out += '=';
      append_encoded(out, row.value);
    }
    return out;
  }

  void method(std::string_view method) {
    const std::string text = masked(ascii_upper(std::string(method)));
    // Tested after masking, because the masked text may hold characters that need quotes.
    append(is_bare_method(text) ? text : shell_quote(text));
  }

  std::string take() { return std::move(command_); }

  std::string masked(std::string_view text) const { return secrets_.apply(text); }

  // A credential field or sensitive header value, judged as written before interpolation: the
  // exports' rule hides all but a blank value and one whole "{{name}}" reference.
  bool hides(std::string_view written) const {
    return mask_secrets_ && mask_value(written, true) == kExportMask;
  }

  // "name: scheme value" with the value hidden whole or masked like any text.
  void header(std::string_view name, std::string_view scheme, std::string_view text, bool hidden) {
    option("-H");
    const std::string start = std::string(name) + ": " + std::string(scheme);
    if (hidden) {
      masked_value(masked(start) + std::string(kExportMask));
    } else {
      value(start + std::string(text));
    }
  }

 private:
  void append_encoded(std::string& out, std::string_view raw) const {
    const std::string text = masked(raw);
    std::size_t start = 0;
    for (std::size_t hit; mask_secrets_ && (hit = text.find(kSecretMask, start)) != std::string::npos;
         start = hit + kSecretMask.size()) {
      form_urlencode_append(out, std::string_view(text).substr(start, hit - start));
      out += kSecretMask;
    }
    form_urlencode_append(out, std::string_view(text).substr(start));
  }

  void append(std::string_view word) {
    if (!command_.empty()) command_ += ' ';
    command_ += word;
  }

  const SecretMask secrets_;
  const bool mask_secrets_;
  std::string command_;
};

// `written` is the request's authentication before interpolation.
void add_auth(CommandWords& words, const AuthConfig& auth, const AuthConfig& written) {
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        const V& before = std::get<V>(written);
        if constexpr (std::is_same_v<V, AuthBearer>) {
          if (variant.token.empty()) return;
          words.header("Authorization", "Bearer ", variant.token, words.hides(before.token));
        } else if constexpr (std::is_same_v<V, AuthBasic>) {
          words.option("-u");
          if (words.hides(before.password)) {
            words.masked_value(words.masked(variant.username + ":") + std::string(kExportMask));
          } else {
            words.value(variant.username + ":" + variant.password);
          }
        } else if constexpr (std::is_same_v<V, AuthApiKey>) {
          if (variant.in_location != "header" || variant.key.empty()) return;
          words.header(variant.key, "", variant.value, words.hides(before.value));
        }
      },
      auth);
}

void add_body(CommandWords& words, const BodyConfig& body) {
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, BodyJson> || std::is_same_v<V, BodyRaw>) {
          words.option("--data-raw");
          words.value(variant.content);
        } else if constexpr (std::is_same_v<V, BodyForm>) {
          const std::string fields = words.form(variant.fields, false);
          if (fields.empty()) return;
          words.option("-d");
          words.masked_value(fields);
        } else if constexpr (std::is_same_v<V, BodyGraphql>) {
          words.option("--data-raw");
          words.value(graphql_payload(variant, [&](std::string_view text) { return words.masked(text); }));
        }
      },
      body);
}

}  // namespace

std::string shell_quote(std::string_view text) {
  std::string out;
  std::size_t run_start = 0;
  bool run_escaped = false;
  const auto flush = [&](std::size_t end) {
    // Skips the empty run that arises when the text starts with a control character.
    if (end == run_start) return;
    const std::string_view run = text.substr(run_start, end - run_start);
    run_escaped ? append_ansi_c_quoted(out, run) : append_single_quoted(out, run);
    run_start = end;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const bool escaped = needs_escape(decode_utf8_at(text, pos, length));
    if (escaped != run_escaped) {
      // Must run before run_escaped changes, since flush quotes the finished run in the old style.
      // Adjacent pieces form one shell word: a, tab, b becomes 'a'$'\x09''b'.
      flush(pos);
      run_escaped = escaped;
    }
    pos += length;
  }
  flush(text.size());
  // Without this an empty text would vanish from the command and the next word would take its
  // place.
  if (out.empty()) out = "''";
  return out;
}

std::string export_curl(const HttpRequestSpec& original, const std::vector<EnvVariable>& variables,
                        bool mask_secrets) {
  const HttpRequestSpec request = interpolate_request(original, variables);
  CommandWords words(variables, mask_secrets);
  words.option("curl");
  if (!is_get(request.method)) {
    words.option("-X");
    words.method(request.method);
  }
  words.masked_value(with_query(words.masked(request.url), words.form(request.params, true)));
  for (std::size_t i = 0; i < request.headers.size(); ++i) {
    const KeyValueItem& header = request.headers[i];
    if (!header.enabled || header.key.empty()) continue;
    const bool hidden = net::is_sensitive_header(header.key) && words.hides(original.headers[i].value);
    words.header(header.key, "", header.value, hidden);
  }
  add_auth(words, request.auth, original.auth);
  add_body(words, request.body);
  return words.take();
}

}  // namespace korvesta::workspace
