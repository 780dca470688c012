// The global parameter record: defaults that new submatrices take over.
//
// A matrix header holds two of these records, one for ordinary submatrices and one for symbol
// submatrices. Both have the same fields (listed once in global_parameter_fields.def) and differ
// only in their defaults. The record is plain data; the header's getGlobal/setGlobal accessors
// store without checks, the Parts that apply a parameter check it there.
//
// Invariant: nameOfUpdateFile is always zero-terminated within its 256 bytes.
// Not thread-safe.
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"

// Sound family of MIDI material (General MIDI program groups) and the music style of the material.
// Both are stored as 32-bit values; the music side defines their enumerators.
enum ZetMatrixSoundID : int;
enum ZetMatrixMusicStyle : int;

// From which format version on a parameter is stored in a matrix file.
//   kZetPresentAlways:  in every version.
//   kZetPresentFrom105: absent in versions up to 104; reads as 0 from such files.
//   kZetPresentFrom112: absent in versions below 112; a read from such files keeps the value held.
enum ZetParameterPresence : int { kZetPresentAlways, kZetPresentFrom105, kZetPresentFrom112 };

struct ZET_EXPORT ZetMatrixGlobalParameters {
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence) Type _##member;
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size) char _##member[size];
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) char _##member[size];
#include "zetmatrix/file/global_parameter_fields.def"
};

// Sets every field to the defaults for ordinary submatrices (symbol = 0) or for symbol submatrices
// (symbol = 1). Null is ignored.
ZET_EXPORT void zetInitGlobalParameterRecord(ZetMatrixGlobalParameters* record, int symbol);

// Size of a record in a file of the given format version: 424 from version 112 on, 384 from
// version 105 to 111, 376 up to version 104.
ZET_EXPORT int zetGlobalParameterRecordFileSize(int version);

// Writes the record in the current format (424 bytes, little-endian). Returns 1, or -1 when a
// write fails (the file is then incomplete).
ZET_EXPORT int zetWriteGlobalParameterRecord(const ZetMatrixGlobalParameters* record, FILE* file);

// Reads a record written in format `version`. Fields absent in that version are handled as their
// presence says; a field that the file ends before keeps its value. The update file name is
// zero-terminated afterwards. Returns 1 when every present field was read, -1 otherwise.
ZET_EXPORT int zetReadGlobalParameterRecord(ZetMatrixGlobalParameters* record, FILE* file, int version);

// Prints one "GLOBAL ..." line per field at debug level 1 (dbPrintf).
ZET_EXPORT void zetPrintGlobalParameterRecord(const ZetMatrixGlobalParameters* record);
