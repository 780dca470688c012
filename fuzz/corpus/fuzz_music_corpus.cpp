// Fuzz target: learns arbitrary bytes as a MIDI file and as a kern file, then generates a MIDI
// file from every submatrix that learned something.
//
// The first byte picks the global item layout (2, 3 or 4 values) and the track analysis mode, so
// the upgrade, downgrade and merge paths are all reached. Matrices are small (4 submatrices) and
// generation is short, so that one input runs in milliseconds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "music_fuzz_input.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/model.h"

namespace {

void generateFromEverySubmatrix(ZetMatrixMedium* m, const std::string& output) {
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    m->setCurrentMatrixID(id);
    if (m->getNumberOfWriteElements() == 0) continue;
    m->readMidiObjexsAndWriteToMidiFile(24, const_cast<char*>(output.c_str()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  zetSetGlobalDebugLevel(-1);
  static const std::string base = "/tmp/fuzz_music_corpus_" + std::to_string(getpid());
  const std::string midi = base + ".mid", kern = base + ".krn", output = base + "_out.mid";
  zet_fuzz::writeFile(midi, data + 1, size - 1);
  zet_fuzz::writeFile(kern, data + 1, size - 1);

  for (int source = 0; source < 2; ++source) {
    ZetMatrixMedium* m = createAndInitMatrixMedium();
    if (m == nullptr) return 0;
    zet_fuzz::chooseMidiProfile(m, data[0]);
    int notes = 0;
    if (source == 0) m->updateMatrixWithMIDIFile(const_cast<char*>(midi.c_str()), &notes);
    else m->updateMatrixWithKERNFile(const_cast<char*>(kern.c_str()), &notes);
    generateFromEverySubmatrix(m, output);
    deleteMatrixMedium(m);
  }
  return 0;
}
