// Preprocessing types of the sequence model and the helpers that do not need a matrix.
//
// Types: 0 none; 1 ... 999 differences of that order; 1000 text normalisation; 1001 identity
// recoding; 1002 ... 1004 MIDI intervals and positions within the bar (with rest items);
// 1010 ... 1020 number codes (ocron codes, Gödel numbers and prime counting; coordinate dimension 1).
// The restore count of a type is the number of original items that the inversion of one item
// needs before it.
#pragma once

#include "zetmatrix/export.h"

inline constexpr int kZetPreprocessingTextNormalisation = 1000;
inline constexpr int kZetPreprocessingIdentity = 1001;
inline constexpr int kZetPreprocessingIntervalsNoteTime = 1002;
inline constexpr int kZetPreprocessingIntervalsNoteTimeDuration = 1003;
inline constexpr int kZetPreprocessingIntervalsQuadruple = 1004;
inline constexpr int kZetPreprocessingFirstNumberCode = 1010;
inline constexpr int kZetPreprocessingLastNumberCode = 1020;
inline constexpr int kZetWholeNoteQuanta = 12288;

// 0 for a negative type, the type itself for 0 ... 999, 1 for 1002 ... 1004, 0 otherwise.
ZET_EXPORT int sGetNumberOriginalItemsToRestoreFromPreprocessed(int preprocessingType);
