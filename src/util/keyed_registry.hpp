#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvesta {

// A mutex-guarded map from id to what a running session or run shares with its controller.
// Entries leave the map before anything is done with them, so no work happens under the lock.
template <typename Value>
class KeyedRegistry {
 public:
  // Registers the value; an entry with the same id is replaced and dropped.
  void insert(std::string id, Value value) {
    std::optional<Value> replaced;
    std::lock_guard lock(mutex_);
    auto [it, inserted] = entries_.try_emplace(std::move(id), std::move(value));
    if (!inserted) {
      replaced.emplace(std::move(it->second));
      it->second = std::move(value);
    }
  }

  std::optional<Value> take(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    std::optional<Value> value(std::move(found->second));
    entries_.erase(found);
    return value;
  }

  std::vector<Value> take_all() {
    std::vector<Value> values;
    std::lock_guard lock(mutex_);
    values.reserve(entries_.size());
    for (auto& entry : entries_) values.push_back(std::move(entry.second));
    entries_.clear();
    return values;
  }

  // Copies of the registered values, the entries staying (for shared flags).
  std::optional<Value> find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }

  std::vector<Value> values() const {
    std::vector<Value> copies;
    std::lock_guard lock(mutex_);
    copies.reserve(entries_.size());
    for (const auto& entry : entries_) copies.push_back(entry.second);
    return copies;
  }

  void erase(const std::string& id) { take(id); }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Value> entries_;
};

}  // namespace korvesta
