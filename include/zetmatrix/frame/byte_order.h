// Byte-order helpers for the library's files.
//
// Every file the library reads or writes is little-endian, as is the machine it runs on, so the
// read and write helpers transfer items unchanged; they exist so that every file access names the
// width of what it moves. Each returns the number of whole items transferred (short on a short
// file or a write error). The swap helpers reverse 2, 4 or 8 bytes in place for hosts that need
// the other order.
#pragma once

#include <cstddef>
#include <cstdio>

#include "zetmatrix/export.h"

ZET_EXPORT size_t zetFreadShort(void* items, size_t count, FILE* file);
ZET_EXPORT size_t zetFreadLong(void* items, size_t count, FILE* file);
ZET_EXPORT size_t zetFreadLongLong(void* items, size_t count, FILE* file);
ZET_EXPORT size_t zetFwriteShort(const void* items, size_t count, FILE* file);
ZET_EXPORT size_t zetFwriteLong(const void* items, size_t count, FILE* file);
ZET_EXPORT size_t zetFwriteLongLong(const void* items, size_t count, FILE* file);

ZET_EXPORT void zetSwapShort(void* item);
ZET_EXPORT void zetSwapLong(void* item);
ZET_EXPORT void zetSwapLongLong(void* item);
