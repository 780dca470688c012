// Event tracks to object tracks: pairing note starts with their ends, program changes, time
// signatures, and the sound families along the merged music tracks.
#include <cstdlib>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetMidiTrackList.h"
#include "zetmatrix/music/gm_sounds.h"

namespace {

constexpr int kNoteOff = 0, kNoteOn = 1, kProgramChange = 4;

bool isChannelMessage(const ZetMidiEvent* e) {
  return e != nullptr && e->getEventType() == -1 && e->getByte1() >= 0x80 && e->getByte1() < 0xF0;
}
int kindOf(const ZetMidiEvent* e) { return (e->getByte1() >> 4) - 8; }
bool startsNote(const ZetMidiEvent* e) { return kindOf(e) == kNoteOn && e->getByte3() != 0; }

// The working list: event pointers, an entry set to null once the event is used up, and the
// indexes that let every note find its end in amortised constant time:
//  - per channel and pitch (key), the indexes of the events that can end a note, in order, with a
//    cursor at the first one not yet used (ends are used in order, as notes start in order);
//  - per event that starts a note, the next note-on of its key (the end when no note-off follows);
//  - per channel, the indexes of its messages other than notes, with a cursor: those lying inside
//    a note are dropped, and each is dropped once.
struct WorkingList {
  static constexpr int kKeys = 16 * 256;  // channel and data byte 1 (not always below 128)
  const ZetMidiEvent** events = nullptr;
  int count = 0;
  int* nextStart = nullptr;
  int* ends = nullptr;
  int* others = nullptr;
  int endFirst[kKeys + 1] = {0};
  int endCursor[kKeys] = {0};
  int otherFirst[17] = {0};
  int otherCursor[16] = {0};

  ~WorkingList() {
    free(events);
    free(nextStart);
    free(ends);
    free(others);
  }

  static int keyOf(const ZetMidiEvent* e) { return e->getChannel() * 256 + e->getByte2(); }
  static bool isNote(const ZetMidiEvent* e) { return kindOf(e) == kNoteOff || kindOf(e) == kNoteOn; }

  bool build() {
    const size_t n = static_cast<size_t>(count) + 1;
    nextStart = static_cast<int*>(malloc(sizeof(int) * n));
    ends = static_cast<int*>(malloc(sizeof(int) * n));
    others = static_cast<int*>(malloc(sizeof(int) * n));
    if (nextStart == nullptr || ends == nullptr || others == nullptr) return false;
    for (int i = 0; i < count; i++) {
      const ZetMidiEvent* e = events[i];
      if (!isChannelMessage(e)) continue;
      if (!isNote(e)) otherFirst[e->getChannel() + 1]++;
      else if (!startsNote(e)) endFirst[keyOf(e) + 1]++;
    }
    for (int k = 0; k < kKeys; k++) endFirst[k + 1] += endFirst[k];
    for (int c = 0; c < 16; c++) otherFirst[c + 1] += otherFirst[c];
    for (int k = 0; k < kKeys; k++) endCursor[k] = endFirst[k];
    for (int c = 0; c < 16; c++) otherCursor[c] = otherFirst[c];
    for (int i = 0; i < count; i++) {  // fill in order, the cursors serving as write positions
      const ZetMidiEvent* e = events[i];
      if (!isChannelMessage(e)) continue;
      if (!isNote(e)) others[otherCursor[e->getChannel()]++] = i;
      else if (!startsNote(e)) ends[endCursor[keyOf(e)]++] = i;
    }
    for (int k = 0; k < kKeys; k++) endCursor[k] = endFirst[k];
    for (int c = 0; c < 16; c++) otherCursor[c] = otherFirst[c];
    int lastStart[kKeys];
    for (int& s : lastStart) s = -1;
    for (int i = count - 1; i >= 0; i--) {
      const ZetMidiEvent* e = events[i];
      if (!isChannelMessage(e) || !startsNote(e)) continue;
      nextStart[i] = lastStart[keyOf(e)];
      lastStart[keyOf(e)] = i;
    }
    return true;
  }
};

// Finds the end of the note started at `start`: the first unused note-off (or velocity-0 note-on)
// of the same pitch and channel, else the next note-on of that pitch, which then also starts its own
// note. The channel's messages other than notes between start and end fall inside the note and are
// dropped. Returns the index of the end, -1 if there is none.
int pairNoteEnd(WorkingList& work, int start, bool* endIsNoteOn) {
  const ZetMidiEvent* first = work.events[start];
  const int key = WorkingList::keyOf(first), channel = first->getChannel();
  int& cursor = work.endCursor[key];
  while (cursor < work.endFirst[key + 1] && work.ends[cursor] <= start) cursor++;
  int end = -1;
  *endIsNoteOn = false;
  if (cursor < work.endFirst[key + 1]) {
    end = work.ends[cursor++];
  } else {
    end = work.nextStart[start];
    *endIsNoteOn = true;
  }
  int& other = work.otherCursor[channel];
  while (other < work.otherFirst[channel + 1] && work.others[other] <= start) other++;
  while (other < work.otherFirst[channel + 1] && work.others[other] < end) work.events[work.others[other++]] = nullptr;
  return end;
}

void addTimeSignature(ZetMidiObjectTrack* track, const ZetMidiEvent* e, bool first, int* numerator,
                      int* denominator) {
  if (e->getByte2() > 7) {
    dbPrintf(0, "createMidiObjectTrackFromMidiEventTrack: time signature denominator 2^%d ignored\n", e->getByte2());
    return;
  }
  const int denom = 1 << e->getByte2();
  ZetMidiObject* o = createZetMidiObject();
  if (o == nullptr || !o->addDataByte(e->getByte1()) || !o->addDataByte(static_cast<unsigned char>(denom)) ||
      !track->addMidiObject(o)) {
    deleteZetMidiObject(o);
    dbPrintf(0, "createMidiObjectTrackFromMidiEventTrack: out of memory, time signature dropped\n");
    return;
  }
  o->setType(8);
  o->setStartQuanta(0);
  o->setEndQuanta(0);
  if (first) {
    if (numerator != nullptr) *numerator = e->getByte1();
    if (denominator != nullptr) *denominator = denom;
  }
}

bool addObject(ZetMidiObjectTrack* track, ZetMidiObject* o) {
  if (o != nullptr && track->addMidiObject(o)) return true;
  deleteZetMidiObject(o);
  dbPrintf(0, "createMidiObjectTrackFromMidiEventTrack: out of memory, object dropped\n");
  return false;
}

}  // namespace

