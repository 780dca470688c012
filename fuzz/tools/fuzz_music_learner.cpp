// Fuzz target: the tool's way of learning a music file (reading it into pieces of one meter,
// planning their submatrices, fitting them into the index range and learning them) on arbitrary
// bytes taken as a MIDI file and as a kern file.
//
// The first byte picks the global item layout (2, 3 or 4 values) and the track analysis mode.
// Models are small (8 submatrices), so that one input runs in milliseconds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "music_fuzz_input.h"
#include "music_learning.h"
#include "tool_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  static const std::string base = "/tmp/fuzz_music_learner_" + std::to_string(getpid());
  const std::string midi = base + ".mid", kern = base + ".krn";
  zet_fuzz::writeFile(midi, data + 1, size - 1);
  zet_fuzz::writeFile(kern, data + 1, size - 1);
  for (const zet_tool::CorpusFile& file :
       {zet_tool::CorpusFile{midi, zet_tool::FileKind::kMidi, true}, zet_tool::CorpusFile{kern, zet_tool::FileKind::kKern, true}}) {
    try {
      zet_tool::Model model = zet_tool::Model::create(zet_tool::Level::kMedium, 8);
      zet_fuzz::chooseMidiProfile(model.matrix(), data[0]);
      model.matrix()->setGlobalMaxPhraseLengthForUpdateWithSequence(8);
      zet_tool::MusicLearner learner(model);
      const zet_tool::LearnOutcome outcome = learner.learn(file);
      // A refused file teaches nothing.
      if (outcome.status == zet_tool::LearnStatus::kRefused && model.matrix()->getHighestOccupiedMatrixID() >= 0)
        __builtin_trap();
    } catch (const zet_tool::ModelDamaged&) {
    } catch (const zet_tool::ToolError&) {
    }
    zet_tool::silenceLibrary();
  }
  return 0;
}
