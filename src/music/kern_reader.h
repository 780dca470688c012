// Internal pieces of the kern reader: the line reader and the two passes.
#pragma once

#include <cstdio>

#include "zetmatrix/music/ZetKern.h"

// Limits of the reader. A record longer than kKernMaxRecordLength, more spines than kKernMaxSpines
// or a token longer than kKernMaxTokenLength stop the pass that meets them with a message.
inline constexpr int kKernMaxRecordLength = 65536;  // bytes of one record without its line end
inline constexpr int kKernMaxSpines = 60;
inline constexpr int kKernMaxTokenLength = 120;

enum class KernLine { kOk, kTooLong, kEnd };

// Reads one record without its line end ("\n" or "\r\n") into buffer (size bytes, terminated).
// A record that does not fit is consumed to its end and reported as kTooLong.
KernLine zetReadKernLine(FILE* file, char* buffer, int size);

// The syntax pass: prints the numbered messages and returns the number of counted errors
// (empty records, leading, trailing and consecutive tabs, unterminated spines, overlong records).
int zetCheckHumdrumSyntax(FILE* file);

// The conversion pass into `track`. Returns 1 when the file was converted to its end, -1 when it
// stopped early (timing error, limit, memory); the objects made so far stay in the track.
int zetConvertKernRecords(FILE* file, ZetKernObjectTrack* track);
