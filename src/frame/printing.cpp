/*
 * Console helpers: s_printf formats into a fixed buffer before printing, the printJava functions
 * dump arrays of 32-bit, 8-bit, 64-bit or pointer elements one per line, and
 * getExpectedMatrixMemory returns a fixed figure.
 */
#include "zetmatrix/frame/printing.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {
char g_printBuffer[8192];
}

int s_printf(const char* format, ...) {
  if (format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  // Longer output is cut to the buffer's first 8191 characters, and the result is what printf
  // wrote, not n.
  int n = vsnprintf(g_printBuffer, sizeof g_printBuffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  return printf("%s", g_printBuffer);
}

void s_flushStdOut() { fflush(stdout); }

int printJavaIntPointer(void* pointer, int length) {
  printf("printJavaIntPointer %p (length %d):\n", pointer, length);
  // A null pointer prints only the header and the blank line; every one of these functions returns
  // 1.
  if (pointer != nullptr)
    for (int i = 0; i < length; ++i) printf("p(%d) = %d\n", i, static_cast<int32_t*>(pointer)[i]);
  printf("\n");
  return 1;
}

int printJavaBytePointer(void* pointer, int length) {
  printf("printJavaBytePointer %p (length %d):\n", pointer, length);
  if (pointer != nullptr)
    for (int i = 0; i < length; ++i) printf("p(%d) = %d\n", i, static_cast<int8_t*>(pointer)[i]);
  printf("\n");
  return 1;
}

int printJavaLongPointer(void* pointer, int length) {
  printf("printJavaLongPointer %p (length %d):\n", pointer, length);
  if (pointer != nullptr)
    for (int i = 0; i < length; ++i) printf("p(%d) = %ld\n", i, static_cast<long>(static_cast<int64_t*>(pointer)[i]));
  printf("\n");
  return 1;
}

int printJavaPointerPointer(void* pointer, int length) {
  printf("printJavaPointerPointer %p (length %d):\n", pointer, length);
  if (pointer != nullptr)
    for (int i = 0; i < length; ++i) printf("p(%d) = %p\n", i, static_cast<void**>(pointer)[i]);
  printf("\n");
  return 1;
}

// 64000 when a, b and c are positive and d is not negative, else 0.
int getExpectedMatrixMemory(int a, int b, int c, int d) { return (a > 0 && b > 0 && c > 0 && d >= 0) ? 64000 : 0; }
