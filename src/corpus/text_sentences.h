// Cutting a text (one 8-bit character per int item) into sentences for sentence-wise learning.
//
// A sentence begins at the first non-blank item (blank: a value up to 32, or 160). It ends
//  - after ".", "!" or ";" at p when p is not the last item, the item after it is a value up to 32,
//    the next non-blank item is an upper-case letter (A-Z, 192-222, 138, 140, 149, 159) or a digit
//    1-9 or there is none, and for "." no abbreviation rule holds (see sentenceEndsAfter);
//  - before p when a run of CR and LF starting at p holds two or more LF (a paragraph break);
//  - at the end of the text.
// A question mark never ends a sentence. Costs: one pass over the text.
#pragma once

namespace zet::corpus {

struct Sentence {
  int begin;  // first item
  int end;    // one past the last item
};

// The sentence that starts at or after `from`: false when only blanks remain.
bool nextSentence(const int* text, int n, int from, Sentence* sentence);

}  // namespace zet::corpus
