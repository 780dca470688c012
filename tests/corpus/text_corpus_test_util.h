// Shared helpers of the corpus tests: scratch directories, fixture files, matrices of both
// sequence levels, and a snapshot of every stored vector's counters for comparing two matrices.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/flat/flat_functions.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace text_corpus_test {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/zetmatrix-corpus-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() { std::system(("chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline char* c(const std::string& text) { return const_cast<char*>(text.c_str()); }

inline std::string fixture(const std::string& name) { return std::string(ZET_TEST_DATA_DIR) + "/corpus/text/" + name; }

inline std::string readFile(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  fclose(f);
  return bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Counters of one stored vector.
using ElementCounters = std::tuple<int, long long, int, int>;  // write, value, with successor, without predecessor
// (submatrix, index vector) -> counters, for every element of the block.
using Snapshot = std::map<std::pair<int, std::vector<int>>, ElementCounters>;

inline Snapshot snapshotOf(ZetMatrixMedium* m) {
  Snapshot snapshot;
  ZetMatrixBaseElement** block = m->getMatrixData();
  const int roots = m->getMaxNumberOfMatrices();
  for (int p = 0; p <= m->getMatrixStackPointer() && p < m->getMatrixBlockSize(); ++p) {
    if (block[p] == nullptr) continue;
    std::vector<int> path;
    int at = p;
    while (at >= roots) {
      path.insert(path.begin(), block[at]->_indexInDimension);
      at += block[at]->_offsetToElementInPrevDimension;
    }
    auto* e = static_cast<ZetMatrixMediumElement*>(block[p]);
    const long long value = e->getValue();  // records are packed: no reference to the field
    snapshot[{at, path}] = {e->getWriteCount(), value, e->getWriteCountWithSuccessor(), e->getWriteCountWithoutPredecessor()};
  }
  return snapshot;
}

// One test body over both sequence levels: the medium matrix and the full matrix.
struct MediumLevel {
  using Matrix = ZetMatrixMedium;
  static Matrix* create() { return createAndInitMatrixMedium(); }
  static void destroy(Matrix* m) { deleteMatrixMedium(m); }
};
struct FullLevel {
  using Matrix = ZetMatrix;
  static Matrix* create() { return createAndInitMatrix(); }
  static void destroy(Matrix* m) { deleteMatrix(m); }
};

template <typename Level>
struct MatrixOf {
  typename Level::Matrix* m = Level::create();
  MatrixOf() { m->setGlobalDefaultMatrixPropertiesForANSIText(); }
  ~MatrixOf() { Level::destroy(m); }
  typename Level::Matrix* operator->() { return m; }
};

}  // namespace text_corpus_test
