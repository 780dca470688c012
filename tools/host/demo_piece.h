// The demo's own steps on a model: the language text is learned under, the MIDI submatrix it
// composes from, and a piece written by the library's plain MIDI writer (one track as drawn, without
// the voicing, programs and tempo of `generate`), so that the demo's files stay the same run after run.
#pragma once

#include <string>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct SubmatrixMeter {
  int numerator = 0;
  int denominator = 0;
};

// The language the text learned next is filed under (the library's language guess calls English 2).
void setLearningLanguage(ZetMatrixMedium* matrix, int language);
// The MIDI submatrix that learned the most items (the first of equals); -1 when there is none.
int busiestMidiSubmatrix(ZetMatrixMedium* matrix);
// The meter of a submatrix.
SubmatrixMeter submatrixMeter(ZetMatrixMedium* matrix, int id);
// Draws `count` items from submatrix id, seeded, and writes them with the library's MIDI writer.
// ToolError ("PATH: could not be written") when the library fails.
void writePlainMidiPiece(ZetMatrixMedium* matrix, int id, int count, long long seed, const std::string& path);

}  // namespace zet_tool
