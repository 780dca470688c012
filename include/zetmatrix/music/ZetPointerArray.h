// A growable array of owned or borrowed element pointers: the storage behind every track and
// track list of the music subsystem.
//
// Invariants: 0 <= count <= capacity; items[0 .. count) are non-null; the array grows by the golden
// ratio (zetGrow) when full. Whether the elements are owned is the containing class's business: the
// array never frees an element itself except through the deleter handed to clearAndDelete.
// Allocation failures are reported by return value (0), never by an exception. Not thread-safe.
#pragma once

#include <cstdlib>

#include "zetmatrix/frame/random.h"

template <typename T>
struct ZetPointerArray {
  int count = 0;
  int capacity = 0;
  T** items = nullptr;

  // Sets count 0 and makes room for `initialCapacity` pointers (elements are not freed).
  bool reset(int initialCapacity) {
    count = 0;
    void* block = realloc(items, sizeof(T*) * static_cast<size_t>(initialCapacity));
    if (block == nullptr) return false;
    items = static_cast<T**>(block);
    capacity = initialCapacity;
    return true;
  }

  void release() {
    free(items);
    items = nullptr;
    count = capacity = 0;
  }

  T* at(int index) const { return index >= 0 && index < count ? items[index] : nullptr; }

  // Appends a non-null element; 0 when the element is null or memory runs out.
  int add(T* element) { return insertAt(count, element); }

  int insertAt(int index, T* element) {
    if (element == nullptr || index < 0 || index > count) return 0;
    if (count == capacity) {
      int grown = zetGrow(capacity);
      if (grown <= capacity) grown = capacity + 4;
      void* block = realloc(items, sizeof(T*) * static_cast<size_t>(grown));
      if (block == nullptr) return 0;
      items = static_cast<T**>(block);
      capacity = grown;
    }
    for (int i = count; i > index; i--) items[i] = items[i - 1];
    items[index] = element;
    count++;
    return 1;
  }

  // Removes the pointer at index and closes the gap; returns it (null for a bad index).
  T* removeAt(int index) {
    if (index < 0 || index >= count) return nullptr;
    T* element = items[index];
    for (int i = index; i + 1 < count; i++) items[i] = items[i + 1];
    count--;
    return element;
  }

  template <typename Deleter>
  void clearAndDelete(Deleter deleter) {
    for (int i = 0; i < count; i++) deleter(items[i]);
    count = 0;
  }

  // Sorts with a qsort comparison of pointers to element pointers, only when a neighbouring pair
  // is out of order (most tracks arrive sorted).
  void sortIfNeeded(int (*compare)(const void*, const void*)) {
    if (compare == nullptr) return;
    for (int i = 0; i + 1 < count; i++) {
      if (compare(&items[i], &items[i + 1]) > 0) {
        qsort(items, static_cast<size_t>(count), sizeof(T*), compare);
        return;
      }
    }
  }
};
