// The element block, existence codes, reads and their 32- and 64-bit forms.
#include <gtest/gtest.h>

#include "matrix_test_support.h"

using namespace zet_test;

TEST(ElementBlock, FreshMatrixHasRootsAndAnswersAbsentOrOutOfRange) {
  BaseMatrix m;
  ASSERT_NE(m.get(), nullptr);
  // A fresh matrix has a block of 64000 positions and four submatrix roots. The stack pointer
  // starts just past those roots.
  EXPECT_EQ(m->getMatrixBlockSize(), 64000);
  EXPECT_EQ(m->getMaxNumberOfMatrices(), 4);
  EXPECT_EQ(m->getMatrixStackPointer(), 4);
  for (int k = 0; k < 4; ++k) EXPECT_NE(m->getMatrixData()[k], nullptr) << "root " << k;
  // -1 means the vector is absent. -2 means the vector itself is unusable: empty, 4096 indices
  // long, or null.
  EXPECT_EQ(exist(m.get(), {1}), -1);
  EXPECT_EQ(exist(m.get(), {1, 2, 3}), -1);
  EXPECT_EQ(exist(m.get(), {}), -2);
  std::vector<int> tooLong(4096, 1);
  EXPECT_EQ(exist(m.get(), tooLong), -2);
  EXPECT_EQ(m->existMatrixData(nullptr, 3), -2);
  // The element record is 32 bytes.
  EXPECT_EQ(sizeof(ZetMatrixBaseElement), 32u);
}

TEST(ElementBlock, ExistenceCodesFollowTheWrittenPaths) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {3, 5}), 1);
  // Code 3 marks a written element. Its prefix (3) exists only as part of the path and gets code
  // 1, which turns into 2 once (3) is written itself.
  EXPECT_EQ(exist(m.get(), {3, 5}), 3);
  EXPECT_EQ(exist(m.get(), {3}), 1);
  // The slot of index 6 in the field of (3) is free.
  EXPECT_EQ(exist(m.get(), {3, 6}), 0);
  ASSERT_EQ(write(m.get(), {3}), 1);
  EXPECT_EQ(exist(m.get(), {3}), 2);
  // A slot held by a member of another field: (4) opens a field whose member lies right beside
  // the field of (3)'s children, found through the field base of (3).
  ASSERT_EQ(write(m.get(), {4, 0}), 1);
  const int base = m->getMatrixInfo()->getMatrixPtr()[0];
  EXPECT_EQ(base, 0);
  // Find an index i such that the field of (3) at i is taken by another field's member.
  ASSERT_GT(exist(m.get(), {3, 5}), 0);
  const int fieldOfThree = m->getMatrixInfo()->getMatrixPtr()[2];
  const int other = handleOf(m.get(), {4, 0});
  ASSERT_GE(other, 0);
  // A member's position is its field base plus its index. The index other - fieldOfThree therefore
  // lands on the position held by (4, 0), and exist answers -1 rather than 0.
  EXPECT_EQ(exist(m.get(), {3, other - fieldOfThree}), -1);
  EXPECT_TRUE(verifyBlock(m.get()));
}

TEST(ElementBlock, ReadOfAbsentVectorClearsOutputs) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1, 2}, 77), 1);
  int existence = 99, writeCount = 99;
  int v[] = {1, 9};
  // A read of an absent vector returns 0 and zeroes the write count. Its existence code is not
  // positive.
  EXPECT_EQ(m->readMatrixData(v, 2, &existence, &writeCount), 0);
  EXPECT_LE(existence, 0);
  EXPECT_EQ(writeCount, 0);
  int w[] = {1, 2};
  EXPECT_EQ(m->readMatrixData(w, 2, &existence, &writeCount), 77);
  EXPECT_EQ(existence, 3);
  EXPECT_EQ(writeCount, 1);
  // Null outputs are allowed.
  EXPECT_EQ(m->readMatrixData(w, 2, nullptr, nullptr), 77);
}

