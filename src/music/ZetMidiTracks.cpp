// Storage operations of event and object tracks (the analysis lives in midi_track_analysis.cpp).
#include "zetmatrix/music/ZetMidiTracks.h"

#include "music/create_initialised.h"

// Events are deleted before the container's storage is released.
ZetMidiEventTrack::~ZetMidiEventTrack() {
  deleteAllMidiEvents();
  releaseStorage();
}

int ZetMidiEventTrack::init() { return _events.reset(kZetTrackInitialCapacity) ? 1 : 0; }
int ZetMidiEventTrack::addMidiEvent(ZetMidiEvent* event) { return _events.add(event); }

// Deletes the removed event. It returns 0 when removeAt yielded nothing.
int ZetMidiEventTrack::deleteMidiEventAtIndex(int index) {
  ZetMidiEvent* event = _events.removeAt(index);
  deleteZetMidiEvent(event);
  return event != nullptr ? 1 : 0;
}

// Only the pointer leaves the track; the caller keeps ownership of the event.
int ZetMidiEventTrack::deleteMidiEventAtIndexOnlyReference(int index) {
  return _events.removeAt(index) != nullptr ? 1 : 0;
}

void ZetMidiEventTrack::deleteAllMidiEvents() { _events.clearAndDelete(deleteZetMidiEvent); }
// The comparator receives pointers to element slots, as ZetCompareMidiEventsAscending expects.
void ZetMidiEventTrack::sortByFunction(int (*compare)(const void*, const void*)) { _events.sortIfNeeded(compare); }
void ZetMidiEventTrack::releaseStorage() { _events.release(); }

ZetMidiObjectTrack::~ZetMidiObjectTrack() {
  deleteAllMidiObjects();
  releaseStorage();
}

int ZetMidiObjectTrack::init() { return _objects.reset(kZetTrackInitialCapacity) ? 1 : 0; }
int ZetMidiObjectTrack::addMidiObject(ZetMidiObject* object) { return _objects.add(object); }

// Deletes the removed object. It returns 0 when removeAt yielded nothing.
int ZetMidiObjectTrack::deleteMidiObjectAtIndex(int index) {
  ZetMidiObject* object = _objects.removeAt(index);
  deleteZetMidiObject(object);
  return object != nullptr ? 1 : 0;
}

// Only the pointer leaves the track; the caller keeps ownership of the object.
int ZetMidiObjectTrack::deleteMidiObjectAtIndexOnlyReference(int index) {
  return _objects.removeAt(index) != nullptr ? 1 : 0;
}

void ZetMidiObjectTrack::deleteAllMidiObjects() { _objects.clearAndDelete(deleteZetMidiObject); }
void ZetMidiObjectTrack::sortByFunction(int (*compare)(const void*, const void*)) { _objects.sortIfNeeded(compare); }
void ZetMidiObjectTrack::releaseStorage() { _objects.release(); }

ZetMidiEventTrack* createZetMidiEventTrack() { return zetCreateInitialised<ZetMidiEventTrack>(); }
void deleteZetMidiEventTrack(ZetMidiEventTrack* track) { delete track; }

// A null track is accepted. Releasing the storage first empties the list, so the destructor's
// deleteAllMidiEvents deletes none of the events.
void deleteZetMidiEventTrackOnlyReferences(ZetMidiEventTrack* track) {
  if (track == nullptr) return;
  track->releaseStorage();  // the elements stay alive with their other owner
  delete track;
}

ZetMidiObjectTrack* createZetMidiObjectTrack() { return zetCreateInitialised<ZetMidiObjectTrack>(); }
void deleteZetMidiObjectTrack(ZetMidiObjectTrack* track) { delete track; }

// Same as the event version: the objects survive and only the track is destroyed.
void deleteZetMidiObjectTrackOnlyReferences(ZetMidiObjectTrack* track) {
  if (track == nullptr) return;
  track->releaseStorage();
  delete track;
}
