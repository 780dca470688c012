// Printing helpers of the exported interface.
#pragma once

#include "zetmatrix/export.h"

// Formats into one process-wide buffer (8191 characters at most, longer output is cut) and prints
// it with "%s" to standard output. Returns the number of characters printed.
ZET_EXPORT int s_printf(const char* format, ...) ZET_PRINTF_FORMAT(1, 2);
ZET_EXPORT void s_flushStdOut();

// Diagnostic dumps of host arrays: a header line with the pointer and length, one line per element
// when the pointer is not null, then an empty line. Each returns 1.
ZET_EXPORT int printJavaIntPointer(void* pointer, int length);
ZET_EXPORT int printJavaBytePointer(void* pointer, int length);
ZET_EXPORT int printJavaLongPointer(void* pointer, int length);
ZET_EXPORT int printJavaPointerPointer(void* pointer, int length);

// 64000 when the first three arguments are positive and the fourth is not negative, else 0.
ZET_EXPORT int getExpectedMatrixMemory(int a, int b, int c, int d);
