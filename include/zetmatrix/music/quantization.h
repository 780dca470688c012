// Quantization of note times in quanta (12288 per whole note) to a grid of 1/q whole notes.
//
// These are the working parts of the medium matrix's quantizeNoteOnQuantaTime and
// quantizeDurationQuantaTime, which pass their current submatrix's midiNoteOnQuantization and
// midiDurationQuantization.
#pragma once

#include "zetmatrix/export.h"

// The note start rounded to the nearest multiple of 12288 / noteOnQuantization quanta.
// A quantization outside 1 .. 12288 has no grid: the time is returned unchanged with a message.
ZET_EXPORT int zetQuantizeNoteOnQuantaTime(int quanta, int noteOnQuantization);
// The duration rounded to the nearest multiple of 12288 / durationQuantization quanta, at least
// one grid step. A quantization outside 1 .. 12288 returns the duration unchanged with a message.
ZET_EXPORT int zetQuantizeDurationQuantaTime(int quanta, int durationQuantization);
