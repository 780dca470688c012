// The flat exported functions: s_<operation>(ZetMatrix*, ...), s_<operation>_Medium(ZetMatrixMedium*,
// ...) and s_<operation>_Base(ZetMatrixBase*, ...), each forwarding to the method of the same name
// of the matrix given first and returning its result unchanged.
//
// They are generated from tables, one row per operation with the levels it exists at:
//   storage_methods.def    operations of the storage engine
//   file_methods.def       the matrix file
//   model_methods.def      the sequence model (medium level and up)
//   info_forwarding.def    accessors of the current submatrix's information record
//   header_forwarding.def  accessors of the file header
//   global_parameter_fields.def  getGlobal/setGlobal (all levels) and getGlobalSymbol/setGlobalSymbol
//                          (full and medium) per global parameter
// A null matrix prints a message at level 0 and returns the row's failure value.
// Arrays returned to the host are released with s_Free or s_mFree.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/flat/flat_levels.h"
#include "zetmatrix/flat/level_records.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

#define ZET_DECLARE_FLAT(Class, suffix, result, failure, name, params, args) \
  ZET_EXPORT result s_##name##suffix(Class* matrix ZET_PARAMETER_TAIL params);
#define ZET_METHOD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DECLARE_FLAT, __VA_ARGS__)
#define ZET_INFO_FORWARD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DECLARE_FLAT, __VA_ARGS__)
#define ZET_HEADER_FORWARD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DECLARE_FLAT, __VA_ARGS__)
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

#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) \
  ZET_FOR_LEVELS(ALL, ZET_DECLARE_FLAT, Type, Type(), getGlobal##Name, (), ())                 \
  ZET_FOR_LEVELS(ALL, ZET_DECLARE_FLAT, void, , setGlobal##Name, (Type value), (value))       \
  ZET_FOR_LEVELS(FM, ZET_DECLARE_FLAT, Type, Type(), getGlobalSymbol##Name, (), ())            \
  ZET_FOR_LEVELS(FM, ZET_DECLARE_FLAT, void, , setGlobalSymbol##Name, (Type value), (value))
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)                                           \
  ZET_FOR_LEVELS(ALL, ZET_DECLARE_FLAT, char*, nullptr, getGlobal##Name, (), ())                \
  ZET_FOR_LEVELS(ALL, ZET_DECLARE_FLAT, void, , setGlobal##Name, (char* value), (value))       \
  ZET_FOR_LEVELS(FM, ZET_DECLARE_FLAT, char*, nullptr, getGlobalSymbol##Name, (), ())           \
  ZET_FOR_LEVELS(FM, ZET_DECLARE_FLAT, void, , setGlobalSymbol##Name, (char* value), (value))
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)
#include "zetmatrix/file/global_parameter_fields.def"

#undef ZET_DECLARE_FLAT

// Memory functions of every level; the matrix is not used (and may be null).
#define ZET_DECLARE_MEMORY(Class, suffix, unused)                   \
  ZET_EXPORT void* s_mMalloc##suffix(Class* matrix, size_t size); \
  ZET_EXPORT void s_mFree##suffix(Class* matrix, int* memory);
ZET_FOR_LEVELS(ALL, ZET_DECLARE_MEMORY, 0)
#undef ZET_DECLARE_MEMORY

// Records of a level: the element at a handle (null for an empty or invalid one; the records
// stay owned by the matrix), and the accessors of record_accessors.def.
#define ZET_DECLARE_ELEMENT_AT(Class, suffix, unused) \
  ZET_EXPORT ZetLevelRecords<Class>::Element* s_getMatrixElementFromMatrixHandle##suffix(Class* matrix, int handle);
ZET_FOR_LEVELS(ALL, ZET_DECLARE_ELEMENT_AT, 0)
#undef ZET_DECLARE_ELEMENT_AT
#define ZET_DECLARE_ELEMENT_FIELD(Class, suffix, result, name, member) \
  ZET_EXPORT result s_##name##suffix(ZetLevelRecords<Class>::Element* element);
#define ZET_DECLARE_INFO_RECORD_METHOD(Class, suffix, result, failure, name, params, args) \
  ZET_EXPORT result s_##name##suffix(ZetLevelRecords<Class>::Info* record ZET_PARAMETER_TAIL params);
#define ZET_ELEMENT_FIELD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DECLARE_ELEMENT_FIELD, __VA_ARGS__)
#define ZET_INFO_RECORD_METHOD(levels, ...) ZET_FOR_LEVELS(levels, ZET_DECLARE_INFO_RECORD_METHOD, __VA_ARGS__)
#include "zetmatrix/flat/record_accessors.def"
#undef ZET_ELEMENT_FIELD
#undef ZET_INFO_RECORD_METHOD
#undef ZET_DECLARE_ELEMENT_FIELD
#undef ZET_DECLARE_INFO_RECORD_METHOD

// The header's matrix info type of a matrix file: 0, 1, 2; -1 invalid; -2 when it cannot be opened.
ZET_EXPORT int s_getMatrixInfoTypeFromFile(char* path);
