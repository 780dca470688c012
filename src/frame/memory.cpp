/*
 * Thin wrappers that pass allocation requests straight to the C library's malloc, realloc and
 * free.
 */
#include "zetmatrix/frame/memory.h"

#include <cstdlib>

void* s_Malloc(size_t size) { return std::malloc(size); }
void s_Free(void* memory) { std::free(memory); }
void* systemMalloc(size_t size) { return std::malloc(size); }
void* systemRealloc(void* memory, size_t size) { return std::realloc(memory, size); }
void systemFree(void* memory) { std::free(memory); }
