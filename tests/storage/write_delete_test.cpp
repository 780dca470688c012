// Writing and deleting index vectors: placement, relocation of fields, growth and counters.
#include <gtest/gtest.h>

#include "matrix_test_support.h"

using namespace zet_test;

TEST(WriteDelete, SecondMemberLandsAtItsIndexInTheField) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {5}), 1);
  const int p = handleOf(m.get(), {5});
  // The checks below rely on (5) sitting at position 4 or higher, not among the lowest positions.
  ASSERT_GE(p, 4);
  // Entry 1 of the matrix pointer array holds the field base, which is the element's position
  // minus its index: p - 5.
  EXPECT_EQ(m->getMatrixInfo()->getMatrixPtr()[1], p - 5);  // the field base
  ASSERT_EQ(write(m.get(), {7}), 1);
  // (7) shares that field base, so it lands at base + 7, which is p + 2.
  EXPECT_EQ(handleOf(m.get(), {7}), p + 2);
  // (5) and (7) are both leaves, so there are two end elements.
  EXPECT_EQ(m->getNumberOfEndElements(), 2);
  EXPECT_TRUE(verifyBlock(m.get()));
}

TEST(WriteDelete, TargetBeyondTheBlockGrowsItByTheGoldenRatio) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {3}), 1);
  // Index 200000 lies far beyond the first block. Placing it needs three growth steps, traced in
  // the comment below.
  ASSERT_EQ(write(m.get(), {200000}), 1);
  EXPECT_EQ(exist(m.get(), {3}), 3);
  EXPECT_EQ(exist(m.get(), {200000}), 3);
  // 64000 -> 103552 -> 167547 -> 271091: each growth multiplies by 1.618, truncated.
  EXPECT_EQ(m->getMatrixBlockSize(), 271091);
  // The stack pointer marks the highest occupied position, which here belongs to (200000).
  EXPECT_EQ(m->getMatrixStackPointer(), handleOf(m.get(), {200000}));
  EXPECT_TRUE(verifyBlock(m.get()));
}

TEST(WriteDelete, IndexAboveTheMaximalIndexIsRefused) {
  BaseMatrix m;
  // 500001 is one above the maximal index 500000, so the write is refused with a message naming
  // both values.
  std::string out = captured([&] { EXPECT_EQ(write(m.get(), {500001}), 0); });
  EXPECT_NE(out.find("writeMatrixData: error: max matrix Index 500000 exceeded:  500001\n"), std::string::npos);
  EXPECT_NE(out.find("please increase this value (setMaximalMatrixIndex())\n"), std::string::npos);
  // -500000 is accepted because the limit applies to the magnitude.
  EXPECT_EQ(write(m.get(), {-500000}), 1);
  EXPECT_EQ(write(m.get(), {-2147483647 - 1}), 0);  // the magnitude of INT_MIN does not overflow
  // Only the one accepted write counts as a write event; the two refused writes do not.
  EXPECT_EQ(m->getNumberOfWriteEvents(), 1);
}

TEST(WriteDelete, RepeatedWritesCountOnOneElement) {
  BaseMatrix m;
  // Writing the same vector twice keeps the last value and raises its write count to 2, but it
  // stays one write element. The matrix holds three elements: (1), (1,2) and (1,2,3).
  ASSERT_EQ(write(m.get(), {1, 2, 3}, 10), 1);
  ASSERT_EQ(write(m.get(), {1, 2, 3}, 11), 1);
  int ex = 0, wc = 0;
  int v[] = {1, 2, 3};
  EXPECT_EQ(m->readMatrixData(v, 3, &ex, &wc), 11);
  EXPECT_EQ(wc, 2);
  EXPECT_EQ(m->getNumberOfWriteElements(), 1);
  EXPECT_EQ(m->getNumberOfWriteCounts(), 2);
  EXPECT_EQ(m->getNumberOfWriteEvents(), 2);
  EXPECT_EQ(m->getNumberOfMatrixElements(), 3);
  EXPECT_EQ(m->getCurrentDimension(), 3);
}

