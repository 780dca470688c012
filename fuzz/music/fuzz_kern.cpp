// Fuzz target: the kern reader (both passes), the channel tracks and kern to MIDI.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty inputs and inputs over 64 KiB are skipped, which keeps each run short.
  if (size == 0 || size > 65536) return 0;
  zetSetGlobalDebugLevel(-1);
  static const std::string input = "/tmp/fuzz_kern_in_" + std::to_string(getpid()) + ".krn";
  static const std::string output = "/tmp/fuzz_kern_out_" + std::to_string(getpid()) + ".mid";
  // The reader takes a path, so the bytes are written to a per-process file first.
  FILE* file = fopen(input.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  ZetKernTrackList* list = createZetKernTrackList();
  // The track analysis and the MIDI writing run only when the read returns nonzero.
  if (ZetKernFile::readKernObjectsFromFileWithPath(list, input.c_str()) != 0) {
    int count = 0, nom = 0, denom = 0, chord = 0;
    ZetKernObjectTrack* track = list->getKernTrackAtIndex(0);
    track->getMidiSoundIDFromKernObjectTrack(&count);
    track->getKernTimeSignatureAndSubTypeFromKernObjectTrack(&nom, &denom);
    track->getMidiSubTypeFromKernObjectTrack(&chord);
    // The notes are distributed over channel tracks before the list is written out as MIDI.
    list->distributeNotesToChannelTracks(nullptr, "fuzz");
    list->writeToMidiFile(output.c_str());
  }
  // The list is deleted whether or not the read succeeded.
  deleteZetKernTrackList(list);
  return 0;
}
