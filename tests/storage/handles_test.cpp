// Handles, upward walks and successor enumeration.
#include <gtest/gtest.h>

#include <cstdlib>

#include "matrix_test_support.h"

using namespace zet_test;

namespace {
// Copies the index vector behind a handle into a std::vector and releases the matrix's buffer with
// std::free. A null answer, as for an unwritten or invalid handle, gives an empty vector whatever
// length was set to.
std::vector<int> vectorOf(ZetMatrixBase* m, int handle) {
  int length = -1;
  int* v = m->getIndexVectorFromMatrixHandle(handle, &length);
  // The length is used only when the pointer is non-null, because adding a length to a null
  // pointer would be undefined.
  std::vector<int> out(v, v + (v ? length : 0));
  std::free(v);
  return out;
}
}  // namespace

TEST(Handles, VectorToHandleAndBack) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1, 2}), 1);
  ASSERT_EQ(write(m.get(), {1, 2, 3}), 1);
  const int h12 = handleOf(m.get(), {1, 2});
  ASSERT_GE(h12, 0);
  int count = 0;
  // The successor array comes from the matrix and is released with std::free once the test is done
  // with it.
  int* successors = m->getSuccessorHandlesFromMatrixHandle(h12, &count);
  // Only (1,2,3) lies one level below (1,2), so exactly one successor is found.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(successors[0], handleOf(m.get(), {1, 2, 3}));
  EXPECT_EQ(vectorOf(m.get(), successors[0]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m->getLengthOfIndexVectorFromMatrixHandle(successors[0]), 3);
  std::free(successors);
  EXPECT_EQ(m->hasMatrixHandleSuccessors(h12), 1);
  EXPECT_EQ(m->getNumberOfSuccessorsFromMatrixHandle(h12), 1);

  // The unwritten prefix (1) has no handle, no index vector, but a length.
  EXPECT_EQ(handleOf(m.get(), {1}), -1);
  // A handle's parent is found by adding the element's stored relative offset to the handle
  // itself. Here that gives the element for (1), which the write of (1,2) created without writing
  // it.
  const int p1 = h12 + m->getMatrixData()[h12]->getOffsetToElementInPrevDimension();
  EXPECT_TRUE(vectorOf(m.get(), p1).empty());
  // The vector lookup refuses this unwritten element, but its length still counts one level above
  // the root.
  EXPECT_EQ(m->getLengthOfIndexVectorFromMatrixHandle(p1), 1);

  // The out-parameter starts at 99, so the test shows the element lookup overwrites it with the
  // real handle.
  int handle = 99;
  int v[] = {1, 2, 3};
  ZetMatrixBaseElement* e = m->getMatrixElementFromElementVector(v, 3, &handle);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(handle, handleOf(m.get(), {1, 2, 3}));
  EXPECT_EQ(m->getMatrixElementFromMatrixHandle(handle), e);
}

TEST(Handles, SuccessorsAreOneObjexDeeperInIndexOrder) {
  BaseMatrix m;
  // With coordinate dimension 2 each objex is two ints, so (1,10,3,30) lies one objex, (3,30),
  // below (1,10).
  ASSERT_EQ(m->setCoordinateDimension(2), 1);
  ASSERT_EQ(write(m.get(), {1, 10}), 1);
  ASSERT_EQ(write(m.get(), {1, 10, 3, 30}), 1);
  ASSERT_EQ(write(m.get(), {1, 10, 2, 20}), 1);
  ASSERT_EQ(write(m.get(), {1, 10, 3, 31, 4, 40}), 1);  // two objexes deeper: no successor
  const int h = handleOf(m.get(), {1, 10});
  int count = 0;
  int* s = m->getSuccessorHandlesFromMatrixHandle(h, &count);
  // The two successors come back ordered by index, 2 before 3, although (1,10,3,30) was written
  // first.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(vectorOf(m.get(), s[0]), (std::vector<int>{1, 10, 2, 20}));
  EXPECT_EQ(vectorOf(m.get(), s[1]), (std::vector<int>{1, 10, 3, 30}));
  // The objex of (1,10,3,30) is its last two indices, 3 and 30.
  int* objex = m->getObjexFromMatrixHandle(s[1]);
  EXPECT_EQ(objex[0], 3);
  EXPECT_EQ(objex[1], 30);
  std::free(s);
  // The root stands for the empty vector: its successors are the written one-objex vectors.
  EXPECT_EQ(m->getNumberOfSuccessorsFromMatrixHandle(m->getCurrentMatrixID()), 1);
}

