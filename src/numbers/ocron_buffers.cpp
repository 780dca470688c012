// The exported evaluation stack and the growing buffers of the code builders.
#include <algorithm>
#include <cstring>

#include "numbers/ocron_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/numbers/ocron.h"

namespace zet::numbers {

// Appends textLength bytes and a terminator. A null buffer gets a fresh 16-byte block, and the
// buffer grows by kZetGrowthFactor, at least one byte per step, until length + textLength + 2
// fits. On false, buffer, length and capacity keep their old usable state, except that a failed
// first allocation leaves buffer null and capacity 0. Example: length 14 and capacity 16 with 3
// new bytes need 19, so capacity grows to at least 19.
bool appendToOcronBuffer(char*& buffer, int& length, int& capacity, const char* text, int textLength) {
  if (buffer == nullptr) {
    length = 0;
    capacity = 16;
    buffer = static_cast<char*>(systemMalloc(static_cast<size_t>(capacity)));
    if (buffer == nullptr) {
      capacity = 0;
      return false;
    }
    buffer[0] = '\0';
  }
  // length must point at the terminator inside the buffer.
  if (length < 0 || capacity < 1 || length >= capacity) return false;
  long long needed = static_cast<long long>(length) + textLength + 2;  // one spare beyond the terminator
  if (needed > capacity) {
    long long grown = capacity;
    while (grown < needed) grown = std::max<long long>(grown + 1, static_cast<long long>(grown * kZetGrowthFactor));
    // capacity is an int, so growth past INT_MAX fails.
    if (grown > 0x7FFFFFFF) return false;
    void* moved = systemRealloc(buffer, static_cast<size_t>(grown));
    if (moved == nullptr) return false;
    buffer = static_cast<char*>(moved);
    capacity = static_cast<int>(grown);
  }
  std::memcpy(buffer + length, text, static_cast<size_t>(textLength));
  length += textLength;
  buffer[length] = '\0';
  return true;
}

// The end symbol is stored as an int in the parameter record and cut to a char here.
char ocronEndCharacter() { return static_cast<char>(getGlobalGocronParameters()->ocronEndSymbol); }

}  // namespace zet::numbers

// stack[0] is the top, so a push shifts every entry up one place and costs time in proportion to
// the depth. The stack holds at most kOcronStackSize - 1 entries; returns 1 on success or 0.
int pushOnOcronStack(long long* stack, int* depth, long long value) {
  if (stack == nullptr || depth == nullptr || *depth < 0) {
    dbPrintf(0, "pushOnOcronStack: no stack or illegal stack depth\n");
    return 0;
  }
  if (*depth >= kOcronStackSize - 1) {
    dbPrintf(2, "pushOnOcronStack: max stack Ptr exceeded!\n");
    return 0;
  }
  std::memmove(stack + 1, stack, sizeof(long long) * static_cast<size_t>(*depth));
  stack[0] = value;
  ++*depth;
  return 1;
}

// Returns 0 for a null or empty stack or an impossible depth, which a caller can't tell apart from
// a popped 0.
long long popFromOcronStack(long long* stack, int* depth) {
  if (stack == nullptr || depth == nullptr || *depth <= 0 || *depth > kOcronStackSize - 1) return 0;
  const long long top = stack[0];
  --*depth;
  std::memmove(stack, stack + 1, sizeof(long long) * static_cast<size_t>(*depth));
  return top;
}

// Returns the buffer, which may have moved, so callers must store the result; a null buffer starts
// a new one. On failure the old buffer comes back with nothing appended.
char* addOcronString(char* buffer, int* position, int* capacity, const char* text, int length) {
  if (position == nullptr || capacity == nullptr || (text == nullptr && length > 0) || length < 0) {
    dbPrintf(0, "addOcronString: missing position, capacity or text\n");
    return buffer;
  }
  if (!zet::numbers::appendToOcronBuffer(buffer, *position, *capacity, text, length))
    dbPrintf(0, "addOcronString: not enough memory or inconsistent buffer, nothing appended\n");
  return buffer;
}

char* addOcronItem(char* buffer, int* position, int* capacity, char item) {
  return addOcronString(buffer, position, capacity, &item, 1);
}

// Appends one int and keeps a free slot after the last item. The vector grows to at least capacity
// + 2, capped at 0x1FFFFFFF items, and retries once with factor 1.2 if the first reallocation
// fails. A null vector restarts position at 0. Returns the possibly moved vector, or the old one
// on failure.
int* addIntegerItemToOcronVector(int* vector, int* position, int* capacity, int value) {
  if (position == nullptr || capacity == nullptr || *position < 0 || *capacity < 0 ||
      (vector != nullptr && *position > *capacity)) {
    dbPrintf(0, "addIntegerItemToOcronVector: missing or inconsistent position and capacity\n");
    return vector;
  }
  if (vector == nullptr) *position = 0;
  if (vector == nullptr || *position + 1 >= *capacity) {
    const long long current = std::max(*capacity, 1);
    long long grown = std::max<long long>(current + 2, static_cast<long long>(current * kZetGrowthFactor));
    if (grown > 0x1FFFFFFF) grown = 0x1FFFFFFF;
    void* moved = systemRealloc(vector, static_cast<size_t>(grown) * sizeof(int));
    if (moved == nullptr) {
      dbPrintf(1, "addIntegerItemToOcronVector: realloc failed try again...\n");
      grown = std::max<long long>(current + 2, static_cast<long long>(current * 1.2));
      moved = systemRealloc(vector, static_cast<size_t>(grown) * sizeof(int));
    }
    if (moved == nullptr) {
      dbPrintf(0, "addIntegerItemToOcronVector: realloc failed, not enough memory...\n");
      return vector;
    }
    vector = static_cast<int*>(moved);
    *capacity = static_cast<int>(grown);
  }
  vector[(*position)++] = value;
  return vector;
}
