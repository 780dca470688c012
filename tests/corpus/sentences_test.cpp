// Cutting text into sentences for sentence-wise learning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus/text_sentences.h"

namespace {

// Turns the text into byte values, then asks nextSentence for one sentence after another, each
// search starting where the previous sentence ended, and cuts each sentence out as the substring
// from s.begin up to s.end. The loop stops as soon as nextSentence returns false, so a text of
// blanks alone yields an empty list.
std::vector<std::string> sentencesOf(const std::string& text) {
  std::vector<int> items(text.begin(), text.end());
  // Masking keeps every byte in 0..255 even where char is signed, so the 8-bit capital 0xC4
  // arrives as 196 rather than -60.
  for (int& v : items) v &= 0xFF;
  std::vector<std::string> result;
  zet::corpus::Sentence s;
  for (int from = 0; zet::corpus::nextSentence(items.data(), static_cast<int>(items.size()), from, &s); from = s.end)
    result.push_back(text.substr(static_cast<size_t>(s.begin), static_cast<size_t>(s.end - s.begin)));
  return result;
}

// One table row: name labels a failure, and sentences lists the expected pieces in order.
struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> sentences;
};

// The expected pieces never start or end with the blanks between sentences.
TEST(Sentences, CuttingRules) {
  const std::vector<Case> cases = {
      {"full stop after a word, then a capital", "It was late. The boy slept.", {"It was late.", "The boy slept."}},
      {"two-letter abbreviation ends a sentence", "Ask Dr. Watson now.", {"Ask Dr.", "Watson now."}},
      {"initial after a space does not end", "Signed J. Smith today.", {"Signed J. Smith today."}},
      {"initial at the text start does not end", "J. Smith came.", {"J. Smith came."}},
      {"number does not end", "In 1876. The year.", {"In 1876. The year."}},
      {"full stop before lower case does not end", "It was late. the end.", {"It was late. the end."}},
      {"full stop after a closer ends", "He said \"Go.\" Then left.", {"He said \"Go.\" Then left."}},
      {"closer then full stop ends", "He said \"Go\". Then left.", {"He said \"Go\".", "Then left."}},
      {"question mark never ends", "Is it? Yes it is.", {"Is it? Yes it is."}},
      {"exclamation mark ends", "Stop! Now.", {"Stop!", "Now."}},
      {"semicolon before a capital ends", "One; Two; three.", {"One;", "Two; three."}},
      {"digit 1-9 opens a sentence, 0 does not", "End. 5 more. Or 0 more.", {"End.", "5 more.", "Or 0 more."}},
      {"digit 0 does not open a sentence", "End. 0 more.", {"End. 0 more."}},
      {"8-bit capital opens a sentence", "Ende. \xC4rger folgt.", {"Ende.", "\xC4rger folgt."}},
      {"full stop at the end followed by blanks", "The end.  \n", {"The end.", }},
      {"full stop as the very last item", "The end.", {"The end."}},
      {"paragraph break cuts without a full stop", "first part\n\nsecond part", {"first part", "second part"}},
      {"CR LF paragraph break", "first\r\n\r\nsecond", {"first", "second"}},
      {"single line feed does not cut", "first\nsecond", {"first\nsecond"}},
      {"only blanks", "  \n\t \xA0 ", {}},
      {"ellipsis ends before a capital", "Wait... Then go.", {"Wait...", "Then go."}},
  };
  // Vectors are compared whole, so a missing, extra or reordered sentence fails the row named by
  // c.name.
  for (const Case& c : cases) EXPECT_EQ(sentencesOf(c.text), c.sentences) << c.name;
}

}  // namespace
