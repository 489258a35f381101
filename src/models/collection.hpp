/*
 * Describes a collection as an id, a name and an ordered list of requests, with the table that the
 * JSON and YAML codecs both use. Each request is read and written through its own table, nested
 * under "requests".
 */
#pragma once

#include <string>
#include <vector>

#include "models/field_table.hpp"
#include "models/request.hpp"

namespace korvesta {

// One collection: one YAML file in the workspace's collections folder.
struct CollectionFile {
  std::string id;
  std::string name;
  std::string file_name;
  std::string description;
  // Order is part of the data: it is kept in the file and counts in operator==.
  std::vector<HttpRequestSpec> requests;

  bool operator==(const CollectionFile&) const = default;
};

template <>
struct RecordTraits<CollectionFile> {
  static constexpr std::string_view expecting = "struct CollectionFile";
  // Only id and name have to be present; a text with just these two gives empty strings for the
  // rest and no requests.
  static constexpr auto fields = std::make_tuple(required_field("id", &CollectionFile::id),
                                                 required_field("name", &CollectionFile::name),
                                                 default_field("fileName", &CollectionFile::file_name),
                                                 default_field("description", &CollectionFile::description),
                                                 default_field("requests", &CollectionFile::requests));
};

}  // namespace korvesta
