/*
 * Reads and writes arrays of 2-, 4- and 8-byte items as raw bytes, which equal the host's values
 * only because the assertion requires a little-endian host. The swap functions reverse one item's
 * bytes in place.
 */
#include "zetmatrix/frame/byte_order.h"

#include <cstdint>
#include <utility>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the library's files are little-endian");

// A null stream gives 0 items; otherwise the result is the count of whole items transferred.
size_t zetFreadShort(void* items, size_t count, FILE* file) { return file ? fread(items, 2, count, file) : 0; }
size_t zetFreadLong(void* items, size_t count, FILE* file) { return file ? fread(items, 4, count, file) : 0; }
size_t zetFreadLongLong(void* items, size_t count, FILE* file) { return file ? fread(items, 8, count, file) : 0; }
size_t zetFwriteShort(const void* items, size_t count, FILE* file) { return file ? fwrite(items, 2, count, file) : 0; }
size_t zetFwriteLong(const void* items, size_t count, FILE* file) { return file ? fwrite(items, 4, count, file) : 0; }
size_t zetFwriteLongLong(const void* items, size_t count, FILE* file) {
  return file ? fwrite(items, 8, count, file) : 0;
}

namespace {
void reverseBytes(void* item, int width) {
  if (item == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(item);
  // Swaps from both ends toward the middle: width 4 exchanges bytes 0 and 3, then 1 and 2.
  for (int i = 0, j = width - 1; i < j; ++i, --j) std::swap(bytes[i], bytes[j]);
}
}  // namespace

void zetSwapShort(void* item) { reverseBytes(item, 2); }
void zetSwapLong(void* item) { reverseBytes(item, 4); }
void zetSwapLongLong(void* item) { reverseBytes(item, 8); }
