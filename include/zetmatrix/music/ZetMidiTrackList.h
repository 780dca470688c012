// A list of event tracks and a list of object tracks: a MIDI file in memory.
//
// Reading a file fills the event tracks (track 0 holds the meta events, tracks 1.. the channel
// messages of the music tracks); updateMIDIObjectTracksFromMIDIEventTracks turns them into object
// tracks of notes. The list owns every track and element in it. Not thread-safe.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/music/ZetMidiTracks.h"
#include "zetmatrix/music/ZetPointerArray.h"

// Merge modes of updateMIDIObjectTracksFromMIDIEventTracks.
enum ZetMidiMergeMode {
  ZetMidiMergeNone = 0,        // one object track per event track
  ZetMidiMergeReplace = 1,     // [track 0, all music tracks merged]
  ZetMidiMergeAppendCopy = 2,  // per-track object tracks, then a merged copy of their objects
};

class ZET_EXPORT ZetMidiTrackList {
 public:
  ZetMidiTrackList() = default;
  ZetMidiTrackList(const ZetMidiTrackList&) = delete;
  ZetMidiTrackList& operator=(const ZetMidiTrackList&) = delete;
  virtual ~ZetMidiTrackList();  // frees every track and element

  // Frees every track and leaves both lists empty with room for four tracks; 0 when memory runs out.
  int init();

  int getNumberOfMidiEventTracks() const { return _eventTracks.count; }
  ZetMidiEventTrack* getMidiEventTrackAtIndex(int index) const { return _eventTracks.at(index); }
  int addMidiEventTrack(ZetMidiEventTrack* track);
  int deleteMidiEventTrackAtIndex(int index);
  int deleteMidiEventTrackAtIndexOnlyReferences(int index);
  void deleteAllMidiEventTracks();

  int getNumberOfMidiObjectTracks() const { return _objectTracks.count; }
  ZetMidiObjectTrack* getMidiObjectTrackAtIndex(int index) const { return _objectTracks.at(index); }
  int addMidiObjectTrack(ZetMidiObjectTrack* track);
  int deleteMidiObjectTrackAtIndex(int index);
  int deleteMidiObjectTrackAtIndexOnlyReferences(int index);
  void deleteAllMidiObjectTracks();

  // Rebuilds the object tracks from the event tracks. statusFilter[8] is indexed by
  // (status >> 4) - 8 and channelFilter[16] by channel; a non-zero entry drops those messages
  // (null filters drop nothing). mergeMode is a ZetMidiMergeMode. Returns the number of object tracks.
  int updateMIDIObjectTracksFromMIDIEventTracks(const int* statusFilter, const char* channelFilter, int mergeMode);
  // One event track to a new object track (owned by the caller; null when memory runs out).
  ZetMidiObjectTrack* createMIDIObjectTrackFromMidiEventTrack(const ZetMidiEventTrack* eventTrack,
                                                              const int* statusFilter, const char* channelFilter,
                                                              int* channelCount, int* percussion, int* numerator,
                                                              int* denominator);
  // Time signature from the meta events of track 0: the number of distinct signatures (0 if none).
  int getMidiTimeSignatureFromTrackList(int* numerator, int* denominator) const;

 private:
  ZetPointerArray<ZetMidiEventTrack> _eventTracks;
  ZetPointerArray<ZetMidiObjectTrack> _objectTracks;
};

ZET_EXPORT ZetMidiTrackList* createZetMidiTrackList();  // null when memory runs out
ZET_EXPORT void deleteZetMidiTrackList(ZetMidiTrackList* list);

// Replaces the notes and program changes of an event track by those of an object track: each note
// goes to the channel of its sound family, with a program change per family at time 0. Notes are
// moved to their family's channel in the object track too. Returns the number of notes written.
ZET_EXPORT int updateEventTrackFromObjectTrack(ZetMidiEventTrack* eventTrack, ZetMidiObjectTrack* objectTrack);
