// An object track back to channel messages: each sound family plays on its own channel.
#include <cstdlib>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetMidiTrackList.h"
#include "zetmatrix/music/gm_sounds.h"

namespace {

bool addEvent(ZetMidiEventTrack* track, int time, unsigned char b1, unsigned char b2, unsigned char b3, int count) {
  ZetMidiEvent* e = createZetMidiEvent();
  if (e != nullptr) {
    if (count == 2) e->initWith(time, b1, b2);
    else e->initWith(time, b1, b2, b3);
  }
  if (e != nullptr && track->addMidiEvent(e)) return true;
  deleteZetMidiEvent(e);
  dbPrintf(0, "updateEventTrackFromObjectTrack: out of memory, event dropped\n");
  return false;
}

bool isReplacedMessage(const ZetMidiEvent* e) {
  const int status = e->getByte1();
  return e->getEventType() == -1 && ((status >= 0x80 && status <= 0x9F) || (status >= 0xC0 && status <= 0xCF));
}

// Drops the messages the objects replace, in one pass over the track.
void removeNotesAndProgramChanges(ZetMidiEventTrack* track) {
  const int n = track->getCount();
  auto** kept = static_cast<ZetMidiEvent**>(malloc(sizeof(ZetMidiEvent*) * (static_cast<size_t>(n) + 1)));
  if (kept == nullptr) {  // slower, but needs no memory
    for (int i = n - 1; i >= 0; i--)
      if (isReplacedMessage(track->getMidiEventAtIndex(i))) track->deleteMidiEventAtIndex(i);
    return;
  }
  for (int i = 0; i < n; i++) kept[i] = track->getMidiEventAtIndex(i);
  track->init();  // drops the pointers only; each event is re-added or freed below
  for (int i = 0; i < n; i++) {
    if (isReplacedMessage(kept[i]) || !track->addMidiEvent(kept[i])) deleteZetMidiEvent(kept[i]);
  }
  free(kept);
}

// Order of the events at one tick: meta events first (tempo, key and time signature apply from
// that tick on), then the channel settings (a program change must reach its channel before the
// notes it colours), then note-offs before note-ons (a note ended and restarted at the same tick
// must not cut the new one short). Ties fall back to the bytes, so that the order is total and
// does not depend on the unstable sort.
int rankAtTick(const ZetMidiEvent* e) {
  if (e->getEventType() != -1) return 0;
  const int kind = e->getByte1() & 0xF0;
  if (kind == 0x80) return 2;
  if (kind == 0x90) return e->getByte3() == 0 ? 2 : 3;  // velocity 0 ends a note
  return 1;
}

int compareEventsForWriting(const void* a, const void* b) {
  const ZetMidiEvent* x = *static_cast<ZetMidiEvent* const*>(a);
  const ZetMidiEvent* y = *static_cast<ZetMidiEvent* const*>(b);
  const int keys[2][6] = {
      {x->getTimeQuanta(), rankAtTick(x), x->getEventType(), x->getByte1(), x->getByte2(), x->getByte3()},
      {y->getTimeQuanta(), rankAtTick(y), y->getEventType(), y->getByte1(), y->getByte2(), y->getByte3()}};
  for (int k = 0; k < 6; k++)
    if (keys[0][k] != keys[1][k]) return keys[0][k] < keys[1][k] ? -1 : 1;
  return 0;
}

}  // namespace

int updateEventTrackFromObjectTrack(ZetMidiEventTrack* eventTrack, ZetMidiObjectTrack* objectTrack) {
  if (eventTrack == nullptr || objectTrack == nullptr) return 0;
  removeNotesAndProgramChanges(eventTrack);

  bool soundUsed[16] = {false};
  for (int i = 0; i < objectTrack->getCount(); i++) {
    ZetMidiObject* o = objectTrack->getMidiObjectAtIndex(i);
    if (o->getType() != 1 && o->getType() != 0) {
      dbPrintf(0, "updateEventTrackFromObjectTrack: objectType %d unexpected...\n", o->getType());
    } else if (o->getSoundID() >= 14) {
      dbPrintf(0, "updateEventTrackFromObjectTrack: soundID %d unexpected...\n", o->getSoundID());
    } else {
      o->setChannel(o->getSoundID());
      soundUsed[o->getSoundID()] = true;
    }
  }
  for (int s = 1; s < 16; s++) {
    const int program = getGMProgramChangeIDFromSoundID(s);
    if (soundUsed[s] && s != 9 && program >= 0)
      addEvent(eventTrack, 0, static_cast<unsigned char>(0xC0 | s), static_cast<unsigned char>(program), 0, 2);
  }
  // The drum channel gets its kit only when something plays on it: a program change there
  // would otherwise announce drums in a piece without any.
  if (soundUsed[9]) addEvent(eventTrack, 0, 0xC9, 0, 0, 2);

  int notes = 0;
  for (int i = 0; i < objectTrack->getCount(); i++) {
    const ZetMidiObject* o = objectTrack->getMidiObjectAtIndex(i);
    if ((o->getType() != 1 && o->getType() != 0) || o->getSoundID() >= 14) continue;
    const unsigned char channel = o->getChannel() & 15;
    addEvent(eventTrack, o->getStartQuanta(), static_cast<unsigned char>(0x90 | channel), o->getNoteNumber(),
             o->getVelocity(), 3);
    addEvent(eventTrack, o->getEndQuanta(), static_cast<unsigned char>(0x80 | channel), o->getNoteNumber(),
             o->getReleaseVelocity(), 3);
    notes++;
  }
  eventTrack->sortByFunction(compareEventsForWriting);
  return notes;
}
