#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "models/collection.hpp"
#include "models/environment.hpp"

// The YAML workspace: `collections/*.yaml|yml` and `environments.yaml` under a root folder.
// Every operation works on the files directly and throws KorvestaError.
namespace korvesta::yaml_store {

// The environments file of a workspace.
inline constexpr std::string_view kEnvironmentsFile = "environments.yaml";

// Creates `collections`, and writes the starter environments and collection where missing.
void ensure_workspace_dir(const std::filesystem::path& root);

// Every collection file, its fileName taken from the file, sorted by lower-cased name.
std::vector<CollectionFile> list_collections(const std::filesystem::path& root);

// Completes a blank id and fileName, writes the file atomically, returns the collection as stored.
CollectionFile save_collection(const std::filesystem::path& root, CollectionFile collection);

// Like save_collection, but never over an existing entry: the file goes under the first free
// name of "<stem>.yaml", "<stem>-2.yaml", … (from its fileName), each claimed on disk, so two
// writers at once, in whatever processes, each keep a file of their own.
CollectionFile save_new_collection(const std::filesystem::path& root, CollectionFile collection);

// Moves a collection file to the system trash.
void trash_collection(const std::filesystem::path& root, std::string_view file_name);

// environments.yaml; the starter environments are written and returned when it is missing.
EnvironmentsFile load_environments(const std::filesystem::path& root);

// Writes environments.yaml atomically and returns the record written.
EnvironmentsFile save_environments(const std::filesystem::path& root, const EnvironmentsFile& environments);

}  // namespace korvesta::yaml_store
