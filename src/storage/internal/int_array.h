// Small helpers for the owned int32 arrays of the information records.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zet {

// Resizes an owned int32 array from oldCount to newCount entries, filling new entries with fill.
// Returns the new array, or null (leaving the old one untouched) when memory runs out.
inline int32_t* resizeIntArray(int32_t* array, int oldCount, int newCount, int32_t fill) {
  if (newCount < 1) newCount = 1;
  auto* grown = static_cast<int32_t*>(std::realloc(array, sizeof(int32_t) * static_cast<size_t>(newCount)));
  if (grown == nullptr) return nullptr;
  if (array == nullptr) oldCount = 0;
  for (int i = oldCount < 0 ? 0 : oldCount; i < newCount; ++i) grown[i] = fill;
  return grown;
}

inline int32_t* newIntArray(int count, int32_t fill) { return resizeIntArray(nullptr, 0, count, fill); }

}  // namespace zet
