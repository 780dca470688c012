// Symbol assignment in the write, the symbol counters, the level chain and the AI level.
#include "symbols_test_util.h"
#include "zetmatrix/flat/flat_functions.h"
#include "zetmatrix/frame/progress.h"

namespace {

// Every submatrix of a new full matrix must carry a full info record with the symbol defaults, and
// its root element at the handle equal to its ID, with neither symbol nor down link.
TEST(FullFactory, BuildsFullLevelRootsAndRecords) {
  FullPtr m = newFull();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getMatrixInfoType(), 2);
  EXPECT_EQ(m->getElementSize(), 48u);
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    ZetMatrixInfo* info = m->getMatrixFullInfo(id);
    // The cast goes through the base pointer, so only the record's dynamic type decides whether it
    // is full-level.
    ASSERT_NE(dynamic_cast<ZetMatrixInfo*>(static_cast<ZetMatrixBaseInfo*>(info)), nullptr);
    EXPECT_EQ(info->getUpdateInfoType(), 2);
    EXPECT_EQ(info->getCurrentMatrixIDLevelDown(), -1);
    EXPECT_EQ(info->getCurrentMatrixIDLevelUp(), -1);
    EXPECT_EQ(info->getNumberOfSymbols(), 0);
    EXPECT_EQ(info->getNewSymbol(), 256);
    EXPECT_EQ(info->getKeepSymbolsWhenRemoveOverdeterminedElements(), 1);
    const ZetMatrixElement* root = m->getFullElement(id);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getSymbolID(), 0);
    EXPECT_EQ(root->getSymbolDownLinkHandle(), 0);
  }
  // Deleting null must return without acting.
  deleteMatrix(nullptr);  // accepted
}

// getNewSymbolID already moves the counter (256 to 257, then 258) but not the symbol count, so the
// next two phrase ends take 259 and 260 while the count reaches 2.
TEST(SymbolAssignment, CountersPerSubmatrixAndFirstSymbolKept) {
  FullPtr m = newFull();
  EXPECT_EQ(m->getNewSymbolID(), 257);
  EXPECT_EQ(m->getNewSymbolID(), 258);
  EXPECT_EQ(m->getNumberOfSymbols(), 0);

  int a[] = {3, 7};
  int b[] = {3, 8};
  ASSERT_EQ(m->writeMatrixData(a, 2, 0, 0, 0, 1), 1);
  // An element that already has a symbol keeps it on a second write; no new ID is drawn.
  ASSERT_EQ(m->writeMatrixData(a, 2, 0, 0, 0, 1), 1);  // written again: keeps its symbol
  ASSERT_EQ(m->writeMatrixData(b, 2, 0, 0, 0, 1), 1);
  EXPECT_EQ(m->getFullElement(handleOf(m.get(), {3, 7}))->getSymbolID(), 259);
  EXPECT_EQ(m->getFullElement(handleOf(m.get(), {3, 8}))->getSymbolID(), 260);
  const int end = handleOf(m.get(), {3, 7});
  ASSERT_GT(end, 3);
  // The stored offset is relative to the element's own handle, so adding it gives the handle of
  // the one-item prefix {3}.
  const int prefix = end + m->getFullElement(end)->getOffsetToElementInPrevDimension();
  EXPECT_EQ(m->getFullElement(prefix)->getSymbolID(), 0);  // the prefix has none
  EXPECT_EQ(m->getNumberOfSymbols(), 2);
  int existence = 0, writeCount = 0, withSuccessor = 0, start = 0;
  m->readMatrixData(a, 2, &existence, &writeCount, &withSuccessor, &start);
  // Two writes of {3, 7} with these arguments give write count 2 and count with successor 2.
  EXPECT_EQ(writeCount, 2);
  EXPECT_EQ(withSuccessor, 2);

  // Another submatrix counts its own symbols.
  m->setCurrentMatrixID(1);
  // Submatrix 1 keeps its own counter, still at 256, so its first symbol is 257 although submatrix
  // 0 stands at 260.
  ASSERT_EQ(m->writeMatrixData(a, 2, 0, 1, 1, 1), 1);
  EXPECT_EQ(m->getFullElement(handleOf(m.get(), {3, 7}))->getSymbolID(), 257);
  EXPECT_EQ(m->getNumberOfSymbols(), 1);
  m->readMatrixData(a, 2, &existence, &writeCount, &withSuccessor, &start);
  EXPECT_EQ(withSuccessor, 0);
  EXPECT_EQ(start, 1);
  m->setCurrentMatrixID(0);
  EXPECT_EQ(m->getNumberOfSymbols(), 2);
}

