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
  using ZetMatrixBase::nextEmptyAbove;
  using ZetMatrixBase::nextEmptyBelow;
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
  // The nearest empty position above position (below end; end when there is none) and below it
  // (at least lowest; -1 when there is none), one position at a time.
  int steppedEmptyAbove(int position, int end) const {
    for (int p = position + 1; p < end; ++p)
      if (!occupied(p)) return p;
    return end;
  }
  int steppedEmptyBelow(int position, int lowest) const {
    for (int p = position - 1; p >= lowest; --p)
      if (!occupied(p)) return p;
    return -1;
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

// The nearest-free search passes full groups by their counts; from every position next to a group's
// edge and from random ones, up and down, it must find what stepping finds.
TEST(FreePositionScan, NearestEmptyPositionPassesFullGroupsLikeStepping) {
  Probe m;
  ASSERT_EQ(m.initMatrix(0, -1, const_cast<char*>("")), 1);
  ASSERT_EQ(m.createRootsAndInfos(0), 1);
  ASSERT_EQ(m.setInitialMatrixBlocksize(6 * 4096 + 333), 1);
  const int roots = m.getMaxNumberOfMatrices();
  const int size = m.getMatrixBlockSize();
  // Groups 1, 2 and 4 full, group 3 full but one position, the rest a few holes.
  for (int p = roots; p < size; ++p) {
    const int group = p / 4096;
    const bool full = group == 1 || group == 2 || group == 4;
    const bool hole = group == 3 ? p == 3 * 4096 + 4000 : p % 97 == 0;
    if (full || !hole) m.place(p, m.dummy());
  }
  std::mt19937 random(7);
  std::vector<int> froms;
  for (int edge = 4096; edge < size; edge += 4096)
    for (int d = -2; d <= 2; ++d) froms.push_back(edge + d);
  for (int k = 0; k < 200; ++k) froms.push_back(roots + static_cast<int>(random() % (size - roots)));
  for (int from : froms) {
    if (from < roots || from >= size) continue;
    EXPECT_EQ(m.nextEmptyAbove(from, size), m.steppedEmptyAbove(from, size)) << "above " << from;
    EXPECT_EQ(m.nextEmptyAbove(from, 4 * 4096 + 10), m.steppedEmptyAbove(from, 4 * 4096 + 10)) << "above " << from;
    EXPECT_EQ(m.nextEmptyBelow(from, roots), m.steppedEmptyBelow(from, roots)) << "below " << from;
    EXPECT_EQ(m.nextEmptyBelow(from, 2 * 4096 - 5), m.steppedEmptyBelow(from, 2 * 4096 - 5)) << "below " << from;
  }
}

}  // namespace
