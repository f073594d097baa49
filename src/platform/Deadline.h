#pragma once

#include <algorithm>
#include <chrono>

namespace kvx {

// Whole milliseconds left until `deadline`, rounded up so that a wait of
// that length never ends before it; 0 once it has passed.
inline int MsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 1'000'000));
}

}  // namespace kvx
