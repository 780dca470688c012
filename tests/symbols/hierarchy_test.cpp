// The symbol hierarchy on real text: learning the symbol level, expanding it back, the kernel on
// both levels and generation of whole words.
#include <gtest/gtest.h>

#include <set>

#include "symbols/hierarchy_test_util.h"
#include "zetmatrix/frame/memory.h"

namespace {

struct RoundTripCase {
  const char* fixture;
  int maxPhrase;
};

class TextRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Learn a page, build its symbol level, expand every symbol of the symbol sequence: the words come
// back in order, paragraph breaks become the line-feed symbol, and words longer than the phrase
// length are the unknown ones.
TEST_P(TextRoundTrip, ExpansionGivesBackTheWordsOfThePage) {
  const RoundTripCase& c = GetParam();
  const std::vector<int> text = readTextFixture(c.fixture);
  ASSERT_GT(text.size(), 1000u);
  const ReferenceWords reference = splitWords(text);
  FullPtr m = learnedTextMatrix(text, c.maxPhrase);
  std::vector<int> input = text;
  {
    CapturedOutput quiet(-1);
    ASSERT_EQ(1, m->updateMatrixFromBasicLevel(input.data(), static_cast<int>(input.size())));
  }
  EXPECT_EQ(0, m->getCurrentMatrixID());
  const int symbolLevel = m->getCurrentMatrixIDLevelUp();
  ASSERT_EQ(1, symbolLevel);

  // What the words should come back as: each paragraph break as one line-feed entry (also before
  // a word that turns out unknown), then the word when it is not longer than the phrase length.
  std::vector<std::string> expected;
  int longWords = 0;
  for (size_t i = 0; i < reference.words.size(); ++i) {
    if (reference.afterParagraph[i]) expected.push_back("\n");
    if (static_cast<int>(reference.words[i].size()) > c.maxPhrase)
      ++longWords;
    else
      expected.push_back(reference.words[i]);
  }
  if (c.maxPhrase < 10) {
    ASSERT_GT(longWords, 10) << "the case must hold words beyond the phrase length";
  }

  int count = 0, unknown = 0, predefined = 0;
  int* symbols = m->getSymbolsFromLongANSISequence(input.data(), static_cast<int>(input.size()), &count, &unknown,
                                                   &predefined);
  ASSERT_NE(nullptr, symbols);
  EXPECT_EQ(longWords, unknown);
  m->setCurrentMatrixID(symbolLevel);
  std::vector<std::string> expanded;
  int lineFeeds = 0;
  for (int i = 0; i < count; ++i) {
    if (symbols[i] == 10) {
      expanded.push_back("\n");
      ++lineFeeds;
      continue;
    }
    expanded.push_back(expandSymbol(m.get(), symbols[i]));
  }
  s_Free(symbols);
  EXPECT_EQ(lineFeeds, predefined);
  EXPECT_EQ(expected, expanded);
  EXPECT_EQ(symbolLevel, m->getCurrentMatrixID());

  // The objex form of the same expansion: one item per character, freed as one block.
  int n = 0;
  int** objex = m->createPreviousLevelObjexsFromOriginalSymbol(257, &n);
  ASSERT_NE(nullptr, objex);
  const std::string first = expandSymbol(m.get(), 257);
  ASSERT_EQ(static_cast<int>(first.size()), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(static_cast<unsigned char>(first[i]), objex[i][0]);
  s_Free(objex);
}

INSTANTIATE_TEST_SUITE_P(Pages, TextRoundTrip,
                         ::testing::Values(RoundTripCase{"en-tom-sawyer-page.txt", 64},
                                           RoundTripCase{"en-tom-sawyer-page.txt", 6},
                                           RoundTripCase{"de-grimm-page.txt", 8}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                           return std::string(info.param.fixture[0] == 'e' ? "English" : "German") + "Phrase" +
                                  std::to_string(info.param.maxPhrase);
                         });

// Learning the same text again keeps every word's symbol and the downlinks valid, although the
// second learning moves fields of the basic submatrix.
TEST(TextHierarchy, DownlinksFollowTheirPhrasesThroughFurtherLearning) {
  std::vector<int> text = readTextFixture("en-tom-sawyer-page.txt");
  FullPtr m = learnedTextMatrix(text, 12);
  CapturedOutput quiet(-1);
  ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  std::vector<int> more = readTextFixture("de-grimm-page.txt");
  ASSERT_EQ(1, m->updateMatrixWithLongINTSequenceExt(more.data(), static_cast<int>(more.size()), 3, 1, 1000, 0));
  ASSERT_EQ(1, m->updateMatrixFromBasicLevel(more.data(), static_cast<int>(more.size())));
  int count = 0;
  int* symbols = m->getSymbolsFromLongANSISequence(text.data(), static_cast<int>(text.size()), &count, nullptr, nullptr);
  ASSERT_NE(nullptr, symbols);
  m->setCurrentMatrixID(1);
  std::vector<std::string> expanded;
  for (int i = 0; i < count; ++i)
    if (symbols[i] != 10) expanded.push_back(expandSymbol(m.get(), symbols[i]));
  s_Free(symbols);
  std::vector<std::string> expected;
  for (const std::string& w : splitWords(text).words)
    if (w.size() <= 12) expected.push_back(w);
  EXPECT_EQ(expected, expanded);
}

// Generation on the symbol level of the German page: every generated symbol expands into a word of
// the page.
TEST(TextHierarchy, GenerationAtTheSymbolLevelYieldsWholeKnownWords) {
  std::vector<int> text = readTextFixture("de-grimm-page.txt");
  const ReferenceWords reference = splitWords(text);
  const std::set<std::string> known(reference.words.begin(), reference.words.end());
  FullPtr m = learnedTextMatrix(text, 24);
  CapturedOutput quiet(-1);
  ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  // The kernel of both levels from the opening words.
  std::vector<int> opening = textItems("In den alten Zeiten, wo das ");
  ASSERT_GT(m->initializeKernelSequenceWithOriginalSequence(opening.data(), static_cast<int>(opening.size()), 1), 0);
  EXPECT_EQ(0, m->getCurrentMatrixID());
  m->setCurrentMatrixID(1);
  EXPECT_GT(m->getLengthOfKernelOriginalSequence(), 0);
  int generated = 0;
  double p = 0, stop = 0;
  int handle = -1;
  for (int i = 0; i < 300; ++i) {
    int* item = m->getNextOriginalObjectItemFromMatrix(-1, 1, 1, &p, &stop, &handle);
    if (item == nullptr) {
      m->resetKernelSequence(0);
      continue;
    }
    if (item[0] == 10) continue;
    const std::string word = expandSymbol(m.get(), item[0]);
    EXPECT_EQ(1u, known.count(word)) << "symbol " << item[0] << " gave \"" << word << "\"";
    ++generated;
  }
  EXPECT_GT(generated, 100);
}

// The kernel of every level from one original sequence: the symbol level's kernel holds the symbols
// of the sequence's words.
TEST(TextHierarchy, KernelOnEveryLevelFromOneSequence) {
  std::vector<int> text = readTextFixture("en-tom-sawyer-page.txt");
  FullPtr m = learnedTextMatrix(text, 16);
  CapturedOutput quiet(-1);
  ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  std::vector<int> start = textItems("No answer. ");
  int count = 0;
  int* symbols = m->getSymbolsFromLongANSISequence(start.data(), static_cast<int>(start.size()), &count, nullptr, nullptr);
  ASSERT_EQ(2, count);
  const int result = m->initializeKernelSequenceWithOriginalSequence(start.data(), static_cast<int>(start.size()), 1);
  EXPECT_EQ(0, m->getCurrentMatrixID());
  m->setCurrentMatrixID(1);
  EXPECT_EQ(m->getLengthOfKernelOriginalSequence(), result);
  int length = 0, c = 0;
  int* kernel = m->getKernelOriginalSequenceFlatIndexVector(&length, &c);
  ASSERT_GT(length, 0);
  EXPECT_EQ(symbols[count - 1], kernel[length - 1]);
  s_Free(kernel);
  s_Free(symbols);
  // With mode 0 only the current level is initialised.
  m->setCurrentMatrixID(0);
  EXPECT_EQ(m->ZetMatrixMedium::initializeKernelSequenceWithOriginalSequence(start.data(), 11, 0),
            m->initializeKernelSequenceWithOriginalSequence(start.data(), 11, 0));
}

TEST(TextHierarchy, PrintsAGeneratedSymbolAsItsWord) {
  std::vector<int> text = textItems("the cat sat on the mat\n\nthe end");
  FullPtr m = learnedTextMatrix(text, 8);
  {
    CapturedOutput quiet(-1);
    ASSERT_EQ(1, m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size())));
  }
  int count = 0;
  int* symbols = m->getSymbolsFromLongANSISequence(text.data(), static_cast<int>(text.size()), &count, nullptr, nullptr);
  ASSERT_EQ(9, count);  // the cat sat on the mat LF the end
  EXPECT_EQ(10, symbols[6]);
  EXPECT_EQ(symbols[0], symbols[4]);
  EXPECT_EQ(symbols[0], symbols[7]);
  m->setCurrentMatrixID(1);
  CapturedOutput out(0);
  m->dbPrintSuccessorObjex(&symbols[1], 1);
  m->dbPrintSuccessorObjex(&symbols[2], 0);
  EXPECT_EQ("(" + std::to_string(symbols[1]) + ":) cat, sat ", out.text());
  s_Free(symbols);
  m->setCurrentMatrixID(0);
  CapturedOutput basic(0);
  int item = 'x';
  m->dbPrintSuccessorObjex(&item, 1);
  m->dbPrintSuccessorObjex(nullptr, 1);
  EXPECT_EQ("x\n", basic.text());
}

}  // namespace

