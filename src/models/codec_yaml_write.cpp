/*
 * Writes a record as YAML text by handing it to yaml_out::write_entries at the outermost level.
 * The template body is only visible here, so the list at the end decides which types can be
 * written; it holds the same eight records as the YAML reader list.
 */
#include "models/codec.hpp"
#include "models/yaml_writer.hpp"

namespace korvesta {

template <class T>
std::string write_yaml_document(const T& value) {
  std::string out;
  // The hint estimates compact JSON, so it is doubled for YAML's line breaks and indentation. It
  // only affects allocation: a low guess makes the string grow.
  out.reserve(json_out::size_hint(value) * 2);
  yaml_out::write_entries(out, value, 0, false);
  return out;
}

template std::string write_yaml_document<CollectionFile>(const CollectionFile&);
template std::string write_yaml_document<EnvironmentsFile>(const EnvironmentsFile&);
template std::string write_yaml_document<HttpRequestSpec>(const HttpRequestSpec&);
template std::string write_yaml_document<KeyValueItem>(const KeyValueItem&);
template std::string write_yaml_document<EnvironmentProfile>(const EnvironmentProfile&);
template std::string write_yaml_document<EnvVariable>(const EnvVariable&);
template std::string write_yaml_document<AssertionRule>(const AssertionRule&);
template std::string write_yaml_document<ResponseExtractor>(const ResponseExtractor&);

}  // namespace korvesta
