#include <gtest/gtest.h>

#include <vector>

#include "model_test_util.h"

TEST(Learning, ThreeItemsCutSixPhrasesWithStartAndEndMarks) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 1);
  std::vector<int> abc = {'a', 'b', 'c'};
  int phrases = 0, existing = 0;
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequenceDebug(abc.data(), 3, 0, 1, 0, 0, &phrases, &existing, nullptr,
                                                        nullptr, nullptr));
  EXPECT_EQ(6, phrases);
  EXPECT_EQ(0, existing);
  EXPECT_EQ(1, countersOf(m.get(), {'a'}).withoutPredecessor);
  EXPECT_EQ(0, countersOf(m.get(), {'b'}).withoutPredecessor);
  EXPECT_EQ(1, countersOf(m.get(), {'a'}).withSuccessor);
  EXPECT_EQ(0, countersOf(m.get(), {'c'}).withSuccessor);
  EXPECT_EQ(0, countersOf(m.get(), {'b', 'c'}).withSuccessor);
  EXPECT_EQ(0, countersOf(m.get(), {'a', 'b', 'c'}).withSuccessor);
  EXPECT_EQ(1, countersOf(m.get(), {'a', 'b'}).withSuccessor);
  EXPECT_EQ(3, countersOf(m.get(), {'a', 'b', 'c'}).value);
  auto* root = m->getMediumElement(0);
  EXPECT_EQ(1, root->getWriteCount());
  EXPECT_EQ(3, root->getWriteCountWithSuccessor());
}
