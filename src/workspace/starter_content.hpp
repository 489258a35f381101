#pragma once

#include "models/collection.hpp"
#include "models/environment.hpp"

namespace korvesta::workspace {

// The collection a workspace gets when it has none.
CollectionFile default_collection();

// The environments a workspace gets when it has no environments.yaml: dev, staging, prod.
EnvironmentsFile default_environments();

}  // namespace korvesta::workspace
