// The free-position search's count of empty positions skips whole groups of the occupancy bitmap by
// their occupied counts. Those counts must follow every place and vacate (also repeated ones), the
// block's growth and a recount, or the search lands on another position than counting one by one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace {

// Opens the block's position bookkeeping to the test. The records placed are one dummy that the
// block never owns; every position is vacated again before the matrix goes.
class Probe : public ZetMatrixBase {
 public:
  using ZetMatrixBase::expandMatrixBlock;
  using ZetMatrixBase::findEmptyPosition;
  using ZetMatrixBase::place;
  using ZetMatrixBase::rebuildOccupancySummary;
  using ZetMatrixBase::vacate;

  ~Probe() override {
    for (int p = getMaxNumberOfMatrices(); p < getMatrixBlockSize(); ++p)
      if (_matrixData[p] == &dummy_) vacate(p);
  }
  ZetMatrixBaseElement* dummy() { return &dummy_; }
  bool occupied(int p) const { return _matrixData[p] != nullptr; }

  // The (skip + 1)-th empty position at or above from, one position at a time.
  int countedEmptyPosition(int from, int skip) const {
    for (int p = from; p < getMatrixBlockSize(); ++p)
      if (!occupied(p) && skip-- == 0) return p;
    return getMatrixBlockSize();
  }

 private:
  ZetMatrixBaseElement dummy_{};
};

// From random positions, with random skips and with the skips that end right at a group's edge
// (the last empty position before it, the first after it), where a wrong count shows.
void expectSameAsCounting(Probe& m, std::mt19937& random) {
  const int size = m.getMatrixBlockSize();
  std::uniform_int_distribution<int> position(m.getMaxNumberOfMatrices(), size - 1);
  std::uniform_int_distribution<int> skip(0, size / 3);
  for (int k = 0; k < 40; ++k) {
    const int from = k % 8 == 0 ? (position(random) / 4096) * 4096 + m.getMaxNumberOfMatrices() : position(random);
    std::vector<int> skips = {0, skip(random)};
    int empties = 0;
    for (int p = from; p < size; ++p) {
      if (p % 4096 == 0) skips.insert(skips.end(), {empties - 1, empties, empties + 1});
      if (!m.occupied(p)) ++empties;
    }
    for (int s : skips) {
      if (s < 0) continue;
      ASSERT_EQ(m.findEmptyPosition(from, s), m.countedEmptyPosition(from, s)) << "from " << from << " skip " << s;
    }
  }
}

TEST(FreePositionScan, SkippingWholeGroupsAgreesWithCountingEachPosition) {
  Probe m;
  ASSERT_EQ(m.initMatrix(0, -1, const_cast<char*>("")), 1);
  ASSERT_EQ(m.createRootsAndInfos(0), 1);
  ASSERT_EQ(m.setInitialMatrixBlocksize(5 * 4096 + 777), 1);  // whole groups and a partial one
  std::mt19937 random(19);
  const int roots = m.getMaxNumberOfMatrices();
  // Dense stretches (full groups), sparse ones and an untouched tail; every position is placed
  // or vacated twice in a row now and then, which must not count twice.
  for (int p = roots; p < m.getMatrixBlockSize(); ++p) {
    const bool dense = (p / 4096) % 2 == 0;
    if (dense || random() % 5 == 0) {
      m.place(p, m.dummy());
      if (p % 7 == 0) m.place(p, m.dummy());
    }
  }
  expectSameAsCounting(m, random);
  for (int p = roots; p < m.getMatrixBlockSize(); p += 3) {
    if (!m.occupied(p)) continue;
    m.vacate(p);
    if (p % 11 == 0) m.vacate(p);
  }
  expectSameAsCounting(m, random);
  ASSERT_EQ(m.expandMatrixBlock(0), 1);
  for (int p = m.getMatrixBlockSize() - 5000; p < m.getMatrixBlockSize(); p += 2) m.place(p, m.dummy());
  expectSameAsCounting(m, random);
  m.rebuildOccupancySummary();
  expectSameAsCounting(m, random);
}

}  // namespace