TEST(WriteDelete, EmptyVectorWritesTheRoot) {
  BaseMatrix m;
  int dummy = 0;
  // A zero-length vector addresses the root at position 0, which then carries the write count.
  EXPECT_EQ(m->writeMatrixData(&dummy, 0, 5), 1);
  EXPECT_EQ(m->getMatrixData()[0]->getWriteCount(), 1);
  // A null vector with a nonzero length is refused.
  EXPECT_EQ(m->writeMatrixData(nullptr, 2, 5), 0);
}

TEST(WriteDelete, CompetingFieldsMoveTheSmallerOneAndNeverOntoRoots) {
  // Fill a field densely, then let many small fields compete for its slots; every vector must
  // survive all relocations and the block must stay consistent.
  for (int method = 0; method <= 3; ++method) {
    BaseMatrix m;
    m->setMemorySearchMethod(method);
    // Index field 1 is filled densely with 60 consecutive indices.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(write(m.get(), {1, i}), 1) << "method " << method;
    // Then 38 more fields, indices 2 to 39, each get the 9 sparse indices 0, 21, ..., 168. Their
    // field bases compete for the slots of the dense field.
    for (int j = 2; j < 40; ++j)
      for (int i = 0; i < 60; i += 7) ASSERT_EQ(write(m.get(), {j, i * 3}), 1) << "method " << method;
    // Every vector must still exist as a written leaf after all relocations.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(exist(m.get(), {1, i}), 3);
    for (int j = 2; j < 40; ++j)
      for (int i = 0; i < 60; i += 7) EXPECT_EQ(exist(m.get(), {j, i * 3}), 3);
    BlockCensus c;
    ASSERT_TRUE(verifyBlock(m.get(), &c)) << "method " << method;
    EXPECT_EQ(c.elements, m->getNumberOfMatrixElements());
    EXPECT_EQ(c.leaves, m->getNumberOfEndElements());
  }
}

TEST(WriteDelete, DeleteKeepsOrClearsContinuedVectors) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1, 2}, 5), 1);
  ASSERT_EQ(write(m.get(), {1, 2, 3}, 6), 1);
  // With keepIfContinued set, a continued vector stays written (code 2) even though the call
  // returns 1.
  EXPECT_EQ(erase(m.get(), {1, 2}, 1), 1);
  EXPECT_EQ(exist(m.get(), {1, 2}), 2);
  // Without the flag the write is cleared. (1,2) becomes a prefix only, and reading it returns
  // value 0.
  EXPECT_EQ(erase(m.get(), {1, 2}, 0), 1);
  EXPECT_EQ(exist(m.get(), {1, 2}), 1);
  int ex = 0, wc = 0;
  int v[] = {1, 2};
  EXPECT_EQ(m->readMatrixData(v, 2, &ex, &wc), 0);
  // Only (1,2,3) is still written. Only the clearing delete counts as a delete event; the kept one
  // does not.
  EXPECT_EQ(m->getNumberOfWriteElements(), 1);
  EXPECT_EQ(m->getNumberOfWriteCounts(), 1);
  EXPECT_EQ(m->getNumberOfDeleteEvents(), 1);
  // Prefix only, absent, and bad input.
  EXPECT_EQ(erase(m.get(), {1}), 0);
  // An absent vector gives -1, an empty vector gives -2, and a null vector gives -2 as well.
  EXPECT_EQ(erase(m.get(), {9}), -1);
  EXPECT_EQ(erase(m.get(), {}), -2);
  EXPECT_EQ(m->deleteMatrixElement(nullptr, 3, 0), -2);
}

