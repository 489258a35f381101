#include "workspace/export.hpp"

#include "error/korvesta_error.hpp"
#include "workspace/export_openapi.hpp"
#include "workspace/file_names.hpp"

namespace korvesta::workspace {

ExportSpecResult export_collection(const CollectionFile& collection, const std::vector<EnvVariable>& variables,
                                   ExportFormat format, bool mask_secrets) {
  const SecretMask secrets(variables, mask_secrets);
  // A collection named after a secret must not give the secret away in its file name.
  const std::string stem = sanitize_file_stem(secrets.apply(collection.name));
  ExportSpecResult result;
  result.format = format;
  switch (format) {
    case ExportFormat::Markdown:
      result.suggested_filename = stem + ".md";
      result.mime_type = "text/markdown";
      result.content = export_markdown(collection, mask_secrets, secrets);
      break;
    case ExportFormat::PostmanV21: {
      result.suggested_filename = stem + ".postman_collection.json";
      result.mime_type = "application/json";
      nlohmann::json document = export_postman_v21(collection, mask_secrets);
      secrets.apply(document);
      try {
        result.content = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
      } catch (const nlohmann::json::exception& error) {
        throw KorvestaError::json(error.what());
      }
      break;
    }
    case ExportFormat::OpenApi30:
      result.suggested_filename = stem + ".openapi.yaml";
      result.mime_type = "application/yaml";
      result.content = export_openapi_30(collection, mask_secrets, secrets);
      break;
  }
  return result;
}

}  // namespace korvesta::workspace
