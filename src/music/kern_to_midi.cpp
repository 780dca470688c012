// Kern track lists to MIDI: distributing the notes by channel and writing the tracks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "frame/internal/input_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetKern.h"
#include "zetmatrix/music/midifile.h"

namespace {

constexpr float kDefaultTempo = 121.0f;
constexpr short kDivision = 3072;  // ticks per quarter: one tick per quantum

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

int exponentOf(int denominator) {
  if (denominator < 2) return 0;
  int n = 1;
  while (n < 30 && (1 << n) < denominator) n++;
  return n;
}

// Time signatures and tempos all sound from time 0; everything else is written at its own time.
bool soundsFromStart(const ZetKernObject* o) {
  return o->getType() == ZetKernTimeSignature || o->getType() == ZetKernTempo;
}

bool writesAnything(const ZetKernObject* o) {
  switch (o->getType()) {
    case ZetKernNoteStart: case ZetKernNoteEnd: case ZetKernTimeSignature: case ZetKernKeySignature:
    case ZetKernTempo: case ZetKernText: case ZetKernComment: case ZetKernTrackLabel:
      return true;
    default:
      return false;
  }
}

// A meta event as it is written: kind and values. Each spine of a score declares the meter, key
// and tempo for itself, so the same event comes once per spine; it is written once per time.
// A tempo takes part by its bit pattern, which orders every value (a NaN included).
struct MetaKey {
  int type, first, second;
  std::uint32_t tempoBits;
  bool operator<(const MetaKey& o) const {
    if (type != o.type) return type < o.type;
    if (first != o.first) return first < o.first;
    if (second != o.second) return second < o.second;
    return tempoBits < o.tempoBits;
  }
};

bool metaKeyOf(const ZetKernObject* o, MetaKey* key) {
  switch (o->getType()) {
    case ZetKernTimeSignature: {
      int nom = o->getTimeSignatureNom(), denom = o->getTimeSignatureDenom();
      if (nom == 0 && denom == 0) nom = denom = 4;
      *key = {ZetKernTimeSignature, nom & 0xFF, exponentOf(denom), 0};
      return true;
    }
    case ZetKernKeySignature:
      *key = {ZetKernKeySignature, o->getKeySignature() & 0xFF, o->getKeyMode() & 0xFF, 0};
      return true;
    case ZetKernTempo: {
      const float bpm = o->getTempo();
      *key = {ZetKernTempo, 0, 0, 0};
      memcpy(&key->tempoBits, &bpm, sizeof bpm);
      return true;
    }
    default:
      return false;
  }
}

// Writes the events of one object at `time`; texts are written whole.
bool writeObject(_MIDIFILEOutStruct* out, const ZetKernObject* o, int time) {
  const unsigned char channel = o->getChannel() & 15;
  switch (o->getType()) {
    case ZetKernNoteStart: {
      if (o->getPhraseBegin() && MIDIFILEWriteText(out, time, 6, "PH_1") != 1) return false;
      if (o->getPhraseEnd() && MIDIFILEWriteText(out, time, 6, "PH_0") != 1) return false;
      const unsigned char on[3] = {static_cast<unsigned char>(0x90 | channel), o->getNoteNumber(), 100};
      return MIDIFILEWriteEvent(out, time, 3, on) == 1;
    }
    case ZetKernNoteEnd: {
      const unsigned char off[3] = {static_cast<unsigned char>(0x80 | channel), o->getNoteNumber(), 127};
      return MIDIFILEWriteEvent(out, time, 3, off) == 1;
    }
    case ZetKernTimeSignature: {
      MetaKey key;
      metaKeyOf(o, &key);
      return MIDIFILEWriteTimeSig(out, time, static_cast<unsigned char>(key.first),
                                  static_cast<unsigned char>(key.second), 24, 8) == 1;
    }
    case ZetKernKeySignature:
      return MIDIFILEWriteKeySig(out, time, static_cast<unsigned char>(o->getKeySignature()),
                                 static_cast<unsigned char>(o->getKeyMode())) == 1;
    case ZetKernTempo:
      return MIDIFILEWriteTempo(out, time, static_cast<double>(o->getTempo())) == 1;
    case ZetKernText:
    case ZetKernComment:
      return MIDIFILEWriteText(out, time, 1, o->getBuffer()) == 1;
    case ZetKernTrackLabel:
      return MIDIFILEWriteText(out, time, 3, o->getBuffer()) == 1;
    default:
      return true;
  }
}

struct Timed {
  const ZetKernObject* object;
  int time;  // the time it is written at
};

// Writes one kern track into the open MIDI track chunk: in time order (objects of one time keep
// their order, time signatures and tempos first), a meta event identical to one already written
// at that time left out.
bool writeTrack(_MIDIFILEOutStruct* out, const ZetKernObjectTrack* track, std::vector<Timed>* timed) {
  timed->clear();
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < track->getCount(); i++) {
      const ZetKernObject* o = track->getKernObjectAtIndex(i);
      if (soundsFromStart(o) == (pass == 0)) timed->push_back({o, pass == 0 ? 0 : o->getTimeQuanta()});
    }
  std::stable_sort(timed->begin(), timed->end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
  std::set<MetaKey> written;  // meta events written at lastTime
  int lastTime = 0;
  for (const Timed& t : *timed) {
    if (!writesAnything(t.object)) continue;
    if (t.time != lastTime) written.clear();
    lastTime = t.time;
    MetaKey key;
    if (metaKeyOf(t.object, &key) && !written.insert(key).second) continue;
    if (!writeObject(out, t.object, t.time)) return false;
  }
  return MIDIFILEEndWritingTrack(out, lastTime) == 1;
}

bool hasEvents(const ZetKernObjectTrack* track) {
  for (int i = 0; i < track->getCount(); i++)
    if (writesAnything(track->getKernObjectAtIndex(i))) return true;
  return false;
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

// Written directly (format 1, division 3072, so quanta are ticks): MIDI events of the event
// model hold four data bytes, and kern texts are whole comment records.
int ZetKernTrackList::writeToMidiFile(const char* path) const {
  FILE* file = path != nullptr ? fopen(path, "wb") : nullptr;
  if (file == nullptr) {
    dbPrintf(0, "ZetKernTrackList::writeToMidiFile: could not open file %s for writing\n", path != nullptr ? path : "(null)");
    return 0;
  }
  dbPrintf(2, "ZetKern: writeToMidiFile: number of midi Objects tracks: %d:\n", getNumberOfKernTracks());
  dbPrintf(2, "ZetKern: writeToMidiFile: number of midi Event tracks: %d:\n", getNumberOfKernTracks());
  bool ok = true;
  _MIDIFILEOutStruct* out = nullptr;
  try {
    std::vector<Timed> timed;
    out = MIDIFILEBeginWriting(file, 1, kDivision, nullptr);
    ok = out != nullptr;
    for (int t = 0; ok && t < getNumberOfKernTracks(); t++) {
      const ZetKernObjectTrack* track = getKernTrackAtIndex(t);
      if (t > 0 && !hasEvents(track)) continue;  // the first track is always written
      if (t > 0) ok = MIDIFILEBeginWritingTrack(out, nullptr) == 1;
      if (ok) ok = writeTrack(out, track, &timed);
    }
    if (ok && getNumberOfKernTracks() == 0) ok = MIDIFILEEndWritingTrack(out, 0) == 1;
  } catch (const std::bad_alloc&) {
    dbPrintf(0, "ZetKernTrackList::writeToMidiFile: out of memory\n");
    ok = false;
  }
  if (out != nullptr && MIDIFILEEndWriting(out) != 1) ok = false;
  if (fclose(file) != 0) ok = false;
  if (!ok) dbPrintf(0, "ZetKernTrackList::writeToMidiFile: writing %s failed\n", path);
  return ok ? 1 : 0;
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
