// Edge cases and bad input of the hierarchy: markers, segmentation rules, the level chain, and
// refusals that leave the matrix and its current submatrix as they were.
#include <gtest/gtest.h>

#include <climits>

#include "symbols/hierarchy_test_util.h"
#include "zetmatrix/flat/flat_functions.h"

namespace {

// Turns a returned C array into a vector so EXPECT_EQ can compare it with a list. A null array
// gives an empty vector without being read, so a null result matches an expected {} (as for the
// sequence {5, 6} below).
std::vector<int> values(const int* array, int count) { return array ? std::vector<int>(array, array + count) : std::vector<int>{}; }

// Marker codes per item, as these cases show: 1 opens a word of two or more items, 2 closes it, 3
// is a one-item word, and 0 is a separator. For "ab  c\n": a=1, b=2, two blanks 0, c=3, line feed
// 0, so two words.
TEST(WordMarkers, MarkFirstAndLastItemOfEachWord) {
  FullPtr m = newFull();
  m->setMatrixType(3);
  struct Case {
    std::string text;
    std::vector<int> markers;
    int words;
  };
  const Case cases[] = {{"ab  c\n", {1, 2, 0, 0, 3, 0}, 2},
                        {"    ", {0, 0, 0, 0}, 0},
                        {"x", {3}, 1},
                        {"a\xa0" "bc", {3, 0, 1, 2}, 2}};
  for (const Case& c : cases) {
    std::vector<int> items = textItems(c.text);
    int words = -1;
    int* markers = m->getSymbolMarkersFromPreProcessedCombinedSequence(items.data(), static_cast<int>(items.size()), &words);
    EXPECT_EQ(c.markers, values(markers, static_cast<int>(items.size()))) << c.text;
    EXPECT_EQ(c.words, words);
    // Each returned marker array is the caller's to free with s_Free.
    s_Free(markers);
  }
  // Markers are computed only for matrix type 3. Type 2 is refused: null is returned, the word
  // count is set to 0 and a message is printed, which the capture at level 5 collects.
  m->setMatrixType(2);
  CapturedOutput out(5);
  int words = -1;
  std::vector<int> items = textItems("ab");
  EXPECT_EQ(nullptr, m->getSymbolMarkersFromPreProcessedCombinedSequence(items.data(), 2, &words));
  EXPECT_EQ(0, words);
  EXPECT_NE(std::string::npos, out.text().find("currently only available for matrixType 3 (ANSI)"));
}

// Two line feeds between learned words collapse into one entry with the predefined symbol 10. That
// entry counts in predefined and has handle 0 in the handle form. A word's handle is its phrase
// end, and the element there carries the word's symbol.
TEST(WordSegmentation, LineFeedsBetweenKnownWordsAreOnePredefinedSymbol) {
  std::vector<int> text = textItems("alpha\n\nbeta");
  FullPtr m = learnedTextMatrix(text, 16);
  int count = 0, unknown = -1, predefined = 0;
  int* symbols = m->getSymbolsFromLongANSISequence(text.data(), static_cast<int>(text.size()), &count, &unknown, &predefined);
  ASSERT_EQ(3, count);
  EXPECT_EQ(10, symbols[1]);
  EXPECT_EQ(1, predefined);
  EXPECT_EQ(0, unknown);
  int* handles = m->getSymbolHandlesFromLongANSISequence(text.data(), static_cast<int>(text.size()), &count, &unknown,
                                                         &predefined);
  ASSERT_EQ(3, count);
  EXPECT_EQ(handleOf(m.get(), {'a', 'l', 'p', 'h', 'a'}), handles[0]);
  EXPECT_EQ(0, handles[1]);
  EXPECT_EQ(handleOf(m.get(), {'b', 'e', 't', 'a'}), handles[2]);
  EXPECT_EQ(symbols[0], m->getFullElement(handles[0])->getSymbolID());
  s_Free(symbols);
  s_Free(handles);
}

// With phrase length 6, "extraordinarily" (15 items) cannot be a phrase. It is counted as unknown,
// leaves no entry and prints nothing. Only the two "short" entries remain, with equal symbols.
TEST(WordSegmentation, WordBeyondThePhraseLengthIsUnknownWithoutMessage) {
  std::vector<int> text = textItems("short extraordinarily short");
  FullPtr m = learnedTextMatrix(text, 6);
  CapturedOutput out(0);
  int count = 0, unknown = 0, predefined = 0;
  int* symbols = m->getSymbolsFromLongANSISequence(text.data(), static_cast<int>(text.size()), &count, &unknown, &predefined);
  EXPECT_EQ(2, count);
  EXPECT_EQ(1, unknown);
  EXPECT_EQ(symbols[0], symbols[1]);
  EXPECT_EQ("", out.text());
  s_Free(symbols);
  // A word the submatrix never learned is unknown with a message.
  std::vector<int> other = textItems("short never");
  // A second capture at level 0 shows the same debug level does print the message for a word that
  // was never learned. So the silence above belongs to the over-long word only.
  CapturedOutput message(0);
  s_Free(m->getSymbolsFromLongANSISequence(other.data(), static_cast<int>(other.size()), &count, &unknown, &predefined));
  EXPECT_EQ(1, count);
  EXPECT_EQ(1, unknown);
  EXPECT_NE(std::string::npos, message.text().find("getSymbolsFromLongAnsi..(): matrix element not exist unexpected\norig: never\n"));
}

// A submatrix of integer items with symbols on chosen phrases.
FullPtr seriesWithSymbols() {
  FullPtr m = newFull();
  m->setIsPhraseMatrix(1);
  m->setMatrixType(2);
  m->setCoordinateDimension(1);
  m->setPreProcessingType(0);
  auto write = [&](std::vector<int> v, int flag) { EXPECT_EQ(1, m->writeMatrixData(v.data(), static_cast<int>(v.size()), 0, 0, 0, flag)); };
  write({1}, 0);           // learning writes every prefix; a scan only passes written elements
  write({1, 2}, 1);        // 257
  write({1, 2, 3}, 1);     // 258
  write({1, 2, 3, 4}, 0);  // a path on, without a symbol
  write({9}, 1);           // 259
  write({4}, 1);           // 260
  return m;
}

// At each position the scan takes the longest written path that carries a symbol, then resumes
// after it. In {1,2,3,9,9}, 1,2,3 (258) beats 1,2 (257), then each 9 gives 259. In {7,1,2,7,9}, 7
// has no symbol, 1,2 gives 257 because 1,2,7 was never written, and 9 gives 259.
TEST(LongestMatch, LongestSymbolWinsAndTheScanGoesOnAfterIt) {
  FullPtr m = seriesWithSymbols();
  struct Case {
    std::vector<int> sequence, symbols;
  };
  const Case cases[] = {
      {{1, 2, 3, 9, 9}, {258, 259, 259}},  // abc, then x
      {{7, 1, 2, 7, 9}, {257, 259}},        // positions without symbols are skipped
      {{1, 2, 3, 4}, {258}},                // the whole rest is one path: the scan ends segmentation
      {{5, 6}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> sequence = c.sequence;
    int count = -1;
    int* symbols = m->getSymbolsFromAnyLongSequence(sequence.data(), static_cast<int>(sequence.size()), &count);
    EXPECT_EQ(c.symbols, values(symbols, count));
    // The handle form must give one handle per symbol, each at the element whose symbol ID
    // matches.
    int* handles = m->getSymbolHandlesFromAnyLongSequence(sequence.data(), static_cast<int>(sequence.size()), &count);
    ASSERT_EQ(c.symbols.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(c.symbols[i], m->getFullElement(handles[i])->getSymbolID());
    s_Free(symbols);
    s_Free(handles);
  }
}

// The first update creates submatrix 1 as the symbol level above 0 and links it back down. The
// current submatrix stays 0. The new level is of type 2 with AI level index 1.
TEST(SymbolLevel, FirstUpdateCreatesAndLinksTheSymbolSubmatrix) {
  std::vector<int> text = textItems("one two three two one");
  FullPtr m = learnedTextMatrix(text, 8);
  EXPECT_EQ(1, m->getNumberOfMatrices());
  // Level -1 silences the debug output while the update runs.
  CapturedOutput quiet(-1);
  ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(0, m->getCurrentMatrixID());
  EXPECT_EQ(1, m->getCurrentMatrixIDLevelUp());
  EXPECT_EQ(2, m->getNumberOfMatrices());
  m->setCurrentMatrixID(1);
  EXPECT_EQ(0, m->getCurrentMatrixIDLevelDown());
  EXPECT_EQ(1, m->getActualAILevelIndex());
  EXPECT_EQ(2, m->getMatrixType());
  EXPECT_EQ(0, m->getKeepSymbolsWhenRemoveOverdeterminedElements());
  // A second call reuses the link and learns into the same symbol submatrix.
  m->setCurrentMatrixID(0);
  // The second update must not create a third submatrix, and the symbol level's write count must
  // not shrink.
  const int before = m->getMatrixFullInfo(1)->getNumberOfWriteElements();
  ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(1, m->getCurrentMatrixIDLevelUp());
  EXPECT_EQ(2, m->getNumberOfMatrices());
  EXPECT_GE(m->getMatrixFullInfo(1)->getNumberOfWriteElements(), before);
}

TEST(SymbolLevel, RefusalsLeaveTheMatrixAsItWas) {
  std::vector<int> text = textItems("one two three");
  FullPtr m = learnedTextMatrix(text, 8);
  const int elements = m->getNumberOfMatrixElements();
  // Each refusal must keep the current submatrix at 0, with no level above, one submatrix and the
  // same element count.
  auto unchanged = [&] {
    EXPECT_EQ(0, m->getCurrentMatrixID());
    EXPECT_EQ(-1, m->getCurrentMatrixIDLevelUp());
    EXPECT_EQ(1, m->getNumberOfMatrices());
    EXPECT_EQ(elements, m->getNumberOfMatrixElements());
  };
  {
    // AI level 0 is refused with a message. It is set back to 1 afterwards, so the later blocks
    // are refused for their own reasons only.
    m->setMatrixAILevel(0);
    CapturedOutput out(0);
    EXPECT_EQ(0, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
    EXPECT_NE(std::string::npos, out.text().find("updateMatrixFromBasicLevel: matrixAILevel 0 unexpected.\n"));
    unchanged();
    m->setMatrixAILevel(1);
  }
  {
    // Null data, a negative length, null with INT_MAX, and a text of blanks only (no words) each
    // return 0.
    CapturedOutput out(-1);
    EXPECT_EQ(0, m->updateMatrixFromBasicLevel(nullptr, 5));
    EXPECT_EQ(0, m->updateMatrixFromBasicLevel(text.data(), -3));
    EXPECT_EQ(0, m->updateMatrixFromBasicLevel(nullptr, INT_MAX));
    std::vector<int> spaces = textItems("   ");
    EXPECT_EQ(0, m->updateMatrixFromBasicLevel(spaces.data(), 3));
    unchanged();
  }
  {
    // No free submatrix for the symbol level.
    FullPtr full = learnedTextMatrix(text, 8);
    std::vector<int> numbers = {1, 2, 3};
    // A phrase is written into every submatrix id from 1 up to the maximum, so none is left free
    // for a symbol level.
    for (int id = 1; id < full->getMaxNumberOfMatrices(); ++id) {
      full->setCurrentMatrixID(id);
      full->setIsPhraseMatrix(1);
      ASSERT_EQ(1, full->updateMatrixWithCombinedSequence(numbers.data(), 3, 2, 1, 0, 0));
    }
    full->setCurrentMatrixID(0);
    CapturedOutput out(0);
    // Refused with the "Max. number of matrices exceeded" message. The current submatrix and its
    // level-up link stay as they were.
    EXPECT_EQ(0, full->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
    EXPECT_NE(std::string::npos, out.text().find("Max. number of matrices exceeded"));
    EXPECT_EQ(0, full->getCurrentMatrixID());
    EXPECT_EQ(-1, full->getCurrentMatrixIDLevelUp());
  }
  // The failures on the second matrix must leave the first one untouched.
  unchanged();
  // A matrix that is not a phrase matrix is refused even at AI level 1.
  FullPtr plain = newFull();
  plain->setMatrixAILevel(1);
  plain->setIsPhraseMatrix(0);
  CapturedOutput out(0);
  EXPECT_EQ(0, plain->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  EXPECT_NE(std::string::npos, out.text().find("updateMatrixFromBasicLevel: cannot process a non-phrase matrix\n"));
}

TEST(Expansion, SymbolsWithoutValidDownlinksExpandToNothing) {
  std::vector<int> text = textItems("one two three");
  FullPtr m = learnedTextMatrix(text, 8);
  {
    CapturedOutput quiet(-1);
    ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  }
  // At the basic level there is no level below.
  {
    // At the basic level the level-down id is -1, so expansion returns null, sets the length to 0
    // and prints that id.
    CapturedOutput out(0);
    int length = 7;
    EXPECT_EQ(nullptr, m->createPreviousLevelElementsFromOriginalSymbol(257, &length));
    EXPECT_EQ(0, length);
    EXPECT_NE(std::string::npos, out.text().find("getPreviousLevelObjectsFromOriginalSymbol: illegal levelDownID: -1\n"));
  }
  m->setCurrentMatrixID(1);
  int symbols[] = {257, 258, 259};
  // Downlinks of 0, past the matrix block, and negative must each make expansion fail in both
  // forms.
  int handles[] = {0, 2000000000, -4};  // none, beyond the block, negative
  const char* printed[] = {"illegal handle: 0\n", "illegal handle: 2000000000\n", "illegal handle: -4\n"};
  {
    CapturedOutput quiet(-1);
    ASSERT_EQ(1, m->updateSymbolDownLinkHandlesForSymbols(symbols, handles, 3));
  }
  for (int i = 0; i < 3; ++i) {
    CapturedOutput out(0);
    int length = 7, n = 7;
    EXPECT_EQ(nullptr, m->createPreviousLevelElementsFromOriginalSymbol(symbols[i], &length));
    EXPECT_EQ(nullptr, m->createPreviousLevelObjexsFromOriginalSymbol(symbols[i], &n));
    EXPECT_EQ(0, length);
    EXPECT_EQ(0, n);
    EXPECT_NE(std::string::npos, out.text().find(printed[i]));
    // A failed expansion must leave the symbol level current and not switch to the level below.
    EXPECT_EQ(1, m->getCurrentMatrixID());
  }
  // A symbol that has no entry at all, and a downlink into the symbol level itself.
  CapturedOutput out(0);
  // Symbol 4711 has no entry, so its downlink reads as -1. A null length pointer is accepted.
  EXPECT_EQ(nullptr, m->createPreviousLevelElementsFromOriginalSymbol(4711, nullptr));
  EXPECT_NE(std::string::npos, out.text().find("illegal handle: -1\n"));
  // The downlink of 257 is pointed at 257's own entry in the symbol submatrix. Expansion gives
  // null and the symbol level stays current.
  int own[] = {m->getSymbolEntryPosition(1, 257)};
  m->updateSymbolDownLinkHandlesForSymbols(symbols, own, 1);
  EXPECT_EQ(nullptr, m->createPreviousLevelElementsFromOriginalSymbol(257, nullptr));
  EXPECT_EQ(1, m->getCurrentMatrixID());
}

TEST(Segmentation, BadInputGivesNothing) {
  FullPtr m = seriesWithSymbols();
  CapturedOutput quiet(-1);
  // The outputs start at 5 so the checks show that a refusal zeroes them.
  int count = 5, unknown = 5, predefined = 5;
  int one = 1;
  EXPECT_EQ(nullptr, m->getSymbolsFromAnyLongSequence(nullptr, 4, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, m->getSymbolsFromAnyLongSequence(&one, -1, &count));
  EXPECT_EQ(nullptr, m->getSymbolHandlesFromAnyLongSequence(nullptr, INT_MAX, &count));
  EXPECT_EQ(nullptr, m->getSymbolsFromLongANSISequence(nullptr, INT_MAX, &count, &unknown, &predefined));
  EXPECT_EQ(0, count + unknown + predefined);
  // Word segmentation needs a text submatrix.
  std::vector<int> text = textItems("ab cd");
  // The series matrix is type 2, so word segmentation returns null even for valid text.
  EXPECT_EQ(nullptr, m->getSymbolsFromLongANSISequence(text.data(), 5, &count, &unknown, &predefined));
  EXPECT_EQ(nullptr, m->getNextLevelSymbolsFromOriginalObjects(&one, 0, &count, &unknown, &predefined));
  // The s_ wrappers return null or 0 for a null matrix pointer. After every refusal the current
  // submatrix is still 0.
  EXPECT_EQ(nullptr, s_getSymbolsFromAnyLongSequence(nullptr, &one, 1, &count));
  EXPECT_EQ(0, s_updateMatrixFromBasicLevel(nullptr, &one, 1));
  EXPECT_EQ(nullptr, s_createPreviousLevelObjexsFromOriginalSymbol(nullptr, 257, &count));
  EXPECT_EQ(0, m->getCurrentMatrixID());
  // Type 1 (MIDI) has no next level.
  m->setMatrixType(1);
  EXPECT_EQ(nullptr, m->getNextLevelSymbolsFromOriginalObjects(&one, 1, &count, &unknown, &predefined));
}

TEST(KernelAcrossLevels, ErrorsAndEmptySequences) {
  std::vector<int> text = textItems("one two three");
  FullPtr m = learnedTextMatrix(text, 8);
  {
    CapturedOutput quiet(-1);
    ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  }
  // An empty sequence resets the kernel.
  EXPECT_EQ(m->resetKernelSequence(1), m->initializeKernelSequenceWithOriginalSequence(nullptr, 0, 1));
  // An empty current submatrix is refused.
  m->setCurrentMatrixID(3);
  CapturedOutput out(0);
  // Submatrix 3 holds nothing, so the kernel initialiser returns -1 with a message naming id 3 and
  // level 0. The current submatrix is left at 3.
  EXPECT_EQ(-1, m->initializeKernelSequenceWithOriginalSequence(text.data(), 3, 1));
  EXPECT_NE(std::string::npos, out.text().find("does not contain symbol sub-matrix with id 3 for level 0!"));
  EXPECT_EQ(3, m->getCurrentMatrixID());
}

}  // namespace
