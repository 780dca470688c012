// Reading and writing groups of little-endian int32 values of the information records.
//
// Each helper returns true only when every value was transferred, so a record reader can stop at
// the first short read and a writer can report a full disk instead of ignoring it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/frame/byte_order.h"
#include "zetmatrix/frame/debug.h"

namespace zet {

inline bool readInts(FILE* file, int32_t* values, size_t count) {
  return count == 0 || zetFreadLong(values, count, file) == count;
}
inline bool readInt(FILE* file, int32_t& value) { return readInts(file, &value, 1); }
inline bool writeInts(FILE* file, const int32_t* values, size_t count) {
  return count == 0 || zetFwriteLong(values, count, file) == count;
}
inline bool writeInt(FILE* file, int32_t value) { return writeInts(file, &value, 1); }
inline bool readLongLong(FILE* file, int64_t& value) { return zetFreadLongLong(&value, 1, file) == 1; }
inline bool writeLongLong(FILE* file, int64_t value) { return zetFwriteLongLong(&value, 1, file) == 1; }

// Stores the length of the record that began at `start` (up to the current position) in its first
// int32 and returns to the end. The length is also handed back in `length`.
inline bool patchRecordLength(FILE* file, long start, int32_t& length) {
  const long end = ftell(file);
  if (end < start) return false;
  length = static_cast<int32_t>(end - start);
  return fseek(file, start, SEEK_SET) == 0 && writeInt(file, length) && fseek(file, end, SEEK_SET) == 0;
}

// Ends the information record of matrixID that began at `start`: when every write succeeded, its
// length word is patched. 1, or -1 after saying that the write failed.
inline int finishRecord(FILE* file, long start, int32_t& length, bool written, int matrixID) {
  if (written && patchRecordLength(file, start, length)) return 1;
  dbPrintf(0, "writeUpdateInfo: write error for matrixID %d\n", matrixID);
  return -1;
}

}  // namespace zet
