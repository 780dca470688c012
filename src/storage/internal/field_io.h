// Field-by-field reading and writing of the matrix file's fixed records (internal).
//
// A FieldWriter writes little-endian fields one after the other and remembers whether any write
// failed, so a record is written in straight-line code and checked once. A FieldReader reads the
// same way; a field the file ends before leaves its destination untouched, so the caller's
// defaults stay in place, and every later field of the record is skipped too.
#pragma once

#include <cstdio>
#include <cstring>

#include "zetmatrix/frame/byte_order.h"

namespace zet::file {

class FieldWriter {
 public:
  explicit FieldWriter(FILE* file) : _file(file), _ok(file != nullptr) {}
  void int32(int value) {
    if (_ok && zetFwriteLong(&value, 1, _file) != 1) _ok = false;
  }
  void int64(long long value) {
    if (_ok && zetFwriteLongLong(&value, 1, _file) != 1) _ok = false;
  }
  void bytes(const void* data, size_t size) {
    if (_ok && fwrite(data, 1, size, _file) != size) _ok = false;
  }
  bool ok() const { return _ok; }

 private:
  FILE* _file;
  bool _ok;
};

class FieldReader {
 public:
  explicit FieldReader(FILE* file) : _file(file), _ok(file != nullptr) {}
  // Each read stores into the destination only when the whole field arrived.
  template <typename T>
  void int32(T* destination) {
    static_assert(sizeof(T) == 4, "a 32-bit field");
    int value = 0;
    if (_ok && zetFreadLong(&value, 1, _file) == 1) {
      *destination = static_cast<T>(value);
    } else {
      _ok = false;
    }
  }
  void int64(long long* destination) {
    long long value = 0;
    if (_ok && zetFreadLongLong(&value, 1, _file) == 1) {
      *destination = value;
    } else {
      _ok = false;
    }
  }
  // Reads size bytes (at most 512, the largest field of the library's records) into destination.
  void bytes(void* destination, size_t size) {
    unsigned char buffer[512];
    if (_ok && size <= sizeof buffer && fread(buffer, 1, size, _file) == size) {
      memcpy(destination, buffer, size);
    } else {
      _ok = false;
    }
  }
  // Reads a text field of size bytes and zero-terminates it within the field.
  void text(char* destination, size_t size) {
    bytes(destination, size);
    if (size > 0) destination[size - 1] = '\0';
  }
  bool ok() const { return _ok; }

 private:
  FILE* _file;
  bool _ok;
};

// Copies at most size - 1 characters of source into destination and terminates it; null ignored.
inline void copyText(char* destination, const char* source, size_t size) {
  if (source == nullptr || size == 0) return;
  size_t length = strnlen(source, size - 1);
  memmove(destination, source, length);
  destination[length] = '\0';
}

}  // namespace zet::file
