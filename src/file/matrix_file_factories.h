// The shared body of the factories that build a matrix of some level from a matrix file.
#pragma once

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet::file {

struct FileFactoryWords {
  int infoType;           // the matrix info type the level accepts
  const char* wrongType;  // printed with the file's type when it is another
  const char* loadFailed; // printed when the load fails
};

// Checks the file's info type, builds a matrix with the level's plain factory make and loads path
// into it. Returns the new matrix (owned by the caller), or null after the level's message (the
// matrix released through release).
ZetMatrixBase* loadIntoNewMatrix(char* path, int debugLevel, const FileFactoryWords& words, ZetMatrixBase* (*make)(),
                                 void (*release)(ZetMatrixBase*));

}  // namespace zet::file
