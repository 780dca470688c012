// Factories that build a matrix from a matrix file.
#include "file/matrix_file_factories.h"

#include <new>

#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/factories.h"

namespace zet_file {

ZetMatrixBase* loadIntoNewMatrix(ZetMatrixBase* matrix, char* path, int debugLevel, const FileFactoryWords& words,
                                 void (*release)(ZetMatrixBase*)) {
  if (matrix == nullptr) {
    dbPrintf(0, "%s", words.loadFailed);
    return nullptr;
  }
  const int type = ZetMatrixFileHeader::getMatrixInfoTypeFromFile(path);
  if (type != words.infoType) {
    dbPrintf(0, words.wrongType, type);
    release(matrix);
    return nullptr;
  }
  // Built like the level's plain factory, without roots and records (the load supplies them),
  // and with the output device the host has chosen for the messages, since a file does not
  // choose where the library writes.
  if (matrix->initMatrix(zetGetGlobalDebugOutputDevice(), debugLevel, const_cast<char*>("")) != 1 ||
      matrix->readAndInitMatrixFromDisk(path, debugLevel) <= 0) {
    dbPrintf(0, "%s", words.loadFailed);
    release(matrix);
    return nullptr;
  }
  return matrix;
}

}  // namespace zet_file

ZetMatrixBase* createAndInitMatrixBaseWithFile(char* path, int debugLevel) {
  static const zet_file::FileFactoryWords words{
      0, "error createAndInitMatrixBaseFile: this is not a base type matrix File! (type is %d)\n",
      "createAndInitMatrixBaseWithFile: readAndInitMatrixFromDisk failed\n"};
  return zet_file::loadIntoNewMatrix(new (std::nothrow) ZetMatrixBase(), path, debugLevel, words,
                                     [](ZetMatrixBase* m) { deleteMatrixBase(m); });
}
