// Flat functions of ZetMatrixSequenceIndexVector: s_<method>(vector, ...) forwards to the method
// (generated from sequence_vector_methods.def); a null container prints a message at level 0 and
// returns the row's failure value.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/flat/flat_levels.h"
#include "zetmatrix/model/ZetMatrixSequenceIndexVector.h"

#define ZET_VECTOR_METHOD(result, failure, name, params, args) \
  ZET_EXPORT result s_##name(ZetMatrixSequenceIndexVector* vector ZET_PARAMETER_TAIL params);
#include "zetmatrix/model/sequence_vector_methods.def"
#undef ZET_VECTOR_METHOD

ZET_EXPORT ZetMatrixSequenceIndexVector* s_createZetMatrixSequenceIndexVector();
ZET_EXPORT void s_deleteZetMatrixSequenceIndexVector(ZetMatrixSequenceIndexVector* vector);
ZET_EXPORT void s_initZetSequenceInfoWithNull(tagSequenceInfo* info);
ZET_EXPORT void s_clearZetSequenceInfo(tagSequenceInfo* info);
ZET_EXPORT int s_sGetNumberOriginalItemsToRestoreFromPreprocessed(int preprocessingType);
