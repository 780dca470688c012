// Shared helpers of the pruning and self-test suites: matrices released at scope end, text
// learned into a submatrix, the phrases a submatrix stores, and the self-tests run together.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/storage/factories.h"
#include "zetmatrix/symbols/ZetMatrix.h"

struct MediumDeleter {
  void operator()(ZetMatrixMedium* m) const { deleteMatrixMedium(m); }
};
struct FullMatrixDeleter {
  void operator()(ZetMatrix* m) const { deleteMatrix(m); }
};
struct BaseDeleter {
  void operator()(ZetMatrixBase* m) const { deleteMatrixBase(m); }
};
using MediumMatrix = std::unique_ptr<ZetMatrixMedium, MediumDeleter>;
using FullMatrix = std::unique_ptr<ZetMatrix, FullMatrixDeleter>;
using BaseMatrix = std::unique_ptr<ZetMatrixBase, BaseDeleter>;

inline std::vector<int> items(const std::string& text) {
  std::vector<int> v;
  for (char b : text) v.push_back(static_cast<unsigned char>(b));
  return v;
}

inline std::vector<int> readFixture(const std::string& name) {
  std::ifstream in(std::string(ZET_TEST_DATA_DIR) + "/maintenance/" + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return items(bytes);
}

// Learns the text into the current submatrix with the text profile and phrases up to maxPhrase.
template <class M>
void learnText(M* m, const std::vector<int>& text, int maxPhrase) {
  ASSERT_EQ(1, m->setDefaultMatrixPropertiesForANSIText(nullptr));
  ASSERT_EQ(1, m->setMaxPhraseLengthForUpdateWithSequence(maxPhrase));
  std::vector<int> copy = text;
  ASSERT_EQ(1, m->updateMatrixWithLongINTSequenceExt(copy.data(), static_cast<int>(copy.size()), 3, 1, 1000, 0));
}

// Every element of the current submatrix by its phrase.
struct StoredPhrase {
  int handle;
  int writeCount;
  int withSuccessor;
  int withoutPredecessor;
  long long value;
};
inline std::map<std::vector<int>, StoredPhrase> storedPhrases(ZetMatrixMedium* m) {
  std::map<std::vector<int>, StoredPhrase> phrases;
  const int roots = m->getMaxNumberOfMatrices();
  for (int p = roots; p <= m->getMatrixStackPointer() && p < m->getMatrixBlockSize(); ++p) {
    if (m->getMatrixData()[p] == nullptr) continue;
    // The phrase by the parent links (the library's own walk skips unwritten elements).
    std::vector<int> phrase;
    int root = p;
    while (root >= roots && phrase.size() <= 4096) {
      phrase.insert(phrase.begin(), m->getMatrixData()[root]->getIndexInDimension());
      root += m->getMatrixData()[root]->getOffsetToElementInPrevDimension();
    }
    if (root != m->getCurrentMatrixID()) continue;  // another submatrix
    const ZetMatrixMediumElement* e = m->getMediumElement(p);
    phrases[phrase] = {p, e->_writeCount, e->_writeCountWithSuccessor, e->_writeCountWithoutPredecessor, e->_value};
  }
  return phrases;
}

// Both structural tests; the out-values of each must equal the record's counters. The messages
// of a failing test are shown.
template <class M>
void expectSelfTestsPass(M* m) {
  int write = -1, end = -1;
  CapturedOutput out(0);
  const int linear = m->performMatrixLinearTest(&write, &end, 0);
  EXPECT_EQ(write, m->getNumberOfWriteElements());
  EXPECT_EQ(end, m->getNumberOfEndElements());
  write = end = -1;
  const int consistency = m->performMatrixConsistencyTest(&write, &end, 0);
  EXPECT_EQ(write, m->getNumberOfWriteElements());
  EXPECT_EQ(end, m->getNumberOfEndElements());
  const std::string messages = out.text();
  EXPECT_EQ(1, linear) << messages;
  EXPECT_EQ(1, consistency) << messages;
}
