// General MIDI program tables: sound family (ZetMatrixSoundID), tonality and decay per program.
//
// Sound families: 0 none, 1 pianos, 2 chromatic percussion, 3 organs, 4 guitars, 5 basses,
// 6 strings, 7 ensembles, 8 brass, 9 percussion (MIDI channel 9; no program maps to it), 10 reeds,
// 11 pipes, 12 synth leads, 13 synth pads, 14 percussive, 15 effects.
// Tonality is 1 for pitched sounds and falls towards 0 for noise-like ones.
#pragma once

#include "zetmatrix/export.h"

enum ZetMatrixSoundID : int {
  ZetSoundNone = 0,
  ZetSoundPiano = 1,
  ZetSoundChromaticPercussion = 2,
  ZetSoundOrgan = 3,
  ZetSoundGuitar = 4,
  ZetSoundBass = 5,
  ZetSoundStrings = 6,
  ZetSoundEnsemble = 7,
  ZetSoundBrass = 8,
  ZetSoundPercussion = 9,
  ZetSoundReed = 10,
  ZetSoundPipe = 11,
  ZetSoundSynthLead = 12,
  ZetSoundSynthPad = 13,
  ZetSoundPercussive = 14,
  ZetSoundEffects = 15,
};

// Sound family of a program (0-255; 128-255 give 0); tonality through the out argument (may be null).
ZET_EXPORT int getSoundIDFromGMProgramChange(int program, double* tonality);
// Decay factor of a program; tonality through the out argument (may be null).
ZET_EXPORT double getDecayFactorAndTonalityFromGMProgramChange(int program, double* tonality);
// The representative program of a sound family; -1 for none or outside 0-15.
ZET_EXPORT int getGMProgramChangeIDFromSoundID(int soundID);