TEST(ElementBlock, WideIndicesSplitByTheMaximalIndex) {
  BaseMatrix m;
  // Large indices mode 1 splits each index into two ints, giving a coordinate dimension of 2.
  ASSERT_EQ(m->setAllowLargeIndices(1), 1);
  ASSERT_EQ(m->getCoordinateDimension(), 2);
  int values[] = {1234567, -7};
  ASSERT_EQ(m->writeMatrixElement32(values, 2, 5), 1);
  // Each index splits by 500000: 1234567 becomes (2, 234567), and -7 becomes (0, -7).
  EXPECT_EQ(exist(m.get(), {2, 234567, 0, -7}), 3);
  int existence = 0, writeCount = 0;
  EXPECT_EQ(m->readMatrixData32(values, 2, &existence, &writeCount), 5);
  EXPECT_EQ(existence, 3);
  EXPECT_EQ(m->readMatrixElement32(values, 2, &existence), 5);

  BaseMatrix quad;
  // Mode 2 splits each index into four parts in base 500000. For 123456789012345 that gives (0,
  // 493, 413578, 12345).
  ASSERT_EQ(quad->setAllowLargeIndices(2), 1);
  long long big[] = {123456789012345LL};
  ASSERT_EQ(quad->writeMatrixElement64(big, 1, 9), 1);
  const long long M = 500000, v = big[0];
  EXPECT_EQ(exist(quad.get(), {int(v / (M * M * M)), int((v % (M * M * M)) / (M * M)),
                               int((v % (M * M * M) % (M * M)) / M), int(v % M)}),
            3);
  EXPECT_EQ(quad->readMatrixData64(big, 1, &existence, &writeCount), 9);
  EXPECT_EQ(quad->existMatrixData64(big, 1), 3);
}

TEST(ElementBlock, WideOperationsRefuseTheWrongCoordinateDimension) {
  BaseMatrix m;
  int values[] = {1};
  long long wide[] = {1};
  int existence = 0, writeCount = 7;
  // With the default dimension, the 32-bit read is refused: it returns 0, sets existence to -5 and
  // zeroes the write count.
  std::string out = captured([&] { EXPECT_EQ(m->readMatrixData32(values, 1, &existence, &writeCount), 0); });
  EXPECT_EQ(existence, -5);
  EXPECT_EQ(writeCount, 0);
  EXPECT_NE(out.find("error from readMatrixData32: illegal coordinate dimension. Please set to 2!\n"), std::string::npos);
  out = captured([&] { EXPECT_EQ(m->existMatrixData32(values, 1), -1); });
  EXPECT_NE(out.find("error from existMatrixData32: illegal coordinate dimension. Please set to 2!\n"), std::string::npos);
  out = captured([&] { EXPECT_EQ(m->existMatrixData64(wide, 1), 0); });
  EXPECT_NE(out.find("Please set to 4!"), std::string::npos);
  existence = 42;
  // readMatrixElement64 leaves the existence output untouched when it refuses.
  out = captured([&] { EXPECT_EQ(m->readMatrixElement64(wide, 1, &existence), 0); });
  EXPECT_EQ(existence, 42);
  out = captured([&] { EXPECT_EQ(m->writeMatrixElement32(values, 1, 0), 0); });
  EXPECT_NE(out.find("error from writeMatrixElement32: illegal coordinate dimension. Please set to 2!\n"), std::string::npos);
  out = captured([&] { EXPECT_EQ(m->deleteMatrixElement64(wide, 1, 0), 0); });
  EXPECT_NE(out.find("error from deleteMatrixElement64: illegal coordinate dimension. Please set to 4!\n"), std::string::npos);
}

TEST(ElementBlock, CurrentMatrixIdIgnoresValuesOutOfRange) {
  BaseMatrix m;
  m->setCurrentMatrixID(2);
  EXPECT_EQ(m->getCurrentMatrixID(), 2);
  // With four submatrices, only IDs 0 through 3 are accepted; 4 and -1 leave the current ID at 2.
  m->setCurrentMatrixID(4);
  m->setCurrentMatrixID(-1);
  EXPECT_EQ(m->getCurrentMatrixID(), 2);
}

TEST(ElementBlock, SubmatricesAreIndependent) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1, 2}), 1);
  m->setCurrentMatrixID(1);
  EXPECT_EQ(exist(m.get(), {1, 2}), -1);
  ASSERT_EQ(write(m.get(), {1, 2}), 1);
  // The write count counts repeated writes, so submatrix 1 reaches 2 while submatrix 0 keeps 1.
  ASSERT_EQ(write(m.get(), {1, 2}), 1);
  int wc = 0, ex = 0;
  int v[] = {1, 2};
  m->readMatrixData(v, 2, &ex, &wc);
  EXPECT_EQ(wc, 2);
  m->setCurrentMatrixID(0);
  m->readMatrixData(v, 2, &ex, &wc);
  EXPECT_EQ(wc, 1);
  EXPECT_EQ(m->getHighestOccupiedMatrixID(), 1);
  EXPECT_EQ(m->getNextFreeMatrixID(), 2);
}

