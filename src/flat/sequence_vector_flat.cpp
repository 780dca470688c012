// Definitions of the flat functions of ZetMatrixSequenceIndexVector, generated from the table.
#include "zetmatrix/flat/sequence_vector_flat.h"

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/preprocessing.h"

// Defines s_<name> for each table entry. A null vector prints a message naming the function and
// returns that entry's failure value; otherwise the call goes to the member of the same name.
#define ZET_VECTOR_METHOD(result, failure, name, params, args)                        \
  result s_##name(ZetMatrixSequenceIndexVector* vector ZET_PARAMETER_TAIL params) {   \
    if (vector == nullptr) {                                                          \
      dbPrintf(0, "s_" #name ": error: sequence index vector is NULL\n");             \
      return failure;                                                                 \
    }                                                                                 \
    return vector->name args;                                                         \
  }
#include "zetmatrix/model/sequence_vector_methods.def"
#undef ZET_VECTOR_METHOD

// Creation and deletion forward to the plain factory functions.
ZetMatrixSequenceIndexVector* s_createZetMatrixSequenceIndexVector() { return createZetMatrixSequenceIndexVector(); }
void s_deleteZetMatrixSequenceIndexVector(ZetMatrixSequenceIndexVector* vector) {
  deleteZetMatrixSequenceIndexVector(vector);
}
// The sequence info helpers are static members, so they need no vector and are passed straight
// through.
void s_initZetSequenceInfoWithNull(tagSequenceInfo* info) { ZetMatrixSequenceIndexVector::initZetSequenceInfoWithNull(info); }
void s_clearZetSequenceInfo(tagSequenceInfo* info) { ZetMatrixSequenceIndexVector::clearZetSequenceInfo(info); }
// The number is computed from the preprocessing type alone, with no matrix or vector involved.
int s_sGetNumberOriginalItemsToRestoreFromPreprocessed(int preprocessingType) {
  return sGetNumberOriginalItemsToRestoreFromPreprocessed(preprocessingType);
}