namespace {

// Two words of one letter each side of a blank ("a a") start and end a word but are two words:
// only single words get symbols, so that the symbol level learns an entry for every one of them
// and the learned matrix passes its own self-tests.
TEST(TextHierarchy, OnlySingleWordsGetSymbols) {
  const std::string page = "I saw a a cat. S A B said a word to a a man. A a a b c d e f g.";
  const std::vector<int> text(page.begin(), page.end());
  FullPtr m = learnedTextMatrix(text, 12);
  ZetMatrixBaseElement* const* data = m->getMatrixData();
  int symbols = 0;
  for (int p = m->getMaxNumberOfMatrices(); p < m->getMatrixBlockSize(); ++p) {
    if (data[p] == nullptr || m->getFullElement(p)->_symbolID <= 0) continue;
    ++symbols;
    int length = 0;
    int* phrase = m->getIndexVectorFromMatrixHandle(p, &length);
    ASSERT_NE(phrase, nullptr);
    for (int i = 0; i < length; ++i) EXPECT_GT(phrase[i], 32) << "a symbol spans a blank at " << p;
    s_Free(phrase);
  }
  EXPECT_GT(symbols, 10);
  std::vector<int> input = text;
  {
    CapturedOutput quiet(-1);
    ASSERT_EQ(1, m->updateMatrixFromBasicLevel(input.data(), static_cast<int>(input.size())));
  }
  for (int id : {0, 1}) {
    m->setCurrentMatrixID(id);
    CapturedOutput quiet(-1);
    EXPECT_EQ(1, m->performMatrixLinearTest(nullptr, nullptr, 0)) << "submatrix " << id;
    EXPECT_EQ(1, m->performMatrixConsistencyTest(nullptr, nullptr, 0)) << "submatrix " << id;
  }
}

}  // namespace
