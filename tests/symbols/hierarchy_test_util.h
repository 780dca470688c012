// Shared helpers of the hierarchy tests: text fixtures, a reference word split and a text matrix
// with its symbol level.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "symbols/symbols_test_util.h"
#include "zetmatrix/frame/memory.h"

// The bytes of a fixture under tests/data/symbols as items 0 ... 255.
inline std::vector<int> readTextFixture(const std::string& name) {
  std::ifstream in(std::string(ZET_TEST_DATA_DIR) + "/symbols/" + name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> items;
  for (char b : bytes) items.push_back(static_cast<unsigned char>(b));
  return items;
}

inline std::vector<int> textItems(const std::string& text) {
  std::vector<int> items;
  for (char b : text) items.push_back(static_cast<unsigned char>(b));
  return items;
}

inline bool referenceSeparator(int v) { return v <= 32 || v == 160; }

// The words of a text split at separators, and per word whether two or more line feeds (a
// paragraph break) came between it and the word before it.
struct ReferenceWords {
  std::vector<std::string> words;
  std::vector<bool> afterParagraph;
};

inline ReferenceWords splitWords(const std::vector<int>& text) {
  ReferenceWords r;
  int lineFeeds = 0;
  for (size_t i = 0; i < text.size();) {
    if (referenceSeparator(text[i])) {
      lineFeeds += text[i] == 10;
      ++i;
      continue;
    }
    std::string word;
    while (i < text.size() && !referenceSeparator(text[i])) word += static_cast<char>(text[i++]);
    r.afterParagraph.push_back(lineFeeds >= 2);
    r.words.push_back(word);
    lineFeeds = 0;
  }
  return r;
}

// A full matrix with AI level 1 whose submatrix 0 learned the text with the text profile and the
// given phrase length.
inline FullPtr learnedTextMatrix(const std::vector<int>& text, int maxPhrase) {
  FullPtr m = newFull();
  m->setMatrixAILevel(1);
  m->setCurrentMatrixID(0);
  EXPECT_EQ(1, m->setDefaultMatrixPropertiesForANSIText(nullptr));
  EXPECT_EQ(1, m->setMaxPhraseLengthForUpdateWithSequence(maxPhrase));
  std::vector<int> copy = text;
  EXPECT_EQ(1, m->updateMatrixWithLongINTSequenceExt(copy.data(), static_cast<int>(copy.size()), 3, 1, 1000, 0));
  return m;
}

// The characters that symbol stands for one level down (expansion from the current submatrix).
inline std::string expandSymbol(ZetMatrix* m, int symbol) {
  int length = 0;
  int* values = m->createPreviousLevelElementsFromOriginalSymbol(symbol, &length);
  std::string word;
  for (int i = 0; i < length; ++i) word += static_cast<char>(values[i]);
  s_Free(values);
  return word;
}
