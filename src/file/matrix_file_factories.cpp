// Factories that build a matrix from a matrix file.
#include "file/matrix_file_factories.h"

#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"

namespace zet::file {

ZetMatrixBase* loadIntoNewMatrix(char* path, int debugLevel, const FileFactoryWords& words, ZetMatrixBase* (*make)(),
                                 void (*release)(ZetMatrixBase*)) {
  const int type = ZetMatrixFileHeader::getMatrixInfoTypeFromFile(path);
  if (type != words.infoType) {
    dbPrintf(0, words.wrongType, type);
    return nullptr;
  }
  // The messages of the load go where the host sent messages before (the level's factory
  // switches the output off, and a file does not choose where the library writes).
  const int device = zetGetGlobalDebugOutputDevice();
  ZetMatrixBase* matrix = make();
  if (matrix != nullptr) matrix->setMatrixDebugOutputDevice(device);
  // The load replaces the factory's roots and records with the file's.
  if (matrix == nullptr || matrix->readAndInitMatrixFromDisk(path, debugLevel) <= 0) {
    dbPrintf(0, "%s", words.loadFailed);
    release(matrix);
    return nullptr;
  }
  return matrix;
}

}  // namespace zet::file

ZetMatrixBase* createAndInitMatrixBaseWithFile(char* path, int debugLevel) {
  static const zet::file::FileFactoryWords words{
      0, "error createAndInitMatrixBaseFile: this is not a base type matrix File! (type is %d)\n",
      "createAndInitMatrixBaseWithFile: readAndInitMatrixFromDisk failed\n"};
  return zet::file::loadIntoNewMatrix(
      path, debugLevel, words, [] { return createAndInitMatrixBase(); }, [](ZetMatrixBase* m) { deleteMatrixBase(m); });
}

ZetMatrixMedium* createAndInitMatrixMediumWithFile(char* path, int debugLevel) {
  static const zet::file::FileFactoryWords words{
      1, "error createAndInitMatrixMediumFile: this is not a medium type matrix File! (type is %d)\n",
      "createAndInitMatrixMediumWithFile: readAndInitMatrixFromDisk failed\n"};
  return static_cast<ZetMatrixMedium*>(zet::file::loadIntoNewMatrix(
      path, debugLevel, words, []() -> ZetMatrixBase* { return createAndInitMatrixMedium(); },
      [](ZetMatrixBase* m) { deleteMatrixMedium(static_cast<ZetMatrixMedium*>(m)); }));
}

ZetMatrix* createAndInitMatrixWithFile(char* path, int debugLevel) {
  static const zet::file::FileFactoryWords words{
      2, "error createAndInitMatrixFile: this is not a symbol type matrix File! (type is %d)\n",
      "createAndInitMatrixWithFile: readAndInitMatrixFromDisk failed\n"};
  return static_cast<ZetMatrix*>(zet::file::loadIntoNewMatrix(
      path, debugLevel, words, []() -> ZetMatrixBase* { return createAndInitMatrix(); },
      [](ZetMatrixBase* m) { deleteMatrix(static_cast<ZetMatrix*>(m)); }));
}
