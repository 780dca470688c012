// Tracks of MIDI events and of MIDI objects.
//
// A track owns its elements: deleting an element or the track frees them, except in the functions
// ending in OnlyReference(s), which only drop the pointers. Appending is amortised O(1) (growth by
// 1.618 from 100 slots); deleting at an index is O(n). Not thread-safe.
//
// Object tracks also carry the analysis functions that the ingestion of music files uses to pick a
// submatrix: time signature, sound family and texture (midiSubType: 0 undefined, 1 monophonic,
// 2 polyphonic, 3 percussion, 4 multi-channel).
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/music/ZetMidiEvent.h"
#include "zetmatrix/music/ZetMidiObject.h"
#include "zetmatrix/music/ZetPointerArray.h"

enum ZetMidiSubType {
  ZetMidiSubTypeUndefined = 0,
  ZetMidiSubTypeMonophon = 1,
  ZetMidiSubTypePolyphon = 2,
  ZetMidiSubTypePercussion = 3,
  ZetMidiSubTypeMultiChannel = 4,
};

inline constexpr int kZetTrackInitialCapacity = 100;

class ZET_EXPORT ZetMidiEventTrack {
 public:
  ZetMidiEventTrack() = default;
  ZetMidiEventTrack(const ZetMidiEventTrack&) = delete;
  ZetMidiEventTrack& operator=(const ZetMidiEventTrack&) = delete;
  virtual ~ZetMidiEventTrack();  // frees the elements

  // Count 0 without freeing the elements, capacity back to 100. Returns 0 when memory runs out.
  int init();
  int getCount() const { return _events.count; }
  ZetMidiEvent* getMidiEventAtIndex(int index) const { return _events.at(index); }
  // Takes ownership; a null event is ignored (returns 0), as is a failed growth.
  int addMidiEvent(ZetMidiEvent* event);
  int deleteMidiEventAtIndex(int index);
  int deleteMidiEventAtIndexOnlyReference(int index);
  void deleteAllMidiEvents();
  // Sorts with a qsort comparison (pointers to event pointers) when some neighbours are out of order.
  void sortByFunction(int (*compare)(const void*, const void*));
  void releaseStorage();

 private:
  ZetPointerArray<ZetMidiEvent> _events;
};

class ZET_EXPORT ZetMidiObjectTrack {
 public:
  ZetMidiObjectTrack() = default;
  ZetMidiObjectTrack(const ZetMidiObjectTrack&) = delete;
  ZetMidiObjectTrack& operator=(const ZetMidiObjectTrack&) = delete;
  virtual ~ZetMidiObjectTrack();  // frees the elements

  int init();
  int getCount() const { return _objects.count; }
  ZetMidiObject* getMidiObjectAtIndex(int index) const { return _objects.at(index); }
  int addMidiObject(ZetMidiObject* object);
  int deleteMidiObjectAtIndex(int index);
  int deleteMidiObjectAtIndexOnlyReference(int index);
  void deleteAllMidiObjects();
  void sortByFunction(int (*compare)(const void*, const void*));
  void releaseStorage();

  // Time signature from the type-8 objects: the first gives numerator and denominator; a later one
  // differing in both adds 1. Returns the number of distinct signatures (0 if none).
  int getMidiTimeSignatureFromMidiObjectTrack(int* numerator, int* denominator) const;
  // The sound family with the most notes (lowest wins ties); count = families with notes,
  // percussion = 1 if family 9 has notes.
  int getMidiSoundIDFromMidiObjectTrack(int* count, int* percussion) const;
  // Texture of the notes: chords are notes starting within `tolerance` quanta of a group start.
  int getMidiSubTypeFromMidiObjectTrack(int* maxChord, int tolerance, int* percussion) const;
  // Both of the above; returns the texture, the time signature through the outputs (0/0 if none).
  int getMidiTimeSignatureAndSubTypeFromMidiObjectTrack(int* numerator, int* denominator, int tolerance,
                                                        int* percussion) const;

 private:
  ZetPointerArray<ZetMidiObject> _objects;
};

// Factories (null when memory runs out) and deleters (null is ignored). The OnlyReferences
// variants free the pointer array and the track but not the elements.
ZET_EXPORT ZetMidiEventTrack* createZetMidiEventTrack();
ZET_EXPORT void deleteZetMidiEventTrack(ZetMidiEventTrack* track);
ZET_EXPORT void deleteZetMidiEventTrackOnlyReferences(ZetMidiEventTrack* track);
ZET_EXPORT ZetMidiObjectTrack* createZetMidiObjectTrack();
ZET_EXPORT void deleteZetMidiObjectTrack(ZetMidiObjectTrack* track);
ZET_EXPORT void deleteZetMidiObjectTrackOnlyReferences(ZetMidiObjectTrack* track);
