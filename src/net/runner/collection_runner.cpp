#include "net/runner/collection_runner.hpp"

namespace korvesta {

bool CollectionRunner::cancel(const std::optional<std::string>& run_id) {
  return run_id ? runs_.cancel(*run_id) : runs_.cancel_all();
}

}  // namespace korvesta
