// Deleting phrases and the pruning operations on small hand-made submatrices: what goes, what
// stays, the counters and the messages.
#include "maintenance/maintenance_test_util.h"
#include "zetmatrix/flat/flat_functions.h"

namespace {

// A fresh medium matrix that has learned the text with phrases up to maxPhrase items.
MediumMatrix learned(const std::string& text, int maxPhrase) {
  MediumMatrix m(createAndInitMatrixMedium());
  learnText(m.get(), items(text), maxPhrase);
  return m;
}

// existMatrixData as the assertions below use it: -1 absent, 1 present but unwritten, 2 written
// with a continuation, 3 a written end.
int existence(ZetMatrixMedium* m, const std::string& phrase) {
  std::vector<int> v = items(phrase);
  return m->existMatrixData(v.data(), static_cast<int>(v.size()));
}

// leavesOnly = 1 limits the deletion to end elements.
int removePhrase(ZetMatrixMedium* m, const std::string& phrase, int leavesOnly) {
  std::vector<int> v = items(phrase);
  return m->deleteMatrixElement(v.data(), static_cast<int>(v.size()), leavesOnly);
}

TEST(DeleteMatrixElement, PurePathElementAndMissingPhraseChangeNothing) {
  MediumMatrix m(createAndInitMatrixMedium());
  ASSERT_EQ(1, m->setDefaultMatrixPropertiesForANSIText(nullptr));
  std::vector<int> abc = items("abc");
  // Writing "abc" alone stores the elements a, ab and abc. Only abc is written, so the count of 3
  // checked below holds.
  ASSERT_EQ(1, m->writeMatrixData(abc.data(), 3, 7, 1, 1));
  const auto before = storedPhrases(m.get());
  // "ab" is only a path element (0), "abx" is absent (-1), and a null vector or zero length is
  // refused (-2). None of them changes the block.
  EXPECT_EQ(0, removePhrase(m.get(), "ab", 0));
  EXPECT_EQ(-1, removePhrase(m.get(), "abx", 0));
  EXPECT_EQ(-2, m->deleteMatrixElement(nullptr, 3, 0));
  EXPECT_EQ(-2, m->deleteMatrixElement(abc.data(), 0, 0));
  EXPECT_EQ(before.size(), storedPhrases(m.get()).size());
  EXPECT_EQ(3, m->getNumberOfMatrixElements());

  // The only phrase goes with its unwritten prefixes; the root is left without children.
  const int counts = m->getNumberOfWriteCounts();
  EXPECT_EQ(1, removePhrase(m.get(), "abc", 0));
  EXPECT_TRUE(storedPhrases(m.get()).empty());
  EXPECT_EQ(0, m->getMatrixData()[0]->getOffsetToElementInNextDimension());
  // Removing the one written phrase takes exactly one write count away and counts one delete
  // event.
  EXPECT_EQ(counts - 1, m->getNumberOfWriteCounts());
  EXPECT_EQ(0, m->getNumberOfMatrixElements());
  EXPECT_EQ(0, m->getNumberOfWriteElements());
  EXPECT_EQ(0, m->getNumberOfEndElements());
  EXPECT_EQ(0, m->getNumberOfStartElements());
  EXPECT_EQ(1, m->getNumberOfDeleteEvents());
}

TEST(DeleteMatrixElement, ContinuedPhraseKeepsItsElementWithClearedCounters) {
  MediumMatrix m = learned("abc", 3);
  expectSelfTestsPass(m.get());
  const auto before = storedPhrases(m.get());
  // "ab" has the child "abc", so leaves-only deletion reports success yet removes nothing, and
  // "ab" still answers 2.
  EXPECT_EQ(1, removePhrase(m.get(), "ab", 1));  // leaves only: nothing changes
  EXPECT_EQ(before.size(), storedPhrases(m.get()).size());
  EXPECT_EQ(2, existence(m.get(), "ab"));

  const int starts = m->getNumberOfStartElements();
  // Deleting a non-leaf keeps the element but clears its own counters. Because "a" began the
  // learned text, the start counter drops by one.
  EXPECT_EQ(1, removePhrase(m.get(), "a", 0));  // "a" began the sequence
  EXPECT_EQ(1, existence(m.get(), "a"));
  const auto after = storedPhrases(m.get());
  const StoredPhrase& a = after.at(items("a"));
  EXPECT_EQ(0, a.writeCount);
  EXPECT_EQ(before.at(items("a")).withSuccessor, a.withSuccessor);  // "ab" stays a rule of "a"
  EXPECT_EQ(0, a.withoutPredecessor);
  EXPECT_EQ(0, a.value);
  EXPECT_EQ(starts - 1, m->getNumberOfStartElements());
  EXPECT_EQ(3, existence(m.get(), "abc"));
  expectSelfTestsPass(m.get());
}

TEST(RemoveOverDeterminedElements, RemovesAnEndThatAShorterContextPredicts) {
  // c is the only continuation of "ab", and "bc" the only one of "b" with the same ending fraction.
  MediumMatrix m = learned("abc", 3);
  CapturedOutput out(1);
  // The message reports the count of removed ends per submatrix: here 1, "abc".
  EXPECT_EQ(1, m->removeOverDeterminedElements());
  const std::string text = out.text();
  EXPECT_NE(text.find("successfully removed 1 overdetermined end points for matrixID 0\n"), std::string::npos);
  EXPECT_EQ(-1, existence(m.get(), "abc"));
  EXPECT_EQ(3, existence(m.get(), "bc"));
  EXPECT_EQ(3, existence(m.get(), "ab"));
  EXPECT_EQ(0, m->getIsOverDetermined());
  expectSelfTestsPass(m.get());
}

TEST(RemoveOverDeterminedElements, KeepsEndsWhoseShorterContextEndsDifferently) {
  // "abc" always ends the text, "bc" ends it once out of two: the fractions differ. "bca" is
  // predicted by "ca" and "cab" by "ab" with the same fractions, and they go.
  MediumMatrix m = learned("xbcabc", 3);
  // A single pass with argument 1 returns the number of ends it removed: 2, "bca" and "cab".
  EXPECT_EQ(2, m->removeOverDeterminedElementsSingleIteration(1));
  EXPECT_EQ(3, existence(m.get(), "abc"));
  EXPECT_EQ(-1, existence(m.get(), "bca"));
  EXPECT_EQ(-1, existence(m.get(), "cab"));  // "ab" ends as "cab" does
  expectSelfTestsPass(m.get());
}

TEST(RemoveLongElements, CutsBelowTheLimitAndKeepsEverythingAbove) {
  MediumMatrix m = learned("abcd", 4);
  const int phrases = m->getNumberOfWriteElements();
  // Limit 2 removes every phrase longer than two items and returns their count. The shorter ones,
  // including "ab" (now an end, 3) and "c" (still continued by "cd", 2), stay.
  EXPECT_EQ(3, m->removeLongElements(2));  // abc, abcd, bcd
  EXPECT_EQ(3, existence(m.get(), "ab"));
  EXPECT_EQ(3, existence(m.get(), "bc"));
  EXPECT_EQ(2, existence(m.get(), "c"));
  EXPECT_EQ(-1, existence(m.get(), "abc"));
  EXPECT_EQ(phrases - 3, m->getNumberOfWriteElements());
  expectSelfTestsPass(m.get());
}

TEST(RemoveLongElements, EmptySubmatrixAndIllegalLength) {
  MediumMatrix m(createAndInitMatrixMedium());
  {
    CapturedOutput out(1);
    // An empty submatrix is no error: it returns 1 and only reports.
    EXPECT_EQ(1, m->removeLongElements(2));
    EXPECT_NE(out.text().find("removeLongElements: matrix is empty!\n"), std::string::npos);
  }
  learnText(m.get(), items("abcd"), 4);
  const auto before = storedPhrases(m.get());
  // A limit of zero or below is refused with -1 and leaves every phrase in place.
  EXPECT_EQ(-1, m->removeLongElements(0));
  EXPECT_EQ(-1, m->removeLongElements(-3));
  EXPECT_EQ(before.size(), storedPhrases(m.get()).size());
}

TEST(ClearMatrixForID, EmptiesOneSubmatrixAndKeepsTheCurrentOne) {
  MediumMatrix m(createAndInitMatrixMedium());
  m->setCurrentMatrixID(1);
  learnText(m.get(), items("hello world"), 4);
  m->setCurrentMatrixID(2);
  learnText(m.get(), items("other text"), 4);
  const auto other = storedPhrases(m.get());
  // Clearing another submatrix leaves the current ID at 2 and its phrases as they were.
  EXPECT_EQ(1, m->clearMatrixForID(1));
  EXPECT_EQ(2, m->getCurrentMatrixID());
  EXPECT_EQ(other.size(), storedPhrases(m.get()).size());
  expectSelfTestsPass(m.get());
  m->setCurrentMatrixID(1);
  EXPECT_TRUE(storedPhrases(m.get()).empty());
  EXPECT_EQ(0, m->getNumberOfMatrixElements());
  EXPECT_EQ(0, m->getNumberOfWriteCounts());
  EXPECT_EQ(1, m->clearMatrixForID(1));  // already empty: only the record is initialised again
  // With 4 submatrices, IDs 9 and -1 are out of range.
  EXPECT_EQ(-1, m->clearMatrixForID(9));
  EXPECT_EQ(-1, m->clearMatrixForID(-1));
  // The freed slots are written again.
  learnText(m.get(), items("hello again"), 4);
  expectSelfTestsPass(m.get());
}

TEST(RemoveEmptyMatrices, ShrinksToTheHighestOccupiedSubmatrix) {
  MediumMatrix m(createAndInitMatrixMedium());
  ASSERT_EQ(4, m->getMaxNumberOfMatrices());
  m->setCurrentMatrixID(0);
  learnText(m.get(), items("first"), 3);
  m->setCurrentMatrixID(1);
  learnText(m.get(), items("second"), 3);
  m->setCurrentMatrixID(3);
  // Submatrices 2 and 3 are empty, so the count shrinks to 2. The current ID 3 no longer exists
  // and falls back to 0.
  EXPECT_EQ(1, m->removeEmptyMatrices());
  EXPECT_EQ(2, m->getMaxNumberOfMatrices());
  EXPECT_EQ(0, m->getCurrentMatrixID());
  {
    CapturedOutput out(1);
    // With nothing left to remove, a second call returns -1.
    EXPECT_EQ(-1, m->removeEmptyMatrices());
    EXPECT_NE(out.text().find("no empty matrices for removing found!"), std::string::npos);
  }
  expectSelfTestsPass(m.get());
  m->setCurrentMatrixID(1);
  expectSelfTestsPass(m.get());
}

TEST(Pruning, GenerationGoesOnWhenTheKernelElementWasRemoved) {
  MediumMatrix m = learned("abcabd abce", 4);
  std::vector<int> kernel = items("abc");
  // The whole context "abc" is stored, so the kernel takes all 3 items.
  ASSERT_EQ(3, m->initializeKernelSequenceWithPreProcessedSequence(kernel.data(), 3));
  const int old = m->getKernelMatrixHandle();
  EXPECT_GT(m->removeLongElements(2), 0);  // the kernel's element "abc" goes
  // The old kernel slot is freed, yet the kernel handle now points at a slot that is still
  // occupied. Twenty draws then run from it without crashing.
  EXPECT_EQ(nullptr, m->getMatrixData()[old]);
  const int handle = m->getKernelMatrixHandle();
  ASSERT_GE(handle, 0);
  ASSERT_NE(m->getMatrixData()[handle], nullptr);
  double probability = 0, stop = 0;
  for (int i = 0; i < 20; ++i) m->readObjexFromMatrix(&probability, &stop);
  expectSelfTestsPass(m.get());
}

TEST(Pruning, FlatFunctionsRefuseANullMatrix) {
  CapturedOutput out(0);
  EXPECT_EQ(-1, s_removeLongElements_Medium(nullptr, 3));
  // Each flat entry refuses a null matrix with its own return value: -1, 0, -1 and 0.
  EXPECT_EQ(0, s_removeOverDeterminedElements(nullptr));
  EXPECT_EQ(-1, s_clearMatrixForID(nullptr, 0));
  EXPECT_EQ(0, s_performMatrixLinearTest_Base(nullptr, nullptr, nullptr, 0));
  EXPECT_NE(out.text().find("s_removeLongElements_Medium: error: matrix is NULL"), std::string::npos);
}

}  // namespace
