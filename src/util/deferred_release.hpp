#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace korvesta {

// Runs `release` on a background thread of its own, after everything handed over before it.
// Any thread; never blocks on the release itself.
void run_release_later(std::function<void()> release);

// Destroys `value` on the background release thread, so a large buffer or parse is not
// freed on the path of an answer. What is still queued at exit is left to the process end.
template <class T>
void release_later(T&& value) {
  auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
  run_release_later([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace korvesta
