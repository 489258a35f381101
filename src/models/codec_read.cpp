/*
 * Turns parsed JSON or YAML text into records through one shared reader, codec_read::read_value,
 * which sees either input as a Source. The templates are defined here and not in the header, so
 * callers link only against the types instantiated at the end. Adding a readable type therefore
 * means adding a line to those lists.
 */
#include <nlohmann/json.hpp>

#include "models/codec.hpp"
#include "models/read_messages.hpp"
#include "models/record_reader.hpp"
#include "models_ext/yaml_tree.hpp"

namespace korvesta {

template <class T>
T read_json(const nlohmann::json& value) {
  // Value-initialised first, so the struct's default member initializers are in place before
  // reading and survive for defaulted fields that are absent.
  T out{};
  codec_read::read_value(codec_read::Source::json_root(value), out);
  return out;
}

template <class T>
T read_yaml_document(std::string_view yaml_text) {
  // Kept in a local because the Source below is built on its root node.
  const YamlDocument document = parse_yaml_document(yaml_text);
  T out{};
  codec_read::read_value(codec_read::Source::yaml_root(*document.root), out);
  // Checked after reading, so a fault in the first document is reported ahead of the complaint
  // about a second one.
  if (document.more_documents) throw ReadError(read_messages::more_than_one_document());
  return out;
}

// Explicit instantiation emits the code for T in this file; using a type not listed compiles but
// fails to link.
#define KORVESTA_JSON_READER(T) template T read_json<T>(const nlohmann::json&);
#define KORVESTA_YAML_READER(T) template T read_yaml_document<T>(std::string_view);

KORVESTA_JSON_READER(KeyValueItem)
KORVESTA_JSON_READER(HttpRequestSpec)
KORVESTA_JSON_READER(AuthConfig)
KORVESTA_JSON_READER(BodyConfig)
KORVESTA_JSON_READER(AssertionRule)
KORVESTA_JSON_READER(AssertionKind)
KORVESTA_JSON_READER(ResponseExtractor)
KORVESTA_JSON_READER(ExtractorSource)
KORVESTA_JSON_READER(EnvVariable)
KORVESTA_JSON_READER(EnvironmentProfile)
KORVESTA_JSON_READER(EnvironmentsFile)
KORVESTA_JSON_READER(CollectionFile)
KORVESTA_JSON_READER(ExportFormat)
KORVESTA_JSON_READER(CollectionRunRequest)
KORVESTA_JSON_READER(MockRule)
KORVESTA_JSON_READER(BenchmarkConfig)
KORVESTA_JSON_READER(AppSettings)
KORVESTA_JSON_READER(std::vector<KeyValueItem>)
KORVESTA_JSON_READER(std::vector<EnvVariable>)
KORVESTA_JSON_READER(std::vector<MockRule>)
KORVESTA_JSON_READER(std::vector<HttpRequestSpec>)
KORVESTA_JSON_READER(std::vector<std::string>)
KORVESTA_JSON_READER(std::string)
KORVESTA_JSON_READER(bool)
KORVESTA_JSON_READER(std::uint16_t)
KORVESTA_JSON_READER(std::uint64_t)
KORVESTA_JSON_READER(std::optional<std::string>)

KORVESTA_YAML_READER(CollectionFile)
KORVESTA_YAML_READER(EnvironmentsFile)
KORVESTA_YAML_READER(HttpRequestSpec)
KORVESTA_YAML_READER(KeyValueItem)
KORVESTA_YAML_READER(EnvironmentProfile)
KORVESTA_YAML_READER(EnvVariable)
KORVESTA_YAML_READER(AssertionRule)
KORVESTA_YAML_READER(ResponseExtractor)

}  // namespace korvesta
