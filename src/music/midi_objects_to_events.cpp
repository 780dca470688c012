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
  addEvent(eventTrack, 0, 0xC9, 0, 0, 2);  // the drum channel always gets its kit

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
  eventTrack->sortByFunction(ZetCompareMidiEventsAscending);
  return notes;
}