TEST(Handles, ManySuccessorsGrowTheResultArray) {
  BaseMatrix m;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(write(m.get(), {5, i * 3}), 1);
  int count = 0;
  // The conditional passes -1 while (5) has no handle, so the call gets an invalid handle.
  int* s = m->getSuccessorHandlesFromMatrixHandle(handleOf(m.get(), {5}) >= 0 ? handleOf(m.get(), {5}) : -1, &count);
  EXPECT_EQ(s, nullptr);  // (5) itself was never written: no handle
  ASSERT_EQ(write(m.get(), {5}), 1);
  s = m->getSuccessorHandlesFromMatrixHandle(handleOf(m.get(), {5}), &count);
  ASSERT_EQ(count, 100);
  // The successors come in ascending index order: the i-th has index 3*i, so s[33] has index 99.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(m->getMatrixData()[s[i]]->getIndexInDimension(), i * 3);
  std::free(s);
}

TEST(Handles, InvalidHandlesGiveEmptyAnswers) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1}), 1);
  // The bad handles are negative, far negative, and 1<<30, far above the occupied block.
  for (int bad : {-1, -100, 1 << 30}) {
    // Both out-parameters start at 7, so the checks below show that each failing call resets them
    // to 0.
    int count = 7, length = 7;
    EXPECT_EQ(m->getNumberOfSuccessorsFromMatrixHandle(bad), 0);
    EXPECT_EQ(m->hasMatrixHandleSuccessors(bad), 0);
    EXPECT_EQ(m->getSuccessorHandlesFromMatrixHandle(bad, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m->getIndexVectorFromMatrixHandle(bad, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(m->getLengthOfIndexVectorFromMatrixHandle(bad), -1);
    EXPECT_EQ(m->getMatrixElementFromMatrixHandle(bad), nullptr);
  }
  int count = 7;
  EXPECT_EQ(m->getSuccessorOcronHandlesFromMatrixHandle(0, 0, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(Handles, ForeignSubmatrixChainIsReported) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1, 2}), 1);
  const int h = handleOf(m.get(), {1, 2});
  // Handle h was written in the tree of submatrix 0. Walking up from it while submatrix 1 is
  // current reaches root 0 instead of 1, so the length lookup gives -1, the vector lookup gives
  // null, and both print the chain message.
  m->setCurrentMatrixID(1);
  ASSERT_EQ(write(m.get(), {3}), 1);  // submatrix 1 needs children and a dimension to walk at all
  std::string out = captured([&] { EXPECT_EQ(m->getLengthOfIndexVectorFromMatrixHandle(h), -1); });
  EXPECT_NE(out.find("backward chain ends for ID 0 (expected: 1)"), std::string::npos);
  int length = 0;
  out = captured([&] { EXPECT_EQ(m->getIndexVectorFromMatrixHandle(h, &length), nullptr); });
  EXPECT_NE(out.find("error: getIndexVectorFromMatrixHandle: backward chain ends for ID 0 (expected: 1) \n"),
            std::string::npos);
}

TEST(Handles, LongVectorsGrowTheCollectedArray) {
  BaseMatrix m;
  std::vector<int> v(100);
  // A repeating 0..6 pattern gives one 100-long vector, far more levels than the earlier tests
  // use.
  for (int i = 0; i < 100; ++i) v[i] = i % 7;
  ASSERT_EQ(write(m.get(), v), 1);
  EXPECT_EQ(vectorOf(m.get(), handleOf(m.get(), v)), v);
  // The current dimension equals the length of the longest vector written, here 100.
  EXPECT_EQ(m->getCurrentDimension(), 100);
}
