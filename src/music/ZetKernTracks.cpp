// Kern object tracks and track lists: storage and analysis.
#include <cstdio>

#include "music/create_initialised.h"
#include "music/texture.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetKern.h"
#include "zetmatrix/music/ZetMidiTracks.h"

namespace {
// Starting capacity of a track list's track array in init.
constexpr int kListInitialCapacity = 4;

// Returns 0 without time signatures, 1 when all agree with the first, and otherwise 1 plus the
// number of later ones that differ from the first. nom and denom get the first signature, or 0 and
// 0. For example, 4/4, 3/4, 4/4, 3/4 gives 3 with 4/4; a null track gives 0.
int timeSignatureOf(const ZetKernObjectTrack* track, int* nom, int* denom) {
  int found = 0, n = 0, d = 0;
  for (int i = 0; track != nullptr && i < track->getCount(); i++) {
    const ZetKernObject* o = track->getKernObjectAtIndex(i);
    if (o->getType() != ZetKernTimeSignature) continue;
    if (found == 0) {
      n = o->getTimeSignatureNom();
      d = o->getTimeSignatureDenom();
      found = 1;
    } else if (o->getTimeSignatureNom() != n || o->getTimeSignatureDenom() != d) {
      found++;
    }
  }
  if (nom != nullptr) *nom = n;
  if (denom != nullptr) *denom = d;
  return found;
}
}  // namespace

// Objects are deleted before the storage array holding their pointers is released.
ZetKernObjectTrack::~ZetKernObjectTrack() {
  deleteAllKernObjects();
  releaseStorage();
}

int ZetKernObjectTrack::init() { return _objects.reset(kZetTrackInitialCapacity) ? 1 : 0; }
int ZetKernObjectTrack::addKernObject(ZetKernObject* object) { return _objects.add(object); }
int ZetKernObjectTrack::insertKernObjectAtIndex(ZetKernObject* object, int index) {
  return _objects.insertAt(index, object);
}

// Removes the object and deletes it, whereas the OnlyReference form below leaves it alive. Returns
// 1 only when the index held an object.
int ZetKernObjectTrack::deleteKernObjectAtIndex(int index) {
  ZetKernObject* object = _objects.removeAt(index);
  deleteZetKernObject(object);
  return object != nullptr ? 1 : 0;
}

int ZetKernObjectTrack::deleteKernObjectAtIndexOnlyReference(int index) {
  return _objects.removeAt(index) != nullptr ? 1 : 0;
}

void ZetKernObjectTrack::deleteAllKernObjects() { _objects.clearAndDelete(deleteZetKernObject); }
void ZetKernObjectTrack::sortByFunction(int (*compare)(const void*, const void*)) { _objects.sortIfNeeded(compare); }
void ZetKernObjectTrack::releaseStorage() { _objects.release(); }

// Counts note starts per channel, folding channels above 15 into channel 0, and lets
// zetMostFrequentOf16 pick from the sixteen counts.
int ZetKernObjectTrack::getMidiSoundIDFromKernObjectTrack(int* count) const {
  int notesPerChannel[16] = {0};
  for (int i = 0; i < getCount(); i++) {
    const ZetKernObject* o = getKernObjectAtIndex(i);
    if (o->getType() != ZetKernNoteStart) continue;
    int channel = o->getChannel();
    if (channel > 15) {
      dbPrintf(0, "getMidiSoundID: soundID %d undexpected!\n", channel);
      channel = 0;
    }
    notesPerChannel[channel]++;
  }
  return zetMostFrequentOf16(notesPerChannel, count, nullptr);
}

int ZetKernObjectTrack::getMidiTimeSignatureFromKernObjectTrack(int* nom, int* denom) const {
  return timeSignatureOf(this, nom, denom);
}

