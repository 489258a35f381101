/*
 * Models environments as nested records: a file holds profiles, and a profile holds variables.
 * Each level has its own table, so reading or writing an EnvironmentsFile walks down through all
 * three. The active profile is named by its id alone, not by a pointer or an index.
 */
#pragma once

#include <string>
#include <vector>

#include "models/field_table.hpp"

namespace korvesta {

struct EnvVariable {
  std::string key;
  std::string value;
  // Plain data to the codec: the value is written out in full whether or not this is set.
  bool secret = false;
  bool enabled = true;

  bool operator==(const EnvVariable&) const = default;
};

struct EnvironmentProfile {
  std::string id;
  std::string name;
  // A list and not a map, so order is kept and the type allows repeated keys.
  std::vector<EnvVariable> variables;

  bool operator==(const EnvironmentProfile&) const = default;
};

// The whole environments.yaml document.
struct EnvironmentsFile {
  // Nothing here checks that a profile with this id exists; users of the record have to handle an
  // id that matches none.
  std::string active_id;
  std::vector<EnvironmentProfile> profiles;

  bool operator==(const EnvironmentsFile&) const = default;
};

template <>
struct RecordTraits<EnvVariable> {
  static constexpr std::string_view expecting = "struct EnvVariable";
  static constexpr auto fields = std::make_tuple(
      required_field("key", &EnvVariable::key), required_field("value", &EnvVariable::value),
      default_field("secret", &EnvVariable::secret), default_field("enabled", &EnvVariable::enabled));
};

template <>
struct RecordTraits<EnvironmentProfile> {
  static constexpr std::string_view expecting = "struct EnvironmentProfile";
  static constexpr auto fields = std::make_tuple(required_field("id", &EnvironmentProfile::id),
                                                 required_field("name", &EnvironmentProfile::name),
                                                 default_field("variables", &EnvironmentProfile::variables));
};

template <>
struct RecordTraits<EnvironmentsFile> {
  static constexpr std::string_view expecting = "struct EnvironmentsFile";
  // Both keys must be present even when there is nothing to say: an empty file record still
  // carries an empty activeId and an empty profiles list.
  static constexpr auto fields = std::make_tuple(required_field("activeId", &EnvironmentsFile::active_id),
                                                 required_field("profiles", &EnvironmentsFile::profiles));
};

}  // namespace korvesta
