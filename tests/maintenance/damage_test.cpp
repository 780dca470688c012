// The self-tests catch damage: deliberately broken matrices, each failing the test that should see
// it (the linear test walks every slot up to its root and checks the field links; the consistency
// test reaches elements by index arithmetic within the recorded bounds), and the counters the tests
// repair are repaired.
#include <cctype>

#include "maintenance/maintenance_test_util.h"

namespace {

struct Damage {
  const char* name;
  void (*apply)(ZetMatrixMedium* m);
  int linear;       // expected result of the linear test
  int consistency;  // expected result of the consistency test
  const char* message;
};

// The element of a phrase of the current submatrix.
int handleOf(ZetMatrixMedium* m, const std::string& phrase) {
  std::vector<int> v = items(phrase);
  return m->getMatrixHandleFromElementVector(v.data(), static_cast<int>(v.size()));
}

const Damage kDamages[] = {
    {"wrong write element counter",
     [](ZetMatrixMedium* m) { m->getMatrixInfo()->setNumberOfWriteElements(m->getNumberOfWriteElements() + 1); }, 0, 0,
     "numberOfWriteElementsInMatrix differs"},
    {"wrong start element counter",
     [](ZetMatrixMedium* m) { m->getMatrixMediumInfo()->setNumberOfStartElements(m->getNumberOfStartElements() + 2); },
     0, 0, "numberOfStartElementsInMatrix differs"},
    {"broken sibling link",
     [](ZetMatrixMedium* m) {
       // "t" is followed by "h" and "o" in the text: cut the link from the first to the second.
       const int first = handleOf(m, "th");
       ASSERT_GE(first, 0);
       ASSERT_NE(0, m->getMatrixData()[first]->getOffsetToNextElementInDimension());
       m->getMatrixData()[first]->setOffsetToNextElementInDimension(0);
     },
     0, 1, "broken field link"},
    {"element outside the recorded index range",
     [](ZetMatrixMedium* m) { m->getMatrixInfo()->getMaximalIndices()[0] = 'r'; }, 1, 0,
     "numberOfWriteElementsInMatrix differs"},
    {"parent link into another submatrix",
     [](ZetMatrixMedium* m) {
       // An end element of submatrix 0 made to hang from the root of submatrix 1.
       const int leaf = handleOf(m, "the ");
       ASSERT_GE(leaf, 0);
       m->getMatrixData()[leaf]->setOffsetToElementInPrevDimension(1 - leaf);
     },
     0, 0, "numberOfWriteElementsInMatrix differs"},
    {"parent link out of the block",
     [](ZetMatrixMedium* m) {
       const int leaf = handleOf(m, "the ");
       m->getMatrixData()[leaf]->setOffsetToElementInPrevDimension(-leaf - 5);
     },
     0, 0, "addressOfPreviousElement out of left range"},
};

class BrokenMatrix : public testing::TestWithParam<Damage> {};

TEST_P(BrokenMatrix, FailsTheTestThatShouldSeeIt) {
  const Damage& damage = GetParam();
  MediumMatrix m(createAndInitMatrixMedium());
  m->setCurrentMatrixID(1);
  learnText(m.get(), items("other words"), 4);
  m->setCurrentMatrixID(0);
  learnText(m.get(), items("the other one thought of the tree"), 4);
  expectSelfTestsPass(m.get());
  damage.apply(m.get());
  CapturedOutput out(0);
  int write = 0, end = 0;
  EXPECT_EQ(damage.linear, m->performMatrixLinearTest(&write, &end, 0)) << damage.name;
  EXPECT_EQ(damage.consistency, m->performMatrixConsistencyTest(&write, &end, 0)) << damage.name;
  EXPECT_NE(out.text().find(damage.message), std::string::npos) << damage.name << "\n" << out.text();
  // A damaged block never makes pruning crash or run away.
  m->removeOverDeterminedElementsSingleIteration(1);
  m->removeLongElements(2);
}

INSTANTIATE_TEST_SUITE_P(Damages, BrokenMatrix, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(SelfTestRepairs, CountersTheTestsRepairAreRepaired) {
  MediumMatrix m(createAndInitMatrixMedium());
  learnText(m.get(), items("the other one thought of the tree"), 4);
  const int counts = m->getNumberOfWriteCounts();
  const int ends = m->getNumberOfEndElements();
  ZetMatrixBaseInfo* info = m->getMatrixInfo();

  // The linear test sets the number of write counts and, at the medium level, the end elements.
  info->setNumberOfWriteCounts(counts + 10);
  info->setNumberOfEndElements(ends + 3);
  {
    CapturedOutput out(1);
    EXPECT_EQ(1, m->performMatrixLinearTest(nullptr, nullptr, 0));
    EXPECT_NE(out.text().find("warning:  matrixLinear-Test: numberOfEndElementsInMatrix differs"), std::string::npos);
  }
  EXPECT_EQ(counts, m->getNumberOfWriteCounts());
  EXPECT_EQ(ends, m->getNumberOfEndElements());

  // The consistency test reports a wrong number of write counts and repairs it.
  info->setNumberOfWriteCounts(counts - 4);
  {
    CapturedOutput out(0);
    EXPECT_EQ(0, m->performMatrixConsistencyTest(nullptr, nullptr, 0));
    EXPECT_NE(out.text().find("getNumberOfWriteCounts(" + std::to_string(counts - 4) + ") != overallWriteCount(" +
                              std::to_string(counts) + ")"),
              std::string::npos);
  }
  EXPECT_EQ(counts, m->getNumberOfWriteCounts());
  expectSelfTestsPass(m.get());
}

TEST(SelfTests, BasicLevelAndEdgeCases) {
  BaseMatrix m(createAndInitMatrixBase());
  EXPECT_EQ(-1, m->performMatrixLinearTest(nullptr, nullptr, 0));
  EXPECT_EQ(-1, m->performMatrixConsistencyTest(nullptr, nullptr, 0));
  {
    CapturedOutput out(0);
    EXPECT_EQ(-2, m->perform1stMemoryTest(3, nullptr, nullptr, 0));
    EXPECT_NE(out.text().find("performMatrix1stMemoryTest failed with rc = -2\n"), std::string::npos);
  }
  std::vector<std::vector<int>> vectors = {{3, 5, 7}, {3, 5, 8}, {4}};
  for (auto& v : vectors) ASSERT_EQ(1, m->writeMatrixElement(v.data(), static_cast<int>(v.size()), v.back() * 10));
  std::vector<int> gone = {3, 5, 8};
  ASSERT_EQ(1, m->deleteMatrixElement(gone.data(), 3, 0));
  int write = 0, end = 0;
  EXPECT_EQ(1, m->perform1stMemoryTest(1, &write, &end, 0));
  EXPECT_EQ(2, write);
  EXPECT_EQ(2, end);
  EXPECT_EQ(1, m->perform1stMemoryTest(2, &write, &end, 0));

  // The second memory test reads the vectors back.
  int* list[3] = {vectors[0].data(), vectors[1].data(), vectors[2].data()};
  int lengths[3] = {3, 3, 1};
  long long expected[3] = {70, 80, 40};
  int skip[3] = {0, 1, 0};
  int found = 0;
  EXPECT_EQ(1, m->perform2ndMemoryTest(3, list, lengths, expected, &found, skip));
  EXPECT_EQ(2, found);
  {
    CapturedOutput out(0);
    expected[2] = 41;
    skip[1] = 0;
    EXPECT_EQ(1, m->perform2ndMemoryTest(3, list, lengths, expected, &found, skip));
    const std::string text = out.text();
    EXPECT_NE(text.find("read-error"), std::string::npos);  // {3, 5, 8} was deleted
    EXPECT_NE(text.find("read-value 40 differs from expected value 41"), std::string::npos);
  }
  EXPECT_EQ(-1, m->perform2ndMemoryTest(3, nullptr, lengths, expected, &found, skip));

  // Trimming a large block shrinks it to (maximal stack + 1) x 1.618.
  ASSERT_EQ(1, m->setInitialMatrixBlocksize(1000000));
  EXPECT_EQ(1, m->performMatrixLinearTest(nullptr, nullptr, 1));
  EXPECT_EQ(static_cast<int>((m->getMatrixStackPointer() + 1) * 1.618), m->getMatrixBlockSize());
  EXPECT_EQ(3, m->getCurrentDimension());
  EXPECT_EQ(1, m->performMatrixConsistencyTest(nullptr, nullptr, 0));
  ASSERT_EQ(1, m->writeMatrixElement(gone.data(), 3, 1));  // the trimmed block still takes writes
  EXPECT_EQ(1, m->performMatrixLinearTest(nullptr, nullptr, 0));
}

TEST(SelfTests, ConsistencyTrimIsRefusedWhileAnotherSubmatrixHoldsData) {
  MediumMatrix m(createAndInitMatrixMedium());
  m->setCurrentMatrixID(1);
  learnText(m.get(), items("second"), 3);
  m->setCurrentMatrixID(0);
  learnText(m.get(), items("first"), 3);
  ASSERT_EQ(1, m->setInitialMatrixBlocksize(500000));
  CapturedOutput out(1);
  EXPECT_EQ(1, m->performMatrixConsistencyTest(nullptr, nullptr, 1));
  EXPECT_NE(out.text().find("ConsistencyTestparameter trim = 1 set to 0"), std::string::npos);
  EXPECT_EQ(500000, m->getMatrixBlockSize());
}

}  // namespace
