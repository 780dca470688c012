// Reader of code files: plain text holding ocron codes separated by whitespace.
#include <cstdio>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/gocron.h"

namespace {
// Only tab, newline, carriage return and space separate codes; any other control or space-like
// byte is treated as a non-letter and ends the read.
bool isCodeWhitespace(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool isCodeLetter(int c) { return c == '*' || c == '2' || c == 'P' || c == 'Q' || c == '^'; }
}  // namespace

// Leading whitespace is skipped. Each later run of whitespace becomes one separator item,
// including a trailing run, but only when separator is positive. For example, "2P *\n" with
// separator 10 gives {'2','P',10,'*',10}. Status is 1 when every kept byte was a code letter, and
// 0 when a non-letter stopped the read. It is -1 when the file cannot be opened or sized, -2 when
// memory runs out, and -3 when no non-whitespace byte was read.
int* readIntegerSequenceFromASCIOcronFile(char* path, int maxItems, int separator, int* count, int* status) {
  int ignoredStatus = 0;
  if (status == nullptr) status = &ignoredStatus;
  if (count != nullptr) *count = 0;
  FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    dbPrintf(0, "readIntegerSequenceFromASCIOcronFile: cannot open %s\n", path != nullptr ? path : "(null)");
    *status = -1;
    return nullptr;
  }
  // One item per byte at most: the size bounds the allocation, whatever the file holds.
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  if (size < 0) {
    dbPrintf(0, "readIntegerSequenceFromASCIOcronFile: cannot determine the size of %s\n", path);
    std::fclose(file);
    *status = -1;
    return nullptr;
  }
  // The cap keeps n within int range for the later cast into *count.
  if (size > 0x1FFFFFFF) size = 0x1FFFFFFF;
  long room = size;
  if (maxItems > 0 && maxItems < room) room = maxItems;
  int* items = static_cast<int*>(systemMalloc(static_cast<size_t>(room > 0 ? room : 1) * sizeof(int)));
  if (items == nullptr) {
    dbPrintf(0, "readIntegerSequenceFromASCIOcronFile: not enough memory for %ld items\n", room);
    std::fclose(file);
    *status = -2;
    return nullptr;
  }
  long n = 0;
  bool leading = true, inWhitespace = false;
  int result = 1;
  int c = 0;
  // Filling room stops the loop silently, so a maxItems cut still reports status 1.
  while (n < room && (c = std::fgetc(file)) != EOF) {
    if (isCodeWhitespace(c)) {
      if (!leading && !inWhitespace && separator > 0) items[n++] = separator;
      inWhitespace = true;
      continue;
    }
    leading = false;
    inWhitespace = false;
    items[n++] = c;
    if (!isCodeLetter(c)) {
      result = 0;  // any other character is kept as the last item
      break;
    }
  }
  std::fclose(file);
  // Still leading means the file was empty or held only whitespace.
  if (leading) {
    systemFree(items);
    *status = -3;
    return nullptr;
  }
  // n is at least 1 here; if the shrink fails, the larger block is still valid and is returned.
  void* shrunk = systemRealloc(items, static_cast<size_t>(n) * sizeof(int));
  if (shrunk != nullptr) items = static_cast<int*>(shrunk);
  if (count != nullptr) *count = static_cast<int>(n);
  *status = result;
  return items;
}