ZetMidiObjectTrack* ZetMidiTrackList::createMIDIObjectTrackFromMidiEventTrack(
    const ZetMidiEventTrack* eventTrack, const int* statusFilter, const char* channelFilter, int* channelCount,
    int* percussion, int* numerator, int* denominator) {
  if (channelCount != nullptr) *channelCount = 0;
  if (percussion != nullptr) *percussion = 0;
  if (numerator != nullptr) *numerator = 0;
  if (denominator != nullptr) *denominator = 0;
  ZetMidiObjectTrack* track = createZetMidiObjectTrack();
  if (track == nullptr || eventTrack == nullptr) return track;

  WorkingList work;
  work.events = static_cast<const ZetMidiEvent**>(malloc(sizeof(ZetMidiEvent*) * (eventTrack->getCount() + 1)));
  if (work.events == nullptr) {
    dbPrintf(0, "createMidiObjectTrackFromMidiEventTrack: out of memory\n");
    return track;
  }
  for (int i = 0; i < eventTrack->getCount(); i++) {
    const ZetMidiEvent* e = eventTrack->getMidiEventAtIndex(i);
    if (e == nullptr) dbPrintf(0, "createMidiObjectTrackFromMidiEventTrack; MidiEvent = NULL unexpected\n");
    else work.events[work.count++] = e;
  }
  if (!work.build()) {
    dbPrintf(0, "createMidiObjectTrackFromMidiEventTrack: out of memory\n");
    return track;
  }

  bool channelUsed[16] = {false};
  bool timeSignatureSeen = false;
  for (int i = 0; i < work.count; i++) {
    const ZetMidiEvent* e = work.events[i];
    if (e == nullptr) continue;
    if (e->getEventType() == 88) {
      addTimeSignature(track, e, !timeSignatureSeen, numerator, denominator);
      timeSignatureSeen = true;
      continue;
    }
    if (!isChannelMessage(e)) continue;
    const int channel = e->getChannel(), kind = kindOf(e);
    if ((channelFilter != nullptr && channelFilter[channel]) || (statusFilter != nullptr && statusFilter[kind]))
      continue;
    if (kind == kProgramChange) {
      ZetMidiObject* o = createZetMidiObject();
      if (o != nullptr) o->initWithProgramChange(e->getTimeQuanta(), e->getByte2(), static_cast<unsigned char>(channel));
      if (addObject(track, o)) channelUsed[channel] = true;
      continue;
    }
    // A note-off that ended no note (or a velocity-0 note-on) starts nothing.
    if (kind != kNoteOn || e->getByte3() == 0) continue;
    bool endIsNoteOn = false;
    const int end = pairNoteEnd(work, i, &endIsNoteOn);
    if (end < 0) {
      dbPrintf(1, "Error: Note-Off for Note-On (%d) not found\n", e->getByte2());
      continue;
    }
    const ZetMidiEvent* last = work.events[end];
    ZetMidiObject* o = createZetMidiObject();
    if (o != nullptr) {
      o->initWithNote(e->getTimeQuanta(), last->getTimeQuanta(), e->getByte2(), e->getByte3(),
                      static_cast<unsigned char>(channel));
      o->setReleaseVelocity(last->getByte3());
    }
    if (!endIsNoteOn) work.events[end] = nullptr;
    if (addObject(track, o)) {
      channelUsed[channel] = true;
      if (channel == 9 && percussion != nullptr) *percussion = 1;
    }
  }
  if (channelCount != nullptr)
    for (bool used : channelUsed) *channelCount += used ? 1 : 0;
  track->sortByFunction(ZetCompareMidiObjectsAscending);
  return track;
}

