// Kern track lists to MIDI: distributing the notes by channel and writing the tracks.
#include <cstdio>
#include <cstring>

#include "frame/internal/input_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetKern.h"
#include "zetmatrix/music/ZetMidiFile.h"

namespace {

constexpr float kDefaultTempo = 121.0f;

// Moves the first object of that type to the front at time 0; false if there is none.
bool moveFirstToFront(ZetKernObjectTrack* track, int type) {
  for (int i = 0; i < track->getCount(); i++) {
    ZetKernObject* o = track->getKernObjectAtIndex(i);
    if (o->getType() != type) continue;
    track->deleteKernObjectAtIndexOnlyReference(i);
    o->setTimeQuanta(0);
    if (track->insertKernObjectAtIndex(o, 0)) return true;
    deleteZetKernObject(o);
    return false;
  }
  return false;
}

bool insertAtFront(ZetKernObjectTrack* track, ZetKernObject* o) {
  if (o != nullptr && track->insertKernObjectAtIndex(o, 0)) return true;
  deleteZetKernObject(o);
  dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
  return false;
}

// The track of a channel, created with its "KM<index>" label when missing; -1 on failure.
int trackForChannel(ZetKernTrackList* list, int channel) {
  int id = list->getKernTrackIDForChannel(channel);
  if (id >= 0) return id;
  ZetKernObjectTrack* track = createZetKernObjectTrack();
  if (track == nullptr || !list->addKernTrack(track)) {
    deleteZetKernObjectTrack(track);
    dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
    return -1;
  }
  track->setChannel(channel);
  id = list->getNumberOfKernTracks() - 1;
  ZetKernObject* label = createAndInitZetKernObjectOfType(ZetKernTrackLabel, 0);
  char text[16];
  snprintf(text, sizeof text, "KM%d", id);
  if (label != nullptr) {
    label->setChannel(static_cast<unsigned char>(id));
    label->setBuffer(text);
  }
  insertAtFront(track, label);
  return id;
}

bool addEvent(ZetMidiEventTrack* track, ZetMidiEvent* e) {
  if (e != nullptr && track->addMidiEvent(e)) return true;
  deleteZetMidiEvent(e);
  dbPrintf(0, "ZetKernTrackList::writeToMidiFile: out of memory\n");
  return false;
}

bool addTextEvent(ZetMidiEventTrack* track, int time, int eventType, const char* text) {
  ZetMidiEvent* e = createZetMidiEvent();
  if (e == nullptr) return addEvent(track, e);
  const int n = static_cast<int>(strnlen(text, 4));
  unsigned char b[4] = {0, 0, 0, 0};
  memcpy(b, text, static_cast<size_t>(n));
  e->initWith(time, b[0], b[1], b[2], b[3]);
  e->setByteCount(n);
  e->setEventType(eventType);
  return addEvent(track, e);
}

bool addMeta(ZetMidiEventTrack* track, int time, int eventType, unsigned char b1, unsigned char b2) {
  ZetMidiEvent* e = createZetMidiEvent();
  if (e != nullptr) {
    e->initWith(time, b1, b2);
    e->setEventType(eventType);
  }
  return addEvent(track, e);
}

int exponentOf(int denominator) {
  if (denominator < 2) return 0;
  int n = 1;
  while (n < 30 && (1 << n) < denominator) n++;
  return n;
}

// Time signatures and tempos all sound from time 0: they are written first, everything else in
// object order (which is time order), so that no event lies before its predecessor.
bool addEventsOfObject(ZetMidiEventTrack* track, const ZetKernObject* o) {
  const int time = o->getTimeQuanta();
  const unsigned char channel = o->getChannel() & 15;
  switch (o->getType()) {
    case ZetKernNoteStart: {
      if (o->getPhraseBegin() && !addTextEvent(track, time, 6, "PH_1")) return false;
      if (o->getPhraseEnd() && !addTextEvent(track, time, 6, "PH_0")) return false;
      ZetMidiEvent* e = createZetMidiEvent();
      if (e != nullptr) e->initWith(time, static_cast<unsigned char>(0x90 | channel), o->getNoteNumber(), 100);
      return addEvent(track, e);
    }
    case ZetKernNoteEnd: {
      ZetMidiEvent* e = createZetMidiEvent();
      if (e != nullptr) e->initWith(time, static_cast<unsigned char>(0x80 | channel), o->getNoteNumber(), 127);
      return addEvent(track, e);
    }
    case ZetKernTimeSignature: {
      int nom = o->getTimeSignatureNom(), denom = o->getTimeSignatureDenom();
      if (nom == 0 && denom == 0) nom = denom = 4;
      ZetMidiEvent* e = createZetMidiEvent();
      if (e != nullptr) {
        e->initWith(0, static_cast<unsigned char>(nom), static_cast<unsigned char>(exponentOf(denom)), 24, 8);
        e->setEventType(88);
      }
      return addEvent(track, e);
    }
    case ZetKernKeySignature:
      return addMeta(track, time, 89, static_cast<unsigned char>(o->getKeySignature()),
                     static_cast<unsigned char>(o->getKeyMode()));
    case ZetKernTempo: {
      ZetMidiEvent* e = createZetMidiEvent();
      if (e != nullptr) {
        e->setTimeQuanta(0);
        e->setEventType(81);
        e->setFloatValue(o->getTempo());
      }
      return addEvent(track, e);
    }
    case ZetKernText:
    case ZetKernComment:
      return addTextEvent(track, time, 1, o->getBuffer());
    case ZetKernTrackLabel:
      return addTextEvent(track, time, 3, o->getBuffer());
    default:
      return true;
  }
}

bool soundsFromStart(const ZetKernObject* o) {
  return o->getType() == ZetKernTimeSignature || o->getType() == ZetKernTempo;
}

}  // namespace

