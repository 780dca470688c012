// Pruning and self-tests at the full level: symbols kept or dropped with their entries one level
// up, and the symbol and downlink checks of the linear test.
#include "maintenance/maintenance_test_util.h"

namespace {

// Submatrix 0 learns the text (every whole word gets its symbol); submatrix 1 is its symbol level.
FullMatrix textHierarchy(const std::string& text) {
  FullMatrix m(createAndInitMatrix());
  m->setMatrixAILevel(1);
  m->setCurrentMatrixID(0);
  learnText(m.get(), items(text), 6);
  std::vector<int> copy = items(text);
  EXPECT_EQ(1, m->updateMatrixFromBasicLevel(copy.data(), static_cast<int>(copy.size())));
  m->setCurrentMatrixID(0);
  return m;
}

// Submatrices 0 and 1 pass both self-tests.
void expectHierarchyPasses(ZetMatrix* m) {
  for (int id : {0, 1}) {
    m->setCurrentMatrixID(id);
    expectSelfTestsPass(m);
  }
  m->setCurrentMatrixID(0);
}

const char kText[] = "the cat sat on the mat and the cat ran off the mat";

TEST(FullLevelPruning, KeepSymbolsProtectsSymbolCarryingEnds) {
  FullMatrix m = textHierarchy(kText);
  expectHierarchyPasses(m.get());
  ASSERT_EQ(1, m->setKeepSymbolsWhenRemoveOverdeterminedElements(1));
  const int symbols = m->getNumberOfSymbols();
  ASSERT_GT(symbols, 0);
  EXPECT_EQ(1, m->removeOverDeterminedElements());
  EXPECT_EQ(symbols, m->getNumberOfSymbols());
  expectHierarchyPasses(m.get());
}

TEST(FullLevelPruning, DroppedSymbolsLeaveNoDanglingDownlinks) {
  FullMatrix m = textHierarchy(kText);
  ASSERT_EQ(1, m->setKeepSymbolsWhenRemoveOverdeterminedElements(0));
  const int symbols = m->getNumberOfSymbols();
  EXPECT_EQ(1, m->removeOverDeterminedElements());
  EXPECT_GT(m->removeLongElements(2), 0);
  EXPECT_LT(m->getNumberOfSymbols(), symbols);
  expectHierarchyPasses(m.get());
  EXPECT_EQ(1, m->clearMatrixForID(0));
  m->setCurrentMatrixID(1);
  expectSelfTestsPass(m.get());
}

TEST(FullLevelSelfTests, ADownlinkMovedToAnotherHandleFails) {
  FullMatrix m = textHierarchy(kText);
  const int entry = m->getSymbolEntryPosition(1, 257);
  ASSERT_GE(entry, 0);
  ZetMatrixElement* e = m->getFullElement(entry);
  const int down = e->_symbolDownLinkHandle;
  // Another element of submatrix 0 that carries a symbol of its own.
  int other = -1;
  for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); ++p)
    if (p != down && m->getFullElement(p) && m->getFullElement(p)->_symbolID > 257) {
      other = p;
      break;
    }
  ASSERT_GE(other, 0);
  e->_symbolDownLinkHandle = other;
  CapturedOutput out(0);
  EXPECT_EQ(0, m->performMatrixLinearTest(nullptr, nullptr, 0));
  EXPECT_NE(out.text().find("does not match addressOfElement " + std::to_string(down) + "!"), std::string::npos)
      << out.text();
}

TEST(FullLevelSelfTests, ASymbolCounterThatDiffersFails) {
  FullMatrix m = textHierarchy(kText);
  m->getMatrixFullInfo()->setNumberOfSymbols(m->getNumberOfSymbols() + 1);
  CapturedOutput out(0);
  EXPECT_EQ(0, m->performMatrixLinearTest(nullptr, nullptr, 0));
  EXPECT_EQ(0, m->performMatrixConsistencyTest(nullptr, nullptr, 0));
  const std::string text = out.text();
  EXPECT_NE(text.find("numberOfSymbols differs from _numberOfSymbols"), std::string::npos);
  EXPECT_NE(text.find("numberOfSymbolsInMatrix differs from _numberOfSymbols"), std::string::npos);
}

}  // namespace