TEST(ElementBlock, FieldWalksFindFirstAndLastMembers) {
  BaseMatrix m;
  // The write order 4, 1, 9 differs from index order, so first and last must come from the indices
  // and not from the insertion order.
  for (int i : {4, 1, 9}) ASSERT_EQ(write(m.get(), {7, i}), 1);
  const int h = handleOf(m.get(), {7, 4});
  int first = -1, last = -1;
  EXPECT_EQ(m->getNumberOfItemsAndFirstLastElementsInSameDimension(h, &first, &last), 3);
  EXPECT_EQ(first, handleOf(m.get(), {7, 1}));
  EXPECT_EQ(last, handleOf(m.get(), {7, 9}));
  EXPECT_EQ(m->getFirstMatrixElementInDimension(h), first);
  EXPECT_EQ(m->getLastMatrixElementInDimension(h), last);
  // getOwner returns the slot of the parent element, here the element for (7). Roots and null have
  // no owner.
  ZetMatrixBaseElement** owner = m->getOwner(m->getMatrixData() + h);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ((*owner)->getIndexInDimension(), 7);
  EXPECT_EQ(m->getOwner(m->getMatrixData()), nullptr);  // a root has none
  EXPECT_EQ(m->getOwner(nullptr), nullptr);
}

TEST(ElementBlock, MakeMatrixEmptyResetsOnlyTheRecord) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1}), 1);
  // makeMatrixEmpty resets only the counters; the written element stays visible to exist.
  EXPECT_EQ(m->makeMatrixEmpty(), 1);
  EXPECT_EQ(m->getNumberOfWriteElements(), 0);
  EXPECT_EQ(m->getNumberOfMatrixElements(), 0);
  EXPECT_EQ(exist(m.get(), {1}), 3);  // the element stays in the block
}

TEST(ElementBlock, DefaultPropertiesForRandomReadWriteOnlyOnEmptySubmatrix) {
  BaseMatrix m;
  ASSERT_EQ(m->setAllowLargeIndices(1), 1);
  EXPECT_EQ(m->setDefaultMatrixPropertiesForRandomReadWrite(), 1);
  EXPECT_EQ(m->getCoordinateDimension(), 1);
  EXPECT_EQ(m->getAllowLargeIndices(), 0);
  EXPECT_EQ(m->getMemorySearchMethod(), 0);
  ASSERT_EQ(write(m.get(), {1}), 1);
  // Once anything has been written, the defaults are refused with a message.
  std::string out = captured([&] { EXPECT_EQ(m->setDefaultMatrixPropertiesForRandomReadWrite(), 0); });
  EXPECT_NE(out.find("setDefaultMatrixPropertiesForRandomReadWrite: can only be applied for an empty matrix\n"),
            std::string::npos);
}

TEST(ElementBlock, SetMaxNumberOfMatricesGrowsOnlyAnEmptyMatrix) {
  BaseMatrix m;
  // Growing to 8 submatrices creates eight roots, and writing under ID 7 must keep the block
  // consistent.
  EXPECT_EQ(m->setMaxNumberOfMatrices(8), 1);
  EXPECT_EQ(m->getMaxNumberOfMatrices(), 8);
  for (int k = 0; k < 8; ++k) EXPECT_NE(m->getMatrixData()[k], nullptr);
  m->setCurrentMatrixID(7);
  ASSERT_EQ(write(m.get(), {2, 3}), 1);
  EXPECT_TRUE(verifyBlock(m.get()));
  // After that write, the change to 9 is refused and the count stays at 8.
  std::string out = captured([&] { EXPECT_EQ(m->setMaxNumberOfMatrices(9), 0); });
  EXPECT_NE(out.find("setMaxNumberOfMatrices: Can only be set if matrix is completely empty\n"), std::string::npos);
  EXPECT_EQ(m->getMaxNumberOfMatrices(), 8);
}
