#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "util/keyed_registry.hpp"

namespace korvesta {

// A run's cancel flag, shared by the run and its registry; starts false, only ever set to true.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Registry of running runs by id. Cancelling sets flags (sequentially consistent stores) and
// leaves the entries registered; a run removes itself when it ends.
class CancelFlags {
 public:
  // A fresh flag registered under the id; an entry with the same id is replaced.
  CancelFlag add(std::string id);
  void remove(const std::string& id);
  // Whether the id was registered.
  bool cancel(const std::string& id);
  // Whether at least one run was registered.
  bool cancel_all();
  std::size_t size() const { return runs_.size(); }

 private:
  KeyedRegistry<CancelFlag> runs_;
};

}  // namespace korvesta