int ZetMidiTrackList::updateMIDIObjectTracksFromMIDIEventTracks(const int* statusFilter, const char* channelFilter,
                                                                int mergeMode) {
  deleteAllMidiObjectTracks();
  for (int i = 0; i < getNumberOfMidiEventTracks(); i++) {
    int channels = 0, percussion = 0, nom = 0, denom = 0;
    ZetMidiObjectTrack* t = createMIDIObjectTrackFromMidiEventTrack(getMidiEventTrackAtIndex(i), statusFilter,
                                                                    channelFilter, &channels, &percussion, &nom, &denom);
    if (t == nullptr || !addMidiObjectTrack(t)) {
      deleteZetMidiObjectTrack(t);
      dbPrintf(0, "updateMIDIObjectTracksFromMIDIEventTracks: out of memory, track %d and later dropped\n", i);
      return getNumberOfMidiObjectTracks();
    }
  }

  // The merged music tracks borrow the objects of tracks 1..n-1.
  ZetMidiObjectTrack* merged = createZetMidiObjectTrack();
  if (merged == nullptr) {
    dbPrintf(0, "updateMIDIObjectTracksFromMIDIEventTracks: out of memory, no merged track\n");
    return getNumberOfMidiObjectTracks();
  }
  const int trackCount = getNumberOfMidiObjectTracks();
  for (int t = 1; t < trackCount; t++) {
    const ZetMidiObjectTrack* track = getMidiObjectTrackAtIndex(t);
    for (int i = 0; i < track->getCount(); i++) {
      if (!merged->addMidiObject(track->getMidiObjectAtIndex(i))) {
        dbPrintf(0, "updateMIDIObjectTracksFromMIDIEventTracks: out of memory while merging\n");
        deleteZetMidiObjectTrackOnlyReferences(merged);
        return trackCount;
      }
    }
  }
  merged->sortByFunction(ZetCompareMidiObjectsAscending);

  // Sound families in time order: percussion on channel 9, elsewhere the last program change.
  unsigned char soundOfChannel[16] = {0};
  for (int i = 0; i < merged->getCount(); i++) {
    ZetMidiObject* o = merged->getMidiObjectAtIndex(i);
    const int channel = o->getChannel() & 15;
    if (o->getType() == 4) soundOfChannel[channel] = o->getSoundID();
    else if (o->getType() == 1 || o->getType() == 0) o->setSoundID(channel == 9 ? 9 : soundOfChannel[channel]);
  }

  const bool copyMerged = mergeMode == ZetMidiMergeAppendCopy && trackCount > 2;
  const bool replace = mergeMode == ZetMidiMergeReplace || (mergeMode == ZetMidiMergeAppendCopy && !copyMerged);
  if (copyMerged) {
    ZetMidiObjectTrack* copies = createZetMidiObjectTrack();
    for (int i = 0; copies != nullptr && i < merged->getCount(); i++) {
      ZetMidiObject* copy = merged->getMidiObjectAtIndex(i)->createAndCopy();
      if (copy == nullptr || !copies->addMidiObject(copy)) {
        deleteZetMidiObject(copy);
        deleteZetMidiObjectTrack(copies);
        copies = nullptr;
      }
    }
    if (copies == nullptr || !addMidiObjectTrack(copies)) {
      deleteZetMidiObjectTrack(copies);
      dbPrintf(0, "updateMIDIObjectTracksFromMIDIEventTracks: out of memory, no merged track\n");
    }
  } else if (replace) {
    while (getNumberOfMidiObjectTracks() > 1) deleteMidiObjectTrackAtIndexOnlyReferences(1);
    if (addMidiObjectTrack(merged)) return getNumberOfMidiObjectTracks();
    // The objects now belong to the merged track alone: free them with it.
    dbPrintf(0, "updateMIDIObjectTracksFromMIDIEventTracks: out of memory, merged objects dropped\n");
    deleteZetMidiObjectTrack(merged);
    return getNumberOfMidiObjectTracks();
  }
  deleteZetMidiObjectTrackOnlyReferences(merged);
  return getNumberOfMidiObjectTracks();
}
