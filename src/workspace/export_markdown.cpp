#include <string>
#include <type_traits>

#include "util/unicode_space.hpp"
#include "workspace/export.hpp"

namespace korvesta::workspace {
namespace {

std::string escape_pipes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// Builds the document; every inserted value passes the secret mask before any escaping.
class MarkdownDoc {
 public:
  explicit MarkdownDoc(const SecretMask& secrets) : secrets_(secrets) {}

  MarkdownDoc& text(std::string_view literal) {
    out_ += literal;
    return *this;
  }
  MarkdownDoc& value(std::string_view raw) {
    out_ += secrets_.apply(raw);
    return *this;
  }
  MarkdownDoc& line(std::string_view literal = {}) {
    out_ += literal;
    out_ += '\n';
    return *this;
  }

  // A table of the enabled rows with a key; nothing at all when there is none.
  void key_values(std::string_view title, const std::vector<KeyValueItem>& items, bool mask) {
    bool headed = false;
    for (const KeyValueItem& item : items) {
      if (!item.enabled || trim_unicode_space(item.key).empty()) continue;
      if (!headed) {
        text("### ").text(title).line().line().line("| Key | Value |").line("|-----|-------|");
        headed = true;
      }
      text("| `").value(item.key).text("` | `");
      out_ += escape_pipes(secrets_.apply(mask_header_value(item, mask)));
      line("` |");
    }
    if (headed) line();
  }

  std::string take() { return std::move(out_); }

 private:
  const SecretMask& secrets_;
  std::string out_;
};

void write_auth(MarkdownDoc& doc, const AuthConfig& auth, bool mask) {
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, AuthBearer>) {
          doc.text("**Auth**: Bearer Token (`").value(mask_value(variant.token, mask)).line("`)").line();
        } else if constexpr (std::is_same_v<V, AuthBasic>) {
          doc.text("**Auth**: Basic (`").value(variant.username).text("` : `");
          doc.value(mask_value(variant.password, mask)).line("`)").line();
        } else if constexpr (std::is_same_v<V, AuthApiKey>) {
          doc.text("**Auth**: API Key `").value(variant.key).text("` in `").value(variant.in_location);
          doc.text("` (`").value(mask_value(variant.value, mask)).line("`)").line();
        }
      },
      auth);
}

void write_body(MarkdownDoc& doc, const BodyConfig& body) {
  std::visit(
      [&](const auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, BodyJson>) {
          doc.line("### Request Body (`application/json`)").line().line("```json").value(variant.content);
          doc.line().line("```").line();
        } else if constexpr (std::is_same_v<V, BodyRaw>) {
          doc.text("### Request Body (`").value(variant.content_type).line("`)").line().line("```");
          doc.value(variant.content).line().line("```").line();
        } else if constexpr (std::is_same_v<V, BodyForm>) {
          doc.key_values("Form Body (`application/x-www-form-urlencoded`)", variant.fields, false);
        } else if constexpr (std::is_same_v<V, BodyGraphql>) {
          doc.line("### GraphQL Query").line().line("```graphql").value(variant.query).line().line("```").line();
          doc.line("```json").value(variant.variables).line().line("```").line();
        }
      },
      body);
}

void write_checks(MarkdownDoc& doc, const HttpRequestSpec& request) {
  if (!request.assertions.empty()) {
    doc.line("### Assertions").line().line("| Kind | Target | Expected | Enabled |");
    doc.line("|------|--------|----------|---------|");
    for (const AssertionRule& rule : request.assertions) {
      doc.text("| `").text(assertion_kind_name(rule.kind)).text("` | `").value(rule.target).text("` | `");
      doc.value(rule.expected).text("` | ").text(rule.enabled ? "yes" : "no").line(" |");
    }
    doc.line();
  }
  if (!request.extractors.empty()) {
    doc.line("### Variable Extractors").line().line("| Source | Expression | Target Variable | Secret |");
    doc.line("|--------|------------|-----------------|--------|");
    for (const ResponseExtractor& extractor : request.extractors) {
      doc.text("| `").text(extractor_source_name(extractor.source)).text("` | `").value(extractor.expression);
      doc.text("` | `{{").value(extractor.target_var).text("}}` | ").text(extractor.secret ? "yes" : "no").line(" |");
    }
    doc.line();
  }
}

}  // namespace

std::string export_markdown(const CollectionFile& collection, bool mask_secrets, const SecretMask& secrets) {
  MarkdownDoc doc(secrets);
  doc.text("# ").value(collection.name).line().line();
  const std::string_view description = trim_unicode_space(collection.description);
  if (!description.empty()) doc.value(description).line().line();
  const std::string count = std::to_string(collection.requests.size());
  doc.text("> Exported by **Korvesta** \u00b7 ").text(count).line(" endpoint(s)").line();
  if (collection.requests.empty()) return doc.take();

  doc.line("## Table of Contents").line();
  std::size_t n = 0;
  for (const HttpRequestSpec& request : collection.requests) {
    doc.text(std::to_string(++n)).text(". `").value(upper_method(request.method)).text("` **").value(request.name);
    doc.text("** \u2014 `").value(request.url).line("`");
  }
  doc.line();

  n = 0;
  for (const HttpRequestSpec& request : collection.requests) {
    doc.line("---").line().text("## ").text(std::to_string(++n)).text(". ").value(request.name).line().line();
    doc.line("```http").value(upper_method(request.method)).text(" ").value(request.url).line().line("```").line();
    write_auth(doc, request.auth, mask_secrets);
    doc.key_values("Query Parameters", request.params, false);
    doc.key_values("Headers", request.headers, mask_secrets);
    write_body(doc, request.body);
    write_checks(doc, request);
  }
  return doc.take();
}

}  // namespace korvesta::workspace
