// Sentence cutting (see text_sentences.h).
#include "corpus/text_sentences.h"

namespace zet::corpus {

namespace {

bool isBlank(int v) { return v <= 32 || v == 160; }
bool isCloser(int v) { return v == 41 || v == 93 || v == 125 || v == 34; }  // ) ] } "
// Anything but a letter of the 8-bit Western code page; the full stop is left out on purpose.
bool isNonLetter(int v) {
  if (v == 46) return false;
  return v < 65 || (v >= 91 && v <= 96) || (v >= 123 && v <= 127) || (v >= 129 && v <= 191);
}
bool opensSentence(int v) {
  return (v >= 'A' && v <= 'Z') || (v >= '1' && v <= '9') || (v >= 192 && v <= 222) || v == 138 || v == 140 ||
         v == 149 || v == 159;
}

// A full stop at p (> begin) that belongs to an abbreviation, a number or an initial.
bool isAbbreviation(const int* text, int p) {
  const int b = text[p - 1];
  if (b >= '0' && b <= '9') return true;             // 1. after a digit
  if (!isCloser(b) && isNonLetter(b)) return true;   // 2. after a sign that is not a closer
  if (isCloser(b) || b == 46) return false;
  // 3. a single letter after a non-letter (an initial); the text's start counts as a blank.
  const int a = p - 2 >= 0 ? text[p - 2] : 32;
  return isNonLetter(a);
}

bool sentenceEndsAfter(const int* text, int n, int begin, int p) {
  const int c = text[p];
  if (c != '.' && c != '!' && c != ';') return false;
  if (p + 1 >= n || text[p + 1] > 32) return false;
  if (c == '.' && p > begin && isAbbreviation(text, p)) return false;
  int next = p + 1;
  while (next < n && isBlank(text[next])) ++next;
  return next >= n || opensSentence(text[next]);
}

bool paragraphBreakAt(const int* text, int n, int p) {
  int lineFeeds = 0;
  for (int i = p; i < n && (text[i] == 10 || text[i] == 13); ++i)
    if (text[i] == 10 && ++lineFeeds >= 2) return true;
  return false;
}

}  // namespace

bool nextSentence(const int* text, int n, int from, Sentence* sentence) {
  int begin = from;
  while (begin < n && isBlank(text[begin])) ++begin;
  if (begin >= n) return false;
  sentence->begin = begin;
  for (int p = begin; p < n; ++p) {
    if ((text[p] == 13 || text[p] == 10) && paragraphBreakAt(text, n, p)) {
      sentence->end = p;
      return true;
    }
    if (sentenceEndsAfter(text, n, begin, p)) {
      sentence->end = p + 1;
      return true;
    }
  }
  sentence->end = n;
  return true;
}

}  // namespace zet::corpus
