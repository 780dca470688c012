// The shared body of the factories that build a matrix of some level from a matrix file.
#pragma once

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet_file {

struct FileFactoryWords {
  int infoType;           // the matrix info type the level accepts
  const char* wrongType;  // printed with the file's type when it is another
  const char* loadFailed; // printed when the load fails
};

// Checks the file's info type, initialises matrix (a new object of the level, owned by the
// caller until this returns) without roots and loads path into it. Returns matrix, or null after
// the level's message with matrix released through release.
ZetMatrixBase* loadIntoNewMatrix(ZetMatrixBase* matrix, char* path, int debugLevel, const FileFactoryWords& words,
                                 void (*release)(ZetMatrixBase*));

}  // namespace zet_file