TEST(WriteDelete, DeletingALeafRemovesItsUnwrittenAncestors) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1}), 1);
  ASSERT_EQ(write(m.get(), {1, 2, 3, 4}), 1);
  // Four elements exist: (1), (1,2), (1,2,3) and (1,2,3,4).
  ASSERT_EQ(m->getNumberOfMatrixElements(), 4);
  EXPECT_EQ(erase(m.get(), {1, 2, 3, 4}), 1);
  EXPECT_EQ(exist(m.get(), {1, 2}), -1);  // (1) has no children any more
  EXPECT_EQ(exist(m.get(), {1}), 3);      // the written ancestor stays, now a leaf
  // The unwritten (1,2) and (1,2,3) go with the deleted leaf, so only (1) remains.
  EXPECT_EQ(m->getNumberOfMatrixElements(), 1);
  BlockCensus c;
  ASSERT_TRUE(verifyBlock(m.get(), &c));
  EXPECT_EQ(c.leaves, m->getNumberOfEndElements());
  EXPECT_EQ(erase(m.get(), {1}), 1);
  EXPECT_EQ(m->getNumberOfMatrixElements(), 0);
  EXPECT_EQ(m->getNumberOfEndElements(), 0);
  // After the last element is deleted, the root keeps no child offset.
  EXPECT_EQ(m->getMatrixData()[0]->getOffsetToElementInNextDimension(), 0);
}

TEST(WriteDelete, DeleteUnlinksFirstMiddleAndLastMembers) {
  BaseMatrix m;
  // Builds a four-member field under (9), so that the first, a middle and the last member can each
  // be unlinked.
  for (int i : {1, 2, 3, 4}) ASSERT_EQ(write(m.get(), {9, i}), 1);
  EXPECT_EQ(erase(m.get(), {9, 2}), 1);  // middle
  EXPECT_EQ(erase(m.get(), {9, 1}), 1);  // first
  EXPECT_EQ(erase(m.get(), {9, 4}), 1);  // last
  EXPECT_EQ(exist(m.get(), {9, 3}), 3);
  BlockCensus c;
  ASSERT_TRUE(verifyBlock(m.get(), &c));
  EXPECT_EQ(c.elements, m->getNumberOfMatrixElements());
  EXPECT_EQ(c.leaves, m->getNumberOfEndElements());
}

TEST(WriteDelete, ReadOnlySubmatrixRefusesWritesAndDeletes) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1}), 1);
  // After this call writes and deletes return 0, but reads still work.
  EXPECT_EQ(m->releaseMatrixMemoryReadOnly(), 1);
  EXPECT_EQ(write(m.get(), {2}), 0);
  EXPECT_EQ(erase(m.get(), {1}), 0);
  EXPECT_EQ(exist(m.get(), {1}), 3);
}

TEST(WriteDelete, MaximalDimensionBoundsTheVectorLength) {
  BaseMatrix m;
  // With maximal dimension 3, a 4-long vector is refused and its length is named in the message.
  ASSERT_EQ(m->setMaxDimOfMatrix(3), 1);
  std::string out = captured([&] { EXPECT_EQ(write(m.get(), {1, 2, 3, 4}), 0); });
  EXPECT_NE(out.find("error: maximal dimension exceeded: 4\n"), std::string::npos);
  // A vector of length 3 fills dimension index 2, the last one below the maximal dimension.
  EXPECT_EQ(write(m.get(), {1, 2, 3}), 1);
}

TEST(WriteDelete, InitialBlockSizeCanBeSetButNeverCutsUsedPositions) {
  BaseMatrix m;
  EXPECT_EQ(m->setInitialMatrixBlocksize(1000), 1);
  EXPECT_EQ(m->getMatrixBlockSize(), 1000);
  // 3000 writes, 50 fields of 60 indices each, grow the block past 1000.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(write(m.get(), {i % 50, i / 50}), 1);
  EXPECT_GT(m->getMatrixBlockSize(), 1000);
  // The block can no longer shrink below the used positions, and 0 or negative sizes are refused
  // as well.
  EXPECT_EQ(m->setInitialMatrixBlocksize(10), 0);
  EXPECT_EQ(m->setInitialMatrixBlocksize(0), 0);
  EXPECT_EQ(m->setInitialMatrixBlocksize(-5), 0);
  ASSERT_TRUE(verifyBlock(m.get()));
}

