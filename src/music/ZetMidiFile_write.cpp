// Writing event tracks as a format 1 Standard MIDI file with division 3072 (quanta are ticks).
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/midifile.h"

namespace {

// 3072 ticks per division unit matches the scaling in quantaOf, so quanta read in are written back
// as ticks unchanged.
constexpr short kDivision = 3072;

// Returns the writer's result, where 1 means success. Text types are rebuilt from at most four
// stored bytes plus a terminator. Type -1 writes the stored bytes as they are, and any other type
// is skipped with 1.
int writeEvent(_MIDIFILEOutStruct* out, const ZetMidiEvent* e) {
  const int time = e->getTimeQuanta();
  switch (e->getEventType()) {
    case 1: case 2: case 3: case 6: {
      char text[5] = {0, 0, 0, 0, 0};
      const int n = e->getByteCount() < 4 ? e->getByteCount() : 4;
      for (int i = 0; i < n; i++) text[i] = static_cast<char>(e->getBytes()[i]);
      return MIDIFILEWriteText(out, time, static_cast<short>(e->getEventType()), text);
    }
    case 81:
      return MIDIFILEWriteTempo(out, time, static_cast<double>(e->getFloatValue()));
    case 88:
      return MIDIFILEWriteTimeSig(out, time, e->getByte1(), e->getByte2(), e->getByte3(), e->getByte4());
    case 89:
      return MIDIFILEWriteKeySig(out, time, e->getByte1(), e->getByte2());
    case -1:
      return MIDIFILEWriteEvent(out, time, e->getByteCount(), e->getBytes());
    default:
      return 1;  // other meta kinds are not written
  }
}

// Writes a track's events in time order (events of one time keep their order). Track 0 gathers
// the meta events of every chunk of a file read before, and their times restart in each chunk;
// written as they stand they would need negative delta times.
bool writeTrack(_MIDIFILEOutStruct* out, const ZetMidiEventTrack* track) {
  // reserve may throw bad_alloc; catching it here turns the failure into a false return.
  std::vector<const ZetMidiEvent*> events;
  try {
    events.reserve(static_cast<size_t>(track->getCount()));
  } catch (...) {
    dbPrintf(0, "writeEventsToFileWithPath: out of memory\n");
    return false;
  }
  for (int i = 0; i < track->getCount(); i++) events.push_back(track->getMidiEventAtIndex(i));
  // The stable sort keeps events that share a time in their stored order.
  std::stable_sort(events.begin(), events.end(), [](const ZetMidiEvent* a, const ZetMidiEvent* b) {
    return a->getTimeQuanta() < b->getTimeQuanta();
  });
  for (const ZetMidiEvent* e : events)
    if (writeEvent(out, e) != 1) return false;
  // The track ends at the time of its last event, or at 0 when the track is empty.
  return MIDIFILEEndWritingTrack(out, events.empty() ? 0 : events.back()->getTimeQuanta()) == 1;
}

}  // namespace

ZetMidiFile::~ZetMidiFile() = default;

// Returns 0 on any failure. A failing fclose also turns an otherwise good write into 0.
int ZetMidiFile::writeEventsToFileWithPath(const ZetMidiTrackList* trackList, const char* path) {
  if (trackList == nullptr || path == nullptr) return 0;
  FILE* file = fopen(path, "wb");
  if (file == nullptr) {
    dbPrintf(0, "writeEventsToFileWithPath: cannot open %s for writing\n", path);
    return 0;
  }
  int result = writeEventsToStream(trackList, file, path);
  if (fclose(file) != 0 && result != 0) {
    dbPrintf(0, "writeEventsToFileWithPath: writing %s failed\n", path);
    result = 0;
  }
  return result;
}

int ZetMidiFile::writeEventsToStream(const ZetMidiTrackList* trackList, FILE* file, const char* name) {
  if (trackList == nullptr || file == nullptr) return 0;
  // Begins format 1 output with the fixed division.
  _MIDIFILEOutStruct* out = MIDIFILEBeginWriting(file, 1, kDivision, nullptr);
  bool ok = out != nullptr;
  for (int t = 0; ok && t < trackList->getNumberOfMidiEventTracks(); t++) {
    const ZetMidiEventTrack* track = trackList->getMidiEventTrackAtIndex(t);
    // Tracks after the first are skipped when empty. Track 0 is always written, and it does not
    // call MIDIFILEBeginWritingTrack first.
    if (t > 0 && track->getCount() == 0) continue;
    if (t > 0) ok = MIDIFILEBeginWritingTrack(out, nullptr) == 1;
    if (ok) ok = writeTrack(out, track);
  }
  // With no tracks at all, the first track chunk is still ended at time 0.
  if (ok && trackList->getNumberOfMidiEventTracks() == 0) ok = MIDIFILEEndWritingTrack(out, 0) == 1;
  // MIDIFILEEndWriting runs whenever a writer exists, even after a failure. The result is then
  // forced to 0 if any step or the flush failed.
  int result = out != nullptr ? MIDIFILEEndWriting(out) : 0;
  if (!ok || fflush(file) != 0) result = 0;
  if (result == 0) dbPrintf(0, "writeEventsToFileWithPath: writing %s failed\n", name != nullptr ? name : "(stream)");
  return result;
}

ZetMidiFile* createZetMidiFile() { return new (std::nothrow) ZetMidiFile(); }
void deleteZetMidiFile(ZetMidiFile* file) { delete file; }