// A flag of -1 on an ordinary phrase prints a warning and gives no symbol, but the write itself is
// still counted.
TEST(SymbolAssignment, NegativeFlagOnPlainPhraseWarnsAndStillCounts) {
  FullPtr m = newFull();
  int v[] = {5};
  CapturedOutput out(0);
  ASSERT_EQ(m->writeMatrixData(v, 1, 0, 0, 0, -1), 1);
  EXPECT_NE(out.text().find("negtive symbolID unexpected\n"), std::string::npos);
  EXPECT_EQ(m->getFullElement(handleOf(m.get(), {5}))->getSymbolID(), 0);
  EXPECT_EQ(m->getNumberOfWriteCounts(), 1);
  EXPECT_EQ(m->getNumberOfSymbols(), 0);
}

// The plain write and the medium-form write give no symbol; reading back returns the stored value
// 9 and counts both writes.
TEST(SymbolAssignment, PlainWritesGiveNoSymbolAndCountSuccessors) {
  FullPtr m = newFull();
  int v[] = {1, 2, 3};
  ASSERT_EQ(m->writeMatrixElement(v, 3, 9), 1);
  ASSERT_EQ(m->writeMatrixData(v, 3, 9, 0, 1), 1);  // the medium form of the write
  int existence = 0, writeCount = 0, withSuccessor = 0, start = 0;
  EXPECT_EQ(m->readMatrixData(v, 3, &existence, &writeCount, &withSuccessor, &start), 9);
  EXPECT_EQ(writeCount, 2);
  EXPECT_EQ(withSuccessor, 1);
  EXPECT_EQ(m->getNumberOfSymbols(), 0);
  EXPECT_EQ(m->getFullElement(handleOf(m.get(), {1, 2, 3}))->getSymbolID(), 0);

  CapturedOutput out(0);
  int pairs[] = {700000, 1};
  // The 32-bit write refuses while the coordinate dimension is not 2 and returns 0.
  EXPECT_EQ(m->writeMatrixElement32(pairs, 2, 0), 0);
  EXPECT_NE(out.text().find("error from writeMatrixElement32: illegal coordinate dimension. Please set to 2!\n"),
            std::string::npos);
  // Submatrix 0 already holds elements, so the dimension cannot change there; the empty submatrix
  // 1 accepts it.
  ASSERT_EQ(m->setCoordinateDimension(2), 0);  // the submatrix holds elements now
  m->setCurrentMatrixID(1);
  ASSERT_EQ(m->setCoordinateDimension(2), 1);
  ASSERT_EQ(m->writeMatrixElement32(pairs, 2, 4), 1);
  int existence32 = 0;
  EXPECT_EQ(m->readMatrixElement32(pairs, 2, &existence32), 4);
  EXPECT_GE(existence32, 2);
}

// The AI level keeps 1 after the later set to 2; the level index counts steps down the chain, so
// submatrix 1, linked down to 0, has index 1 and submatrix 0 has 0.
TEST(LevelChain, LinksAILevelAndIndex) {
  FullPtr m = newFull();
  EXPECT_EQ(m->getMatrixAILevel(), 0);
  m->setMatrixAILevel(1);
  m->setMatrixAILevel(2);  // ignored
  EXPECT_EQ(m->getMatrixAILevel(), 1);

  // Submatrix 0 is the basic level, 1 its symbol level.
  ASSERT_EQ(m->setCurrentMatrixIDLevelUp(1), 1);
  m->setCurrentMatrixID(1);
  ASSERT_EQ(m->setCurrentMatrixIDLevelDown(0), 1);
  EXPECT_EQ(m->getActualAILevelIndex(), 1);
  EXPECT_EQ(m->getCurrentMatrixID(), 1);
  m->setCurrentMatrixID(0);
  EXPECT_EQ(m->getActualAILevelIndex(), 0);
  EXPECT_EQ(m->getCurrentMatrixIDLevelUp(), 1);

  {
    CapturedOutput out(0);
    // Both illegal values are refused with 0 and leave the earlier values, level up 1 and keep
    // flag 1, in place.
    EXPECT_EQ(m->setCurrentMatrixIDLevelUp(-1), 0);
    EXPECT_EQ(m->setKeepSymbolsWhenRemoveOverdeterminedElements(2), 0);
    EXPECT_NE(out.text().find("setCurrentMatrixIDLevelUp: Illegal value: -1\n"), std::string::npos);
    EXPECT_NE(out.text().find("error: setKeepSymbolsWhenRemoveOverdeterminedElements: illegal value; 2\n"),
              std::string::npos);
  }
  EXPECT_EQ(m->getCurrentMatrixIDLevelUp(), 1);
  EXPECT_EQ(m->getKeepSymbolsWhenRemoveOverdeterminedElements(), 1);
  EXPECT_EQ(m->setKeepSymbolsWhenRemoveOverdeterminedElements(0), 1);
  EXPECT_EQ(m->getKeepSymbolsWhenRemoveOverdeterminedElements(), 0);

  // A chain that loops (as a damaged file may carry) is cut instead of followed forever.
  m->setCurrentMatrixIDLevelDown(1);
  CapturedOutput out(0);
  EXPECT_EQ(m->getActualAILevelIndex(), -1);
  EXPECT_NE(out.text().find("forms a cycle"), std::string::npos);
}

