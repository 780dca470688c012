// Fuzz target: a whole MIDI file read into event tracks, converted to object tracks, analysed and
// written back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  zetSetGlobalDebugLevel(-1);
  static const std::string input = "/tmp/fuzz_midi_events_in_" + std::to_string(getpid()) + ".mid";
  static const std::string output = "/tmp/fuzz_midi_events_out_" + std::to_string(getpid()) + ".mid";
  FILE* file = fopen(input.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  ZetMidiTrackList* list = createZetMidiTrackList();
  // The result of the read is ignored. Conversion and analysis run on whatever events were loaded,
  // possibly none.
  ZetMidiFile::readEventsFromFileWithPath(list, input.c_str());
  const int statusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};
  // The last input byte picks the conversion mode, 0, 1 or 2.
  list->updateMIDIObjectTracksFromMIDIEventTracks(statusFilter, nullptr, data[size - 1] % 3);
  int nom = 0, denom = 0, count = 0, percussion = 0, chord = 0;
  list->getMidiTimeSignatureFromTrackList(&nom, &denom);
  // Every object track gets the sound, meter and subtype analyses, so each one's analysis code
  // runs on fuzzed data.
  for (int t = 0; t < list->getNumberOfMidiObjectTracks(); t++) {
    ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
    track->getMidiSoundIDFromMidiObjectTrack(&count, &percussion);
    track->getMidiTimeSignatureAndSubTypeFromMidiObjectTrack(&nom, &denom, 16, &percussion);
    track->getMidiSubTypeFromMidiObjectTrack(&chord, 768, &percussion);
    for (int i = 0; i < track->getCount(); i++) {
      const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
      // The quantized times are thrown away; only the quantizers' handling of each note's start
      // and length is exercised.
      zetQuantizeNoteOnQuantaTime(o->getStartQuanta(), 16);
      zetQuantizeDurationQuantaTime(o->getEndQuanta() - o->getStartQuanta(), 16);
    }
  }
  // Both lists must have an entry at index 1 before one event track is rebuilt from its object
  // track.
  if (list->getNumberOfMidiEventTracks() > 1 && list->getNumberOfMidiObjectTracks() > 1)
    updateEventTrackFromObjectTrack(list->getMidiEventTrackAtIndex(1), list->getMidiObjectTrackAtIndex(1));
  // The converted events are written back so that the writer runs on the fuzzed tracks too.
  ZetMidiFile::writeEventsToFileWithPath(list, output.c_str());
  deleteZetMidiTrackList(list);
  return 0;
}