int ZetKernTrackList::distributeNotesToChannelTracks(const char* channelFilter, const char* caller) {
  ZetKernObjectTrack* first = getKernTrackAtIndex(0);
  if (first == nullptr) return getNumberOfKernTracks();
  const bool hasTempo = moveFirstToFront(first, ZetKernTempo);
  const bool hasTimeSignature = moveFirstToFront(first, ZetKernTimeSignature);

  // Track 0 is rebuilt in one pass: what stays is collected and put back.
  ZetKernObjectTrack* kept = createZetKernObjectTrack();
  if (kept == nullptr) {
    dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
    return getNumberOfKernTracks();
  }
  for (int i = 0; i < first->getCount(); i++) {
    ZetKernObject* o = first->getKernObjectAtIndex(i);
    const int channel = o->getChannel();
    const bool isNote = o->getType() == ZetKernNoteStart || o->getType() == ZetKernNoteEnd;
    const bool filtered = channelFilter != nullptr && channel < 16 && channelFilter[channel] != 0;
    int id = isNote && !filtered ? trackForChannel(this, channel) : 0;
    first = getKernTrackAtIndex(0);
    if (isNote && !filtered && id <= 0) dbPrintf(0, "%s: trackID %d unexpected\n", caller, id);
    if (id > 0 && getKernTrackAtIndex(id)->addKernObject(o)) continue;
    if (!kept->addKernObject(o)) {
      // Out of memory: the objects not yet placed stay in track 0 (nothing is lost or freed twice).
      dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
      deleteZetKernObjectTrackOnlyReferences(kept);
      return getNumberOfKernTracks();
    }
  }
  first->init();  // drops the pointers only: every object now lives in `kept` or a channel track
  for (int i = 0; i < kept->getCount(); i++) first->addKernObject(kept->getKernObjectAtIndex(i));
  deleteZetKernObjectTrackOnlyReferences(kept);

  if (!hasTempo) {
    dbPrintf(5, "%s: insert tempo at time 0!\n", caller);
    ZetKernObject* tempo = createAndInitZetKernObjectOfType(ZetKernTempo, 0);
    if (tempo != nullptr) tempo->setTempo(kDefaultTempo);
    insertAtFront(first, tempo);
  }
  if (!hasTimeSignature) {
    dbPrintf(5, "%s: insert time signature at time 0!\n", caller);
    ZetKernObject* signature = createAndInitZetKernObjectOfType(ZetKernTimeSignature, 0);
    if (signature != nullptr) signature->setTimeSignature(4, 4);
    insertAtFront(first, signature);
  }
  return getNumberOfKernTracks();
}