TEST(WriteDelete, IllegalMemorySearchMethodFailsTheWriteWithAMessage) {
  BaseMatrix m;
  // The setter's result is not checked here; the write itself fails and reports method 7.
  m->setMemorySearchMethod(7);
  std::string out = captured([&] { EXPECT_EQ(write(m.get(), {1}), 0); });
  EXPECT_NE(out.find("illegal memory search method 7"), std::string::npos);
}

TEST(WriteDelete, FreeSearchNeverHandsOutATakenPosition) {
  // Deletes leave holes all over the block; the free-position search must find them and only
  // them, for every memory search method, across many periodic full scans.
  for (int method = 0; method <= 3; ++method) {
    BaseMatrix m;
    // Relocation messages are expected during this test, so the output is silenced.
    zetSetGlobalDebugOutputDevice(0);
    m->setMemorySearchMethod(method);
    // The 3000 vectors are distinct because i % 97 and i / 97 together fix i. Deleting every third
    // one leaves holes across the block for the second round of writes, under prefixes 200 to 288,
    // to fill.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(write(m.get(), {i % 97, i / 97, i % 13}), 1);
    for (int i = 0; i < 3000; i += 3) ASSERT_EQ(erase(m.get(), {i % 97, i / 97, i % 13}), 1);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(write(m.get(), {i % 89 + 200, i % 7, i / 89}), 1);
    for (int i = 1; i < 3000; i += 3) EXPECT_EQ(exist(m.get(), {i % 97, i / 97, i % 13}), 3);
    for (int i = 0; i < 3000; ++i) EXPECT_EQ(exist(m.get(), {i % 89 + 200, i % 7, i / 89}), 3);
    BlockCensus c;
    ASSERT_TRUE(verifyBlock(m.get(), &c)) << "method " << method;
    EXPECT_EQ(c.elements, m->getNumberOfMatrixElements());
  }
}

TEST(WriteDelete, InsertsLinkCorrectlyIntoAFieldBuiltByHand) {
  // Members placed directly (as a loader or a host may do) carry no neighbour hints; new members
  // written between them must still be linked to their true neighbours.
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1}), 1);
  const int parent = handleOf(m.get(), {1});
  // The base lies 1000 past the stack pointer, so the hand-placed members 10, 50 and 90 land on
  // free positions at base plus their index.
  const int base = m->getMatrixStackPointer() + 1000;
  const std::vector<int> handMade = {10, 50, 90};
  for (size_t k = 0; k < handMade.size(); ++k) {
    const int position = base + handMade[k];
    ZetMatrixBaseElement* e = m->allocateElementAt(position, true);
    ASSERT_NE(e, nullptr);
    e->_indexInDimension = handMade[k];
    // All offsets are relative to the element's own position. They give a parent link and sibling
    // links 10 to 50 to 90, with 0 ending the chain at both ends.
    e->_offsetToElementInPrevDimension = parent - position;
    e->_offsetToPreviousElementInDimension = k == 0 ? 0 : base + handMade[k - 1] - position;
    e->_offsetToNextElementInDimension = k + 1 == handMade.size() ? 0 : base + handMade[k + 1] - position;
    // A write count of 1 makes each hand-placed member count as a written vector.
    e->_writeCount = 1;
  }
  // The parent's child offset points at the lowest member, 10.
  m->getMatrixData()[parent]->_offsetToElementInNextDimension = base + handMade[0] - parent;
  // The new indices fall before, between and after the hand-made ones. For example, 5 becomes the
  // new first member and 95 the new last.
  for (int v : {30, 40, 70, 95, 5, 60, 20})
    ASSERT_EQ(write(m.get(), {1, v}), 1) << v;
  for (int v : {5, 10, 20, 30, 40, 50, 60, 70, 90, 95}) {
    EXPECT_EQ(exist(m.get(), {1, v}), 3) << v;
    // Handle minus index is the same for all ten members, so they all share one field base.
    EXPECT_EQ(handleOf(m.get(), {1, v}) - v, handleOf(m.get(), {1, 10}) - 10) << v;  // one field base
  }
  EXPECT_TRUE(verifyBlock(m.get()));
}
