// Fuzz target: the matrix file reader. Each input is loaded as a matrix file by the basic file
// factory and into a used medium matrix; what loads is self-tested, used (reads, a write, update
// records) and saved and loaded once more. Limits are lowered so that claimed sizes stay small.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file/matrix_file_internal.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"
#if __has_include("zetmatrix/model/ZetMatrixMedium.h")
#include "zetmatrix/model/ZetMatrixMedium.h"
#define FUZZ_MEDIUM 1
#endif

namespace {

// The self-tests walk whatever loaded by its records' counts and bounds: they must end and stay
// inside the block whatever the file said.
template <class Matrix>
void selfTest(Matrix* m) {
  for (int id = 0; id < m->getMaxNumberOfMatrices() && id < 8; ++id) {
    m->setCurrentMatrixID(id);
    m->performMatrixLinearTest(nullptr, nullptr, 0);
    m->performMatrixConsistencyTest(nullptr, nullptr, 0);
  }
}

void exercise(ZetMatrixBase* m, const std::string& saved) {
  int vector[3] = {1, -2, 3};
  int existence = 0, count = 0;
  for (int id = 0; id < m->getMaxNumberOfMatrices() && id < 8; ++id) {
    m->setCurrentMatrixID(id);
    m->readMatrixData(vector, 3, &existence, &count);
    m->writeMatrixData(vector, 3, 5);
    int length = 0;
    int* indices = m->getIndexVectorFromMatrixHandle(m->getMatrixStackPointer(), &length);
    free(indices);
  }
  int appended = 0;
  m->getMatrixFileHeader()->readMatrixUpdateInfos(&appended);
  m->getMatrixFileHeader()->getMatrixUpdateInfo(0);
  if (m->saveMatrixToDisk(const_cast<char*>(saved.c_str())) == 1) {
    ZetMatrixBase* again = createAndInitMatrixBaseWithFile(const_cast<char*>(saved.c_str()), -1);
    deleteMatrixBase(again);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  zetSetGlobalDebugOutputDevice(0);
  zet::file::MatrixFileLimits& limits = zet::file::matrixFileLimits();
  limits.maxBlockSize = 1 << 20;
  limits.maxSubmatrices = 64;
  limits.maxAppendedRecords = 64;
  // Both ways of taking the element section in place: the private page copy and the heap copy.
  limits.privatePageCopy = (size & 1) != 0;
  static const std::string input = "/tmp/fuzz_matrix_file_in_" + std::to_string(getpid()) + ".zmx";
  static const std::string saved = "/tmp/fuzz_matrix_file_out_" + std::to_string(getpid()) + ".zmx";
  FILE* file = fopen(input.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  char* path = const_cast<char*>(input.c_str());

  ZetMatrixBase* base = createAndInitMatrixBaseWithFile(path, -1);
  if (base != nullptr) {
    selfTest(base);
    exercise(base, saved);
  }
  deleteMatrixBase(base);
#ifdef FUZZ_MEDIUM
  ZetMatrixMedium* medium = createAndInitMatrixMedium();
  int vector[2] = {4, 4};
  medium->writeMatrixData(vector, 2, 1);
  if (medium->readAndInitMatrixFromDisk(path, -1) == 1) {
    selfTest(medium);
    exercise(medium, saved);
  }
  deleteMatrixMedium(medium);
#endif
  zetSetGlobalDebugOutputDevice(0);
  // A run may be ended at any input: leave no files behind.
  unlink(input.c_str());
  unlink(saved.c_str());
  return 0;
}