// An existing symbol entry without a link reports down link 0; a symbol with no entry reports -1.
TEST(SymbolEntries, DownlinksSetLookedUpAndReported) {
  FullPtr m = newFull();
  m->setCurrentMatrixID(1);
  int entry[] = {300};
  ASSERT_EQ(m->writeMatrixData(entry, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(m->getSymbolDownLinkHandleFromSymbol(300), 0);
  EXPECT_EQ(m->getSymbolDownLinkHandleFromSymbol(301), -1);

  // The callback is captureless so it can be passed as a function pointer, hence the static
  // counters it writes to.
  zetResetProgressThrottle();
  static int reports = 0;
  static std::string caption;
  reports = 0;
  setMatrixProgressDisplayFunction([](progressCallBackData_tag* data) {
    ++reports;
    caption = data->text;
  });
  int symbols[] = {300, 301, 300};
  int handles[] = {77, 78, -5};
  CapturedOutput out(0);
  // Per-entry problems do not fail the call: 301 has no entry and is reported, 300 with handle -5
  // is warned about and stored over the earlier 77.
  EXPECT_EQ(m->updateSymbolDownLinkHandlesForSymbols(symbols, handles, 3), 1);
  setMatrixProgressDisplayFunction(nullptr);
  EXPECT_NE(out.text().find("insertSymbolHandlesForSymbols(): error: element not found for symbol 301 with handle 78\n"),
            std::string::npos);
  EXPECT_NE(out.text().find("warning: insertSymbolHandlesForSymbols(): symbol 300 has illegal handle -5\n"),
            std::string::npos);
  EXPECT_EQ(m->getSymbolDownLinkHandleFromSymbol(300), -5);  // stored all the same
  EXPECT_GE(reports, 1);
  EXPECT_EQ(caption, "updateSymbolDownLinkHandlesForSymbols");
  // A null symbol array makes the call return 0.
  EXPECT_EQ(m->updateSymbolDownLinkHandlesForSymbols(nullptr, handles, 1), 0);
}

// For update 0 and 1: clearing always frees the position and lowers the element count, but the
// start-element and symbol counters drop only when update is 1.
TEST(ClearMatrixElement, UpdatesCountersOnRequest) {
  for (int update : {0, 1}) {
    FullPtr m = newFull();
    int v[] = {42};
    ASSERT_EQ(m->writeMatrixData(v, 1, 0, 1, 0, 1), 1);
    const int h = handleOf(m.get(), {42});
    ASSERT_GT(h, 3);
    const int elements = m->getNumberOfMatrixElements();
    EXPECT_EQ(m->clearMatrixElement(h, update), 1);
    EXPECT_EQ(m->getFullElement(h), nullptr);
    EXPECT_EQ(m->getNumberOfMatrixElements(), elements - 1);
    EXPECT_EQ(m->getNumberOfStartElements(), update ? 0 : 1);
    EXPECT_EQ(m->getNumberOfSymbols(), update ? 0 : 1);
    // A position that is already empty gives 0 and changes no counter.
    EXPECT_EQ(m->clearMatrixElement(h, update), 0);  // empty position: nothing happens
    EXPECT_EQ(m->getNumberOfMatrixElements(), elements - 1);
    CapturedOutput out(0);
    // Root positions and handles past the block are refused with a message; the root stays in
    // place.
    EXPECT_EQ(m->clearMatrixElement(0, update), 0);  // a root stays
    EXPECT_EQ(m->clearMatrixElement(1 << 30, update), 0);
    EXPECT_NE(out.text().find("clearMatrixElement: illegal handle"), std::string::npos);
    EXPECT_NE(m->getFullElement(0), nullptr);
  }
}

// The phrase end {4, 2} prints its symbol 257 and down link 0; the line of the prefix {4} has no
// SYMBOL after it.
TEST(PrintIndexVector, ShowsSymbolAndDownlink) {
  FullPtr m = newFull();
  int v[] = {4, 2};
  int plain[] = {4};
  ASSERT_EQ(m->writeMatrixData(v, 2, 0, 0, 0, 1), 1);
  CapturedOutput out(1);
  m->printIndexVector(v, 2, 1);
  m->printIndexVector(plain, 1, 1);
  const std::string text = out.text();
  EXPECT_NE(text.find("indexVector: 4 2"), std::string::npos);
  EXPECT_NE(text.find(" (SYMBOL 257, handle 0) "), std::string::npos);
  EXPECT_EQ(text.find("SYMBOL", text.find("indexVector: 4:")), std::string::npos);
}

// The number of submatrices grows only while the matrix is empty; new submatrix 5 gets a full info
// record with counter 256 and a root at handle 5.
TEST(SetMaxNumberOfMatrices, GrowsWithFullRecordsOnlyWhileEmpty) {
  FullPtr m = newFull();
  ASSERT_EQ(m->setMaxNumberOfMatrices(6), 1);
  EXPECT_EQ(m->getMaxNumberOfMatrices(), 6);
  m->setCurrentMatrixID(5);
  EXPECT_EQ(m->getCurrentMatrixID(), 5);
  EXPECT_EQ(m->getMatrixFullInfo()->getNewSymbol(), 256);
  EXPECT_EQ(m->getMatrixFullInfo()->getUpdateInfoType(), 2);
  ASSERT_NE(m->getFullElement(5), nullptr);
  EXPECT_EQ(m->getFullElement(5)->getSymbolID(), 0);
  EXPECT_EQ(m->getNewSymbolID(), 257);
  // A smaller count still returns 1 but leaves 6 in place.
  EXPECT_EQ(m->setMaxNumberOfMatrices(3), 1);  // only grows
  EXPECT_EQ(m->getMaxNumberOfMatrices(), 6);

  int v[] = {9};
  ASSERT_EQ(m->writeMatrixData(v, 1, 0, 0, 0, 0), 1);
  CapturedOutput out(0);
  // After one write the matrix is no longer empty, so growing is refused with 0 and the count
  // stays 6.
  EXPECT_EQ(m->setMaxNumberOfMatrices(8), 0);
  EXPECT_NE(out.text().find("setMaxNumberOfMatrices: Can only be set if matrix is completely empty\n"),
            std::string::npos);
  EXPECT_EQ(m->getMaxNumberOfMatrices(), 6);
}

// The flat functions forward to the full matrix: the write with flag 1 takes symbol 257, so the
// count is 1 and the next ID handed out is 258.
TEST(FlatFunctions, FullLevelRowsForwardAndRefuseNull) {
  FullPtr m = newFull();
  int v[] = {6, 1};
  EXPECT_EQ(s_writeMatrixData(m.get(), v, 2, 0LL, char{0}, char{0}, 1), 1);
  EXPECT_EQ(s_getNumberOfSymbols(m.get()), 1);
  EXPECT_EQ(s_getNewSymbolID(m.get()), 258);
  EXPECT_EQ(s_setCurrentMatrixIDLevelUp(m.get(), 2), 1);
  EXPECT_EQ(s_getCurrentMatrixIDLevelUp(m.get()), 2);
  EXPECT_EQ(s_getActualAILevelIndex(m.get()), 0);
  EXPECT_EQ(s_getMatrixInfoType(m.get()), 2);  // an ALL row at the full level
  CapturedOutput out(0);
  // A null matrix gives 0 for a new symbol ID and -1 for a down link, with an error message.
  EXPECT_EQ(s_getNewSymbolID(static_cast<ZetMatrix*>(nullptr)), 0);
  EXPECT_EQ(s_getSymbolDownLinkHandleFromSymbol(static_cast<ZetMatrix*>(nullptr), 300), -1);
  EXPECT_NE(out.text().find("s_getNewSymbolID: error: matrix is NULL\n"), std::string::npos);
}

}  // namespace
