// Factory helper for the music classes that need an init() after construction.
#pragma once

#include <new>

// A new T whose init() succeeded, or null (nothing is thrown when memory runs out).
template <typename T>
T* zetCreateInitialised() {
  T* object = new (std::nothrow) T();
  if (object != nullptr && !object->init()) {
    delete object;
    return nullptr;
  }
  return object;
}
