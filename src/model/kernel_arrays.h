// Helpers for the kernel arrays of the medium information record: an array of C coordinate
// arrays of int32, each of the same capacity, all allocated with malloc and owned by the record.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zet {

inline void freeKernelArray(int32_t**& array, int coordinates) {
  if (array == nullptr) return;
  for (int c = 0; c < coordinates; ++c) std::free(array[c]);
  std::free(array);
  array = nullptr;
}

// C zeroed coordinate arrays of `capacity` entries (at least one pointer slot and one entry each,
// so a record with coordinate dimension 0 still owns valid arrays). Null when memory runs out.
inline int32_t** newKernelArray(int coordinates, int capacity) {
  if (capacity < 1) capacity = 1;
  auto** array = static_cast<int32_t**>(std::calloc(coordinates > 0 ? coordinates : 1, sizeof(int32_t*)));
  if (array == nullptr) return nullptr;
  for (int c = 0; c < coordinates; ++c) {
    array[c] = static_cast<int32_t*>(std::calloc(static_cast<size_t>(capacity), sizeof(int32_t)));
    if (array[c] == nullptr) {
      freeKernelArray(array, c);
      return nullptr;
    }
  }
  return array;
}

// Grows every coordinate array from oldCapacity to newCapacity entries (new entries zeroed).
inline bool growKernelArray(int32_t** array, int coordinates, int oldCapacity, int newCapacity) {
  if (array == nullptr) return false;
  for (int c = 0; c < coordinates; ++c) {
    auto* grown = static_cast<int32_t*>(std::realloc(array[c], sizeof(int32_t) * static_cast<size_t>(newCapacity)));
    if (grown == nullptr) return false;
    if (newCapacity > oldCapacity)
      std::memset(grown + oldCapacity, 0, sizeof(int32_t) * static_cast<size_t>(newCapacity - oldCapacity));
    array[c] = grown;
  }
  return true;
}

}  // namespace zet
