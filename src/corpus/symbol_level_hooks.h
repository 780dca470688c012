// The three places where text learning and text output at the full level meet the symbol
// hierarchy (hierarchical learning and expansion). Each is one small function so that the text
// code does not depend on how the hierarchy is built.
#pragma once

class ZetMatrix;

namespace zet::corpus {

// Learns one run of text (a sentence or a whole text) into the current text submatrix with the
// full level's learning step, which attaches a symbol to every phrase that is exactly one word.
int learnTextRunAtFullLevel(ZetMatrix* matrix, int* text, int n);

// After a text file was learned with `textResult` > 0 and the header's AI level is above 0: learns
// the symbol level from the same items. Returns the result to report for the file.
int learnSymbolLevelFromText(ZetMatrix* matrix, int* items, int n, int textResult);

// The items (characters) of the phrase that symbolID of the current symbol submatrix stands for
// in the submatrix one level down: a new array (release with free) and its length, or null
// (length 0) after a message when the symbol cannot be expanded.
int* expandSymbolIntoLowerLevelItems(ZetMatrix* matrix, int symbolID, int* length);

}  // namespace zet::corpus
