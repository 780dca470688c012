// Text at the full level with a symbol level: learning a file goes on to the symbol level, and
// text written from the symbol submatrix is made of whole words of the training text.
#include <set>
#include <sstream>

#include "text_corpus_test_util.h"

using namespace text_corpus_test;

namespace {

std::set<std::string> wordsOf(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const unsigned char ch : text) {
    if (ch <= 32 || ch == 160) {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += static_cast<char>(ch);
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

TEST(TextSymbolLevel, ALearnedFileBuildsTheSymbolLevelAndItsTextIsMadeOfKnownWords) {
  MatrixOf<FullLevel> m;
  m->setMatrixAILevel(1);
  int n = 0;
  ASSERT_EQ(m->updateMatrixWithANSIFile(c(fixture("en-tom-sawyer-1.txt")), &n, 0), 1);
  const int text = m->getMatrixIDForLanguage(3, 2, 1000);
  ASSERT_GE(text, 0);
  m->setCurrentMatrixID(text);
  const int symbols = m->getCurrentMatrixIDLevelUp();
  ASSERT_GE(symbols, 0) << "the text submatrix has no symbol level";
  m->setCurrentMatrixID(symbols);
  ASSERT_GT(m->getNumberOfMatrixElements(), 0);
  EXPECT_EQ(m->getCurrentMatrixIDLevelDown(), text);

  ScratchDir dir;
  const std::string path = dir.file("symbols.txt");
  ASSERT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(200, c(path)), 1);
  const std::string written = readFile(path);
  const std::set<std::string> known = wordsOf(readFile(fixture("en-tom-sawyer-1.txt")));
  const std::set<std::string> generated = wordsOf(written);
  ASSERT_GT(generated.size(), 5u) << written;
  for (const std::string& word : generated) EXPECT_TRUE(known.count(word)) << "unknown word '" << word << "'";
}

}  // namespace
