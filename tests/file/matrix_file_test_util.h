// Helpers shared by the matrix file tests: a scratch directory, file images, a randomly filled
// matrix and a full comparison of two matrices (block, records, header).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "header_test_util.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

namespace matrix_file_test {

using header_test::Bytes;
using header_test::int32At;
using header_test::putInt32;

inline Bytes readBytes(const std::string& path) {
  Bytes bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  return bytes;
}
inline void writeBytes(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  if (!bytes.empty()) {
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  fclose(file);
}

// A fresh directory per test, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/zetmatrix-file-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const char* name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline char* c(const std::string& text) { return const_cast<char*>(text.c_str()); }

// Messages of every level go to standard output while a test runs (capture to check them).
struct Messages {
  Messages() {
    zetSetGlobalDebugLevel(9);
    zetSetGlobalDebugOutputDevice(1);
  }
  ~Messages() { zetSetGlobalDebugOutputDevice(0); }
};

// The reference content of a matrix: vector -> (value) per submatrix.
using Reference = std::map<std::pair<int, std::vector<int>>, long long>;

// Writes count random vectors (length 1 ... maxLength, indices -range ... range) into the given
// submatrices of m, each with a value; records them in reference. Fixed seed per call.
inline void fillRandomly(ZetMatrixBase* m, int count, int maxLength, int range, std::vector<int> submatrices,
                         Reference* reference, long long seed = 31459) {
  long long state = seed;
  // The generator's low bits repeat with short periods; the high ones are used.
  auto next = [&state](long long bound) { return (zetNextRandom(state) >> 12) % bound; };
  for (int i = 0; i < count; ++i) {
    const int id = submatrices[static_cast<size_t>(next(static_cast<long long>(submatrices.size())))];
    m->setCurrentMatrixID(id);
    const int length = 1 + static_cast<int>(next(maxLength));
    std::vector<int> v(static_cast<size_t>(length));
    for (int& x : v) x = static_cast<int>(next(2 * range + 1)) - range;
    const long long value = zetNextRandom(state) * 1000003LL;
    ASSERT_EQ(m->writeMatrixData(v.data(), length, value), 1);
    if (reference != nullptr) (*reference)[{id, v}] = value;
  }
  m->setCurrentMatrixID(0);
}

// Fills m as fillRandomly does and saves it as name in dir; returns the file's path (empty when
// the save failed).
inline std::string fillAndSave(ScratchDir& dir, const char* name, ZetMatrixBase* m, int count, int maxLength,
                               int range, std::vector<int> submatrices, Reference* reference, long long seed = 31459) {
  fillRandomly(m, count, maxLength, range, std::move(submatrices), reference, seed);
  const std::string path = dir.file(name);
  return m->saveMatrixToDisk(c(path)) == 1 ? path : std::string();
}

// The file form of an information record.
inline Bytes recordImage(ZetMatrixBaseInfo* info) {
  FILE* file = tmpfile();
  info->writeUpdateInfo(file, 0);
  Bytes bytes(static_cast<size_t>(ftell(file)));
  rewind(file);
  if (!bytes.empty() && fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  fclose(file);
  return bytes;
}

// Everything a matrix file carries must be equal: block positions and element records, header
// fields, and the file form of every record of the submatrices in use.
inline ::testing::AssertionResult sameMatrix(ZetMatrixBase* a, ZetMatrixBase* b) {
  ZetMatrixFileHeader* ha = a->getMatrixFileHeader();
  ZetMatrixFileHeader* hb = b->getMatrixFileHeader();
  if (ha->getMatrixBlockSize() != hb->getMatrixBlockSize() || ha->getMaximalStack() != hb->getMaximalStack() ||
      ha->getMaxNumberOfMatrices() != hb->getMaxNumberOfMatrices() ||
      ha->getNumberOfMatrices() != hb->getNumberOfMatrices() ||
      ha->getMatrixBlockSizeOld() != hb->getMatrixBlockSizeOld() ||
      ha->getNumberOfMatrixUpdates() != hb->getNumberOfMatrixUpdates())
    return ::testing::AssertionFailure() << "header sizes differ: block " << ha->getMatrixBlockSize() << "/"
                                         << hb->getMatrixBlockSize() << " stack " << ha->getMaximalStack() << "/"
                                         << hb->getMaximalStack();
  if (ha->getUserRandomValue() != hb->getUserRandomValue() || ha->getSystemRandomValue() != hb->getSystemRandomValue())
    return ::testing::AssertionFailure() << "random generators differ";
  if (strcmp(ha->getMatrixDescription(), hb->getMatrixDescription()) != 0 ||
      memcmp(ha->getGlobalMatrixProperties(), hb->getGlobalMatrixProperties(), sizeof(ZetMatrixGlobalParameters)) != 0 ||
      memcmp(ha->getGlobalSymbolMatrixProperties(), hb->getGlobalSymbolMatrixProperties(),
             sizeof(ZetMatrixGlobalParameters)) != 0)
    return ::testing::AssertionFailure() << "description or global parameters differ";
  const size_t size = a->getElementSize() < b->getElementSize() ? a->getElementSize() : b->getElementSize();
  for (int p = 0; p <= ha->getMaximalStack(); ++p) {
    ZetMatrixBaseElement* ea = a->getMatrixData()[p];
    ZetMatrixBaseElement* eb = b->getMatrixData()[p];
    if ((ea == nullptr) != (eb == nullptr)) return ::testing::AssertionFailure() << "occupation differs at " << p;
    if (ea != nullptr && memcmp(ea, eb, size) != 0) return ::testing::AssertionFailure() << "record differs at " << p;
  }
  for (int k = 0; k < ha->getNumberOfMatrices(); ++k) {
    if (recordImage(a->getMatrixInfoArray()[k]) != recordImage(b->getMatrixInfoArray()[k]))
      return ::testing::AssertionFailure() << "information record " << k << " differs";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace matrix_file_test