int ZetKernTrackList::writeToMidiFile(const char* path) const {
  FILE* probe = path != nullptr ? fopen(path, "wb") : nullptr;
  if (probe == nullptr) {
    dbPrintf(0, "ZetKernTrackList::writeToMidiFile: could not open file %s for writing\n", path != nullptr ? path : "(null)");
    return 0;
  }
  fclose(probe);
  ZetMidiTrackList* midi = createZetMidiTrackList();
  bool ok = midi != nullptr;
  for (int t = 0; ok && t < getNumberOfKernTracks(); t++) {
    const ZetKernObjectTrack* track = getKernTrackAtIndex(t);
    ZetMidiEventTrack* events = createZetMidiEventTrack();
    ok = events != nullptr && midi->addMidiEventTrack(events);
    if (!ok) {
      deleteZetMidiEventTrack(events);
      break;
    }
    for (int pass = 0; pass < 2 && ok; pass++)
      for (int i = 0; i < track->getCount() && ok; i++)
        if (soundsFromStart(track->getKernObjectAtIndex(i)) == (pass == 0))
          ok = addEventsOfObject(events, track->getKernObjectAtIndex(i));
  }
  dbPrintf(2, "ZetKern: writeToMidiFile: number of midi Objects tracks: %d:\n", getNumberOfKernTracks());
  dbPrintf(2, "ZetKern: writeToMidiFile: number of midi Event tracks: %d:\n",
           midi != nullptr ? midi->getNumberOfMidiEventTracks() : 0);
  const int result = ok ? ZetMidiFile::writeEventsToFileWithPath(midi, path) : 0;
  deleteZetMidiTrackList(midi);
  return result;
}

int zetConvertKernFileToMidiFile(const char* kernPath, const char* midiPath) {
  if (kernPath == nullptr || midiPath == nullptr) return 0;
  FILE* source = zet::openWithoutWaiting(kernPath);
  if (source == nullptr) {
    dbPrintf(1, "convertKernFileToMidiFile: cannot open %s...\n", kernPath);
    return 0;
  }
  fclose(source);
  FILE* target = fopen(midiPath, "wb");
  if (target == nullptr) {
    dbPrintf(1, "convertKernFileToMidiFile: cannot open for writing%s...\n", midiPath);
    return 0;
  }
  fclose(target);
  dbPrintf(5, "begin convertKernKERNFileToMidiFile %s...\n", kernPath);
  ZetKernTrackList* list = createZetKernTrackList();
  if (list == nullptr) {
    dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
    return 0;
  }
  if (ZetKernFile::readKernObjectsFromFileWithPath(list, kernPath) == 0) {
    deleteZetKernTrackList(list);
    return 0;
  }
  if (list->getNumberOfKernTracks() != 1)
    dbPrintf(0, "convertKernKERNFileToMidiFile: number of kern tracks (%d) unexpected\n", list->getNumberOfKernTracks());
  list->distributeNotesToChannelTracks(nullptr, "convertKernKERNFileToMidiFile");
  dbPrintf(1, "writeToMidiFile %s\n", midiPath);
  const int result = list->writeToMidiFile(midiPath);
  deleteZetKernTrackList(list);
  return result;
}
