// The word level of a full-level model: a symbol submatrix above a text submatrix, whose symbols
// are the words of the text (each names the phrase of the text submatrix that spells the word).
//
// A full-level model with words learns every text file twice over: byte by byte into the text
// submatrix, then the file's words, in order, into the word submatrix linked above it. Generating
// from the word submatrix draws words and writes each as its letters and one space.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "file_scoring.h"

namespace zet_tool {

// Makes text learning go on to the word level, with phrases of at most wordLength words when it is
// above 0 (else the symbol profile's). UsageError unless the matrix is of the full level.
void enableWordLevel(ZetMatrixMedium* matrix, int wordLength = 0);
// Whether text learned into the matrix goes on to the word level.
bool learnsWords(ZetMatrixMedium* matrix);

// The word submatrix above text submatrix `textId`; -1 when it has none (or it is empty).
int wordSubmatrixOf(ZetMatrixMedium* matrix, int textId);
// The text submatrix below word submatrix `wordId`; -1 when `wordId` is not a word submatrix.
int textSubmatrixBelow(ZetMatrixMedium* matrix, int wordId);

// The words of `bytes` as the word submatrix above `textId` knows them: their symbols in order,
// and how many words it does not know (they are left out).
struct WordSequence {
  std::vector<int> symbols;
  int unknownWords = 0;
};
WordSequence wordsOf(ZetMatrixMedium* matrix, int textId, const std::string& bytes);

// Starts word submatrix `wordId` for generation with the seed: from the neutral start, or after
// the words of `prime` (text), found level by level from the text submatrix below.
void startWordsFrom(ZetMatrixMedium* matrix, int wordId, long long seed, const std::string& prime);

// The score of a text at the word level of text submatrix `textId`: its known words under the
// word submatrix. ToolError when no word of the text is known.
WordScore scoreWords(ZetMatrixMedium* matrix, int textId, const std::string& bytes);

}  // namespace zet_tool
