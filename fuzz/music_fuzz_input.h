// What the music fuzz targets share: the input written to a file the readers open, and the
// choice of the global MIDI item layout (2, 3 or 4 values) and track analysis mode by one byte, so
// that the upgrade, downgrade and merge paths are all reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet_fuzz {

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) fwrite(data, 1, size, f);
  fclose(f);
}

inline void chooseMidiProfile(ZetMatrixMedium* m, uint8_t choice) {
  switch (choice % 4) {
    case 0: m->setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(); break;
    case 1: m->setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta(); break;
    case 2: m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(); break;
    default: m->setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS(); break;
  }
  m->setGlobalMidiTrackAnalyze((choice >> 2) % 3);
}

}  // namespace zet_fuzz
