// Learning 8-bit text files and writing generated text through the library's text corpus
// operations: a text submatrix per language (the global Language parameter, or the library's guess
// when it is 0) with the ANSI text profile.
#pragma once

#include <string>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

// Learns the bytes of a file into the text submatrix of the model's global language (created from
// the next free submatrix when there is none), with phrases of at most maxPhraseLength bytes.
// Returns the bytes learned; 0 when the file is empty or unreadable, -1 when no submatrix is free,
// -2 when the library refused the text.
long long learnTextFile(ZetMatrixMedium* matrix, const std::string& path, int maxPhraseLength);

// `count` generated items of text submatrix `id` (its generator seeded with seed, its kernel reset
// first, so that the same seed gives the same text whatever was generated before), as the
// library's text output writes them; empty when the submatrix cannot generate.
std::string generateText(ZetMatrixMedium* matrix, int id, int count, long long seed);

// The most bytes of one text the tool reads whole (the library learns at most this much at once).
inline constexpr long long kMostTextBytes = 0x7fffffffLL / 4;

// The bytes of a file; false when it cannot be read. A device, a pipe or a file of more than
// kMostTextBytes is not read (FileError: reading it might not end).
bool readFileBytes(const std::string& path, std::string* bytes);

}  // namespace zet_tool
