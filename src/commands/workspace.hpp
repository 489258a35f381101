#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/collection.hpp"
#include "models/environment.hpp"
#include "models/field_table.hpp"
#include "models/response.hpp"

namespace korvesta {

class AppState;

// What init_workspace answers: the folder opened and everything in it.
struct WorkspaceSnapshot {
  std::string workspace_path;
  std::vector<CollectionFile> collections;
  EnvironmentsFile environments;
};

template <>
struct RecordTraits<WorkspaceSnapshot> {
  static constexpr std::string_view expecting = "struct WorkspaceSnapshot";
  static constexpr auto fields = std::make_tuple(field("workspacePath", &WorkspaceSnapshot::workspace_path),
                                                 field("collections", &WorkspaceSnapshot::collections),
                                                 field("environments", &WorkspaceSnapshot::environments));
};

}  // namespace korvesta

// Bodies of the workspace store commands. Each throws KorvestaError; all but trash_collection
// prepare the workspace folder first.
namespace korvesta::commands::workspace {

// Opens the settings' workspace, or `custom_path` (stored in the settings first) when it holds
// more than white space.
WorkspaceSnapshot init_workspace(AppState& state, const std::optional<std::string>& custom_path);

std::vector<CollectionFile> list_collections(AppState& state);

CollectionFile save_collection(AppState& state, const CollectionFile& collection);

void trash_collection(AppState& state, std::string_view file_name);

EnvironmentsFile load_environments(AppState& state);

EnvironmentsFile save_environments(AppState& state, const EnvironmentsFile& environments);

// The collection whose id or fileName is `collection_id`, exported with every environment
// variable as a masking candidate (none when environments.yaml cannot be read).
ExportSpecResult export_collection_spec(AppState& state, std::string_view collection_id, ExportFormat format,
                                        bool mask_secrets);

// Imports an API description and stores it under a file name no other collection has, so
// importing never replaces a file: "<stem>.yaml", else "<stem>-2.yaml", "<stem>-3.yaml", ….
CollectionFile import_spec_collection(AppState& state, std::string_view raw_spec);

// Writes an export to a path the user chose (trimmed; missing folders are created) and answers
// that path. Throws INVALID_INPUT for an empty path and IO_ERROR for a folder or a failed write.
std::string save_exported_spec(std::string_view file_path, std::string_view content);

}  // namespace korvesta::commands::workspace