// Channels above 15 are skipped here, unlike the sound ID count, which folds them into channel 0.
int ZetKernObjectTrack::getMidiSubTypeFromKernObjectTrack(int* maxChord) const {
  ZetTextureCounter texture(0, true);
  for (int i = 0; i < getCount(); i++) {
    const ZetKernObject* o = getKernObjectAtIndex(i);
    if (o->getType() != ZetKernNoteStart) continue;
    if (o->getChannel() > 15) {
      dbPrintf(0, "getMidiSubType: channel %d unexpected\n", o->getChannel());
      continue;
    }
    texture.addNote(o->getTimeQuanta(), o->getChannel());
  }
  return texture.subType(maxChord, nullptr);
}

// Fills nom and denom but drops the count of time signatures, and returns the subtype; the largest
// chord is computed and discarded.
int ZetKernObjectTrack::getKernTimeSignatureAndSubTypeFromKernObjectTrack(int* nom, int* denom) const {
  getMidiTimeSignatureFromKernObjectTrack(nom, denom);
  int maxChord = 0;
  return getMidiSubTypeFromKernObjectTrack(&maxChord);
}

ZetKernObjectTrack* createZetKernObjectTrack() { return zetCreateInitialised<ZetKernObjectTrack>(); }

void deleteZetKernObjectTrack(ZetKernObjectTrack* track) { delete track; }

// Releases the object storage and then deletes the track; no object is passed to
// deleteZetKernObject here.
void deleteZetKernObjectTrackOnlyReferences(ZetKernObjectTrack* track) {
  if (track == nullptr) return;
  track->releaseStorage();
  delete track;
}

// When this list is the one recorded for a kern read, the thread-local state is reset so that it
// no longer refers to the destroyed list.
ZetKernTrackList::~ZetKernTrackList() {
  deleteAllKernTracks();
  _tracks.release();
  if (globalKernTrackList == this) {
    globalKernTrackList = nullptr;
    globalKernObjectTrack = nullptr;
    globalKernTrackID = -1;
  }
}

// Discards any existing tracks, then adds one track with kZetKernUnassignedChannel, which the
// reader uses as track 0. Returns 0 when an allocation fails, possibly after the old tracks are
// already gone.
int ZetKernTrackList::init() {
  deleteAllKernTracks();
  if (!_tracks.reset(kListInitialCapacity)) return 0;
  ZetKernObjectTrack* first = createZetKernObjectTrack();
  if (first == nullptr) return 0;
  first->setChannel(kZetKernUnassignedChannel);
  return _tracks.add(first);
}

int ZetKernTrackList::addKernTrack(ZetKernObjectTrack* track) { return _tracks.add(track); }

int ZetKernTrackList::deleteKernTrackAtIndex(int index) {
  ZetKernObjectTrack* track = _tracks.removeAt(index);
  deleteZetKernObjectTrack(track);
  return track != nullptr ? 1 : 0;
}

int ZetKernTrackList::deleteKernTrackAtIndexOnlyReferences(int index) {
  ZetKernObjectTrack* track = _tracks.removeAt(index);
  deleteZetKernObjectTrackOnlyReferences(track);
  return track != nullptr ? 1 : 0;
}

void ZetKernTrackList::deleteAllKernTracks() {
  // Clears the thread-local current track first when this is the recorded list, because the tracks
  // it could point into are about to be deleted.
  if (globalKernTrackList == this) globalKernObjectTrack = nullptr;
  _tracks.clearAndDelete(deleteZetKernObjectTrack);
}

// Index of the first track with the channel, or -1.
int ZetKernTrackList::getKernTrackIDForChannel(int channel) const {
  for (int i = 0; i < getNumberOfKernTracks(); i++)
    if (getKernTrackAtIndex(i)->getChannel() == channel) return i;
  return -1;
}

// Only the first track is searched for time signatures.
int ZetKernTrackList::getKernTimeSignatureFromTrackList(int* nom, int* denom) const {
  return timeSignatureOf(getKernTrackAtIndex(0), nom, denom);
}

ZetKernTrackList* createZetKernTrackList() { return zetCreateInitialised<ZetKernTrackList>(); }

void deleteZetKernTrackList(ZetKernTrackList* list) { delete list; }
