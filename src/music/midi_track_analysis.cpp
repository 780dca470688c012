// Analysis of object tracks: time signature, sound family and texture.
#include <cstdlib>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetMidiTracks.h"
#include "zetmatrix/music/gm_sounds.h"
#include "music/texture.h"

// Outputs 0 and 0 and returns 0 when no type-8 object with at least two data bytes exists.
// Otherwise the outputs hold the first such object's two bytes, and the return value is 1 or more.
int ZetMidiObjectTrack::getMidiTimeSignatureFromMidiObjectTrack(int* numerator, int* denominator) const {
  int found = 0, nom = 0, denom = 0;
  for (int i = 0; i < getCount(); i++) {
    const ZetMidiObject* o = getMidiObjectAtIndex(i);
    if (o->getType() != 8 || o->getDataCount() < 2) continue;
    int n = o->getData()[0], d = o->getData()[1];
    if (found == 0) {
      nom = n;
      denom = d;
      found = 1;
    } else if (n != nom && d != denom) {
      found++;
    }
  }
  if (numerator != nullptr) *numerator = nom;
  if (denominator != nullptr) *denominator = denom;
  return found;
}

// Counts notes (types 0 and 1) per sound ID, logging an ID above 15 and counting it as 0. Returns
// the most frequent ID, the lowest one on ties.
int ZetMidiObjectTrack::getMidiSoundIDFromMidiObjectTrack(int* count, int* percussion) const {
  int notesPerSound[16] = {0};
  for (int i = 0; i < getCount(); i++) {
    const ZetMidiObject* o = getMidiObjectAtIndex(i);
    if (o->getType() != 1 && o->getType() != 0) continue;
    int sound = o->getSoundID();
    if (sound > 15) {
      dbPrintf(0, "getMidiSoundID: soundID %d undexpected!\n", sound);
      sound = 0;
    }
    notesPerSound[sound]++;
  }
  return zetMostFrequentOf16(notesPerSound, count, percussion);
}

// With exactTimes false, a note joins a chord group when it starts less than `tolerance` quanta
// after the group's start.
int ZetMidiObjectTrack::getMidiSubTypeFromMidiObjectTrack(int* maxChord, int tolerance, int* percussion) const {
  ZetTextureCounter texture(tolerance, false);
  for (int i = 0; i < getCount(); i++) {
    const ZetMidiObject* o = getMidiObjectAtIndex(i);
    if (o->getType() != 1 && o->getType() != 0) continue;
    // The counter masks channels with & 15, so a channel above 15 would be counted on a wrong
    // channel instead of being skipped.
    if (o->getChannel() > 15) {
      dbPrintf(0, "getMidiSubType: channel %d unexpected\n", o->getChannel());
      continue;
    }
    texture.addNote(o->getStartQuanta(), o->getChannel());
  }
  return texture.subType(maxChord, percussion);
}

// Only the outputs keep the time signature; its count and the largest chord size are discarded.
int ZetMidiObjectTrack::getMidiTimeSignatureAndSubTypeFromMidiObjectTrack(int* numerator, int* denominator,
                                                                          int tolerance, int* percussion) const {
  getMidiTimeSignatureFromMidiObjectTrack(numerator, denominator);
  int maxChord = 0;
  return getMidiSubTypeFromMidiObjectTrack(&maxChord, tolerance, percussion);
}
