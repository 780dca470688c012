// Memory functions of the exported interface.
//
// All memory is the process heap. Every array the library returns to a host (index vectors, handle
// lists, sequences) is a new heap array that the host releases with s_Free or s_mFree. Arrays that
// an operation documents as internal buffers are not released by the host.
#pragma once

#include <cstddef>

#include "zetmatrix/export.h"

ZET_EXPORT void* s_Malloc(size_t size);
ZET_EXPORT void s_Free(void* memory);  // null is ignored

ZET_EXPORT void* systemMalloc(size_t size);
ZET_EXPORT void* systemRealloc(void* memory, size_t size);
ZET_EXPORT void systemFree(void* memory);  // null is ignored
