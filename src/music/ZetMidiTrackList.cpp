// Storage of the track list and the time signature of its meta track.
#include "zetmatrix/music/ZetMidiTrackList.h"

#include "music/create_initialised.h"

namespace {
constexpr int kListInitialCapacity = 4;
}

// Tracks are deleted along with their contents before the lists' own storage is released.
ZetMidiTrackList::~ZetMidiTrackList() {
  deleteAllMidiEventTracks();
  deleteAllMidiObjectTracks();
  _eventTracks.release();
  _objectTracks.release();
}

// Clears both lists. It returns 1 only when both reset calls succeed.
int ZetMidiTrackList::init() {
  deleteAllMidiEventTracks();
  deleteAllMidiObjectTracks();
  return _eventTracks.reset(kListInitialCapacity) && _objectTracks.reset(kListInitialCapacity) ? 1 : 0;
}

int ZetMidiTrackList::addMidiEventTrack(ZetMidiEventTrack* track) { return _eventTracks.add(track); }

int ZetMidiTrackList::deleteMidiEventTrackAtIndex(int index) {
  ZetMidiEventTrack* track = _eventTracks.removeAt(index);
  deleteZetMidiEventTrack(track);
  return track != nullptr ? 1 : 0;
}

// The track container is freed, but its events stay alive with their other owner. It returns 1
// only when removeAt yielded a track.
int ZetMidiTrackList::deleteMidiEventTrackAtIndexOnlyReferences(int index) {
  ZetMidiEventTrack* track = _eventTracks.removeAt(index);
  deleteZetMidiEventTrackOnlyReferences(track);
  return track != nullptr ? 1 : 0;
}

void ZetMidiTrackList::deleteAllMidiEventTracks() { _eventTracks.clearAndDelete(deleteZetMidiEventTrack); }

int ZetMidiTrackList::addMidiObjectTrack(ZetMidiObjectTrack* track) { return _objectTracks.add(track); }

int ZetMidiTrackList::deleteMidiObjectTrackAtIndex(int index) {
  ZetMidiObjectTrack* track = _objectTracks.removeAt(index);
  deleteZetMidiObjectTrack(track);
  return track != nullptr ? 1 : 0;
}

int ZetMidiTrackList::deleteMidiObjectTrackAtIndexOnlyReferences(int index) {
  ZetMidiObjectTrack* track = _objectTracks.removeAt(index);
  deleteZetMidiObjectTrackOnlyReferences(track);
  return track != nullptr ? 1 : 0;
}

void ZetMidiTrackList::deleteAllMidiObjectTracks() { _objectTracks.clearAndDelete(deleteZetMidiObjectTrack); }

// Scans track 0 for type 88 events and reports the first one. It returns 0 when none exist, and 1
// when every one matches the first. Each later mismatch adds 1, so 4/4, 3/4, 3/4 returns 3. An
// exponent of 2 gives a denominator of 4.
int ZetMidiTrackList::getMidiTimeSignatureFromTrackList(int* numerator, int* denominator) const {
  int found = 0, nom = 0, denom = 0;
  const ZetMidiEventTrack* meta = getMidiEventTrackAtIndex(0);
  for (int i = 0; meta != nullptr && i < meta->getCount(); i++) {
    const ZetMidiEvent* e = meta->getMidiEventAtIndex(i);
    if (e->getEventType() != 88) continue;
    int n = e->getByte1();
    int d = e->getByte2() < 31 ? 1 << e->getByte2() : 0;  // a hostile exponent gives no denominator
    if (found == 0) {
      nom = n;
      denom = d;
      found = 1;
    } else if (n != nom || d != denom) {
      found++;
    }
  }
  if (numerator != nullptr) *numerator = nom;
  if (denominator != nullptr) *denominator = denom;
  return found;
}

// Returns null when allocation or init fails.
ZetMidiTrackList* createZetMidiTrackList() { return zetCreateInitialised<ZetMidiTrackList>(); }

void deleteZetMidiTrackList(ZetMidiTrackList* list) { delete list; }
