// Recording of training sequences into the packed update sequence of a medium record.
//
// Each item is stored coordinate after coordinate in the byte size chosen for its coordinate
// (1, 2, 4 or 8 bytes, little-endian; a negative size marks a signed value). Four items of the
// byte 10 close each recorded sequence.
#include <cstdlib>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

namespace {
// Picks the first size in a fixed order that holds the whole range, negative meaning signed. For
// example, min 0 and max 200 fails the signed-byte test and gives 1; min -5 and max 300 gives -2;
// min -1 and max 70000 gives -4.
int chooseSize(long long minimum, long long maximum) {
  if (minimum >= -128 && maximum <= 127) return -1;
  if (minimum >= 0 && maximum <= 255) return 1;
  if (minimum >= -32768 && maximum <= 32766) return -2;
  if (minimum >= 0 && maximum <= 65535) return 2;
  if (maximum == 2147483647) return minimum >= 0 ? 4 : -8;
  return -4;
}

// Writes the value in |size| bytes. Sizes below 8 take the low bytes of the 32-bit pattern, least
// significant first, while size 8 copies the sign-extended 64-bit value.
void pack(unsigned char* out, int value, int size) {
  const int bytes = size < 0 ? -size : size;
  if (bytes == 8) {
    const long long wide = value;  // sign-extended
    std::memcpy(out, &wide, 8);
    return;
  }
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int b = 0; b < bytes && b < 4; ++b) out[b] = static_cast<unsigned char>(bits >> (8 * b));
}
}  // namespace

// The sum of the absolute coordinate sizes, or 0 without a size array; for example, sizes -1 and 2
// give 3 bytes per item.
int ZetMatrixMediumInfo::getBytesPerUpdateItem() const {
  int bytes = 0;
  for (int c = 0; c < _coordinateDimension && _sizeOfCoordinateDimensions != nullptr; ++c)
    bytes += _sizeOfCoordinateDimensions[c] < 0 ? -_sizeOfCoordinateDimensions[c] : _sizeOfCoordinateDimensions[c];
  return bytes;
}

// length counts ints, so the sequence has n = length / coordinates items and any remainder is
// dropped. Returns 1 after packing, and 0 on bad arguments, an oversized buffer or a failed
// allocation.
int ZetMatrixMediumInfo::generateUpdateInfoSequence(int* flat, int length) {
  const int coordinates = _coordinateDimension;
  if (flat == nullptr || length <= 0 || coordinates <= 0 || _sizeOfCoordinateDimensions == nullptr) return 0;
  const int n = length / coordinates;
  const int oldLength = _lengthOfUpdateSequence;
  _totalLengthOfAllUpdateSequences += n;
  _lengthOfUpdateSequence = n;

  int remembered[64];
  for (int c = 0; c < coordinates; ++c) remembered[c] = _sizeOfCoordinateDimensions[c];
  for (int c = 0; c < coordinates; ++c) {
    // Each coordinate's observed range chooses its size through chooseSize; with no items (n 0)
    // the size falls back to -1.
    long long minimum = 500001, maximum = -500001;
    for (int i = 0; i < n; ++i) {
      const int v = flat[i * coordinates + c];
      if (v < minimum) minimum = v;
      if (v > maximum) maximum = v;
    }
    setSizeOfCoordDimension(c, n > 0 ? chooseSize(minimum, maximum) : -1);
  }
  // Makes room for the four closing items.
  _lengthOfUpdateSequence += 4;

  int firstNewItem = 0;
  // Appending with an existing sequence puts back the sizes held before this call, so old and new
  // items share one layout. The new items follow the oldLength items already stored, and a
  // differing size is only reported.
  if (_updateSequence != nullptr && _addSequenceToUpdateInfoMode == 1) {
    // Appending keeps the sizes of the sequences already stored.
    bool changed = false;
    for (int c = 0; c < coordinates; ++c) {
      if (_sizeOfCoordinateDimensions[c] != remembered[c]) changed = true;
      _sizeOfCoordinateDimensions[c] = remembered[c];
    }
    if (changed) {
      dbPrintf(0, "########## Error from generateUpdateInfoSequence: SizeOfCoordinateDimensions unexpected\n");
      dbPrintf(0, "########## update sequence may contain invalid data...\n");
    }
    firstNewItem = oldLength;
    _lengthOfUpdateSequence += oldLength;
  }
  const int itemBytes = getBytesPerUpdateItem();
  const long long bytes = static_cast<long long>(_lengthOfUpdateSequence) * itemBytes;
  // Rejects a zero item size and buffers above 2^31 bytes. On either failure the length is set
  // back to the count of items kept.
  if (itemBytes <= 0 || bytes > (1LL << 31)) {
    dbPrintf(0, "generateUpdateInfoSequence: update sequence too long\n");
    _lengthOfUpdateSequence = firstNewItem;
    return 0;
  }
  // Appending grows the old buffer with realloc. Otherwise a fresh block replaces it, and the old
  // one is freed only after the new allocation succeeded.
  unsigned char* buffer = static_cast<unsigned char*>(
      firstNewItem > 0 ? std::realloc(_updateSequence, static_cast<size_t>(bytes)) : std::malloc(static_cast<size_t>(bytes)));
  if (buffer == nullptr) {
    dbPrintf(0, "generateUpdateInfoSequence: out of memory\n");
    _lengthOfUpdateSequence = firstNewItem;
    return 0;
  }
  if (firstNewItem == 0) std::free(_updateSequence);
  _updateSequence = buffer;
  unsigned char* out = buffer + static_cast<size_t>(firstNewItem) * itemBytes;
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < coordinates; ++c) {
      const int size = _sizeOfCoordinateDimensions[c];
      pack(out, flat[i * coordinates + c], size);
      out += size < 0 ? -size : size;
    }
  // Four items made of byte 10, itemBytes bytes each, close the sequence.
  std::memset(out, 10, static_cast<size_t>(4) * itemBytes);
  return 1;
}
