// Definitions of the flat exported functions, generated from the operation tables.
#include "zetmatrix/flat/flat_functions.h"

#include <cstdlib>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"

namespace {
// Every flat function reports a null handle through this one message, naming the function.
void reportNullMatrix(const char* function) { dbPrintf(0, "%s: error: matrix is NULL\n", function); }
}  // namespace

// Defines s_<name><suffix>, taking the Class pointer first and the table's parameters after it. A
// null matrix prints its message and returns failure; otherwise the call goes to the member of the
// same name. For example, name getFoo with suffix X gives s_getFooX.
#define ZET_DEFINE_FLAT(Class, suffix, result, failure, name, params, args) \
  result s_##name##suffix(Class* matrix ZET_PARAMETER_TAIL params) {         \
    if (matrix == nullptr) {                                                \
      reportNullMatrix("s_" #name #suffix);                                 \
      return failure;                                                       \
    }                                                                       \
    return matrix->name args;                                               \
  }
// All three table kinds expand to the same flat definition. The separate names let each .def file
// declare its entries under its own kind.
#define ZET_METHOD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DEFINE_FLAT, __VA_ARGS__)
#define ZET_INFO_FORWARD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DEFINE_FLAT, __VA_ARGS__)
#define ZET_HEADER_FORWARD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DEFINE_FLAT, __VA_ARGS__)
#include "zetmatrix/storage/storage_methods.def"
#include "zetmatrix/file/file_methods.def"
#include "zetmatrix/model/model_methods.def"
#include "zetmatrix/model/profile_methods.def"
#include "zetmatrix/symbols/symbol_methods.def"
#include "zetmatrix/corpus/music_corpus_methods.def"
#include "zetmatrix/analysis/analysis_methods.def"
#include "zetmatrix/corpus/text_corpus_flat.def"
#include "zetmatrix/maintenance/maintenance_methods.def"
#include "zetmatrix/storage/info_forwarding.def"
#include "zetmatrix/storage/header_forwarding.def"
#undef ZET_METHOD
#undef ZET_INFO_FORWARD
#undef ZET_HEADER_FORWARD

// Each integer global parameter gets get and set functions at every level, plus Symbol variants
// only for the FM levels. A null matrix makes the getter return Type() (zero) and the setter
// return nothing.
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  ZET_FOR_LEVELS(ALL, ZET_DEFINE_FLAT, Type, Type(), getGlobal##Name, (), ())                  \
  ZET_FOR_LEVELS(ALL, ZET_DEFINE_FLAT, void, , setGlobal##Name, (Type value), (value))        \
  ZET_FOR_LEVELS(FM, ZET_DEFINE_FLAT, Type, Type(), getGlobalSymbol##Name, (), ())             \
  ZET_FOR_LEVELS(FM, ZET_DEFINE_FLAT, void, , setGlobalSymbol##Name, (Type value), (value))
// Text parameters follow the integer pattern, but a getter called with a null matrix returns
// nullptr.
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)                                            \
  ZET_FOR_LEVELS(ALL, ZET_DEFINE_FLAT, char*, nullptr, getGlobal##Name, (), ())                 \
  ZET_FOR_LEVELS(ALL, ZET_DEFINE_FLAT, void, , setGlobal##Name, (char* value), (value))        \
  ZET_FOR_LEVELS(FM, ZET_DEFINE_FLAT, char*, nullptr, getGlobalSymbol##Name, (), ())            \
  ZET_FOR_LEVELS(FM, ZET_DEFINE_FLAT, void, , setGlobalSymbol##Name, (char* value), (value))
// Byte parameters get exactly the flat functions of text parameters. The size argument plays no
// part in them.
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)
#include "zetmatrix/file/global_parameter_fields.def"

// The matrix argument is ignored, so these work even with a null matrix and use the shared
// s_Malloc and s_Free.
#define ZET_DEFINE_MEMORY(Class, suffix, unused)                                    \
  void* s_mMalloc##suffix(Class* /*matrix*/, size_t size) { return s_Malloc(size); } \
  void s_mFree##suffix(Class* /*matrix*/, int* memory) { s_Free(memory); }
// Gives each level its own named pair of memory functions.
ZET_FOR_LEVELS(ALL, ZET_DEFINE_MEMORY, 0)

#define ZET_DEFINE_ELEMENT_AT(Class, suffix, unused)                                                      \
  ZetLevelRecords<Class>::Element* s_getMatrixElementFromMatrixHandle##suffix(Class* matrix, int handle) {  \
    if (matrix == nullptr) {                                                                                \
      reportNullMatrix("s_getMatrixElementFromMatrixHandle" #suffix);                                      \
      return nullptr;                                                                                       \
    }                                                                                                       \
    /* Every record in a matrix's block has the element size of the matrix's level. */                    \
    return static_cast<ZetLevelRecords<Class>::Element*>(matrix->getMatrixElementFromMatrixHandle(handle)); \
  }
ZET_FOR_LEVELS(ALL, ZET_DEFINE_ELEMENT_AT, 0)
#define ZET_DEFINE_ELEMENT_FIELD(Class, suffix, result, name, member) \
  result s_##name##suffix(ZetLevelRecords<Class>::Element* element) { return element ? element->member : 0; }
#define ZET_DEFINE_INFO_RECORD_METHOD(Class, suffix, result, failure, name, params, args)   \
  result s_##name##suffix(ZetLevelRecords<Class>::Info* record ZET_PARAMETER_TAIL params) { \
    if (record == nullptr) {                                                              \
      dbPrintf(0, "%s: error: record is NULL\n", "s_" #name #suffix);                      \
      return failure;                                                                     \
    }                                                                                     \
    return record->name args;                                                             \
  }
#define ZET_ELEMENT_FIELD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DEFINE_ELEMENT_FIELD, __VA_ARGS__)
#define ZET_INFO_RECORD_METHOD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DEFINE_INFO_RECORD_METHOD, __VA_ARGS__)
#include "zetmatrix/flat/record_accessors.def"

int s_getMatrixInfoTypeFromFile(char* path) { return ZetMatrixFileHeader::getMatrixInfoTypeFromFile(path); }
