// The demo's own steps on a model: the language text is learned under and the MIDI submatrix it
// composes from (the piece itself is written as `generate` writes it, generation.h).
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

}  // namespace zet_tool
