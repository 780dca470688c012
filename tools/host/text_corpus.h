// Learning 8-bit text files through the library's text corpus operations: a text submatrix per
// language (the global Language parameter, or the library's guess when it is 0) with the ANSI text
// profile. Generated text is written by generation.h.
#pragma once

#include <string>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

// Learns the bytes of a file into the text submatrix of the model's global language (created from
// the next free submatrix when there is none), with phrases of at most maxPhraseLength bytes.
// A model with a word level (word_level.h) learns the file's words after its bytes.
// Returns the bytes learned; 0 when the file is empty or unreadable, -1 when no submatrix is free,
// -2 when the library refused the text, kTextLearnedWithoutWords when the text was learned but its
// words were not.
inline constexpr long long kTextLearnedWithoutWords = -3;
long long learnTextFile(ZetMatrixMedium* matrix, const std::string& path, int maxPhraseLength);

// The global parameters a text is learned with, for the lifetime of the scope: the ANSI text
// profile in the model's language with phrases of maxPhraseLength bytes; the model's own (the
// music profile) come back at its end.
class TextProfileScope {
 public:
  TextProfileScope(ZetMatrixMedium* matrix, int maxPhraseLength);
  ~TextProfileScope();
  TextProfileScope(const TextProfileScope&) = delete;
  TextProfileScope& operator=(const TextProfileScope&) = delete;

 private:
  ZetMatrixMedium* _matrix;
  int _matrixType, _coordinates, _preprocessing, _phraseLength, _usePhrases;
};

// The most bytes of one text the tool reads whole (the library learns at most this much at once).
inline constexpr long long kMostTextBytes = 0x7fffffffLL / 4;

// The bytes of a file; false when it cannot be read. A device, a pipe or a file of more than
// kMostTextBytes is not read (FileError: reading it might not end).
bool readFileBytes(const std::string& path, std::string* bytes);

}  // namespace zet_tool
