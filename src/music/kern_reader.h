// Internal pieces of the kern reader: the line reader and the two passes.
#pragma once

#include <cstdio>

#include "zetmatrix/music/ZetKern.h"

// Limits of the reader. A record longer than kKernMaxRecordLength or more spines than
// kKernMaxSpines stop the pass that meets them with a message. A token may take the whole record.
// The spine limit is the most tokens a record can hold (one character and a tab each): a score
// with more spines could not write a record for them. Work per record is proportional to its
// length, not to the number of spines (see the conversion pass).
inline constexpr int kKernMaxRecordLength = 65536;  // bytes of one record without its line end
inline constexpr int kKernMaxSpines = (kKernMaxRecordLength + 1) / 2;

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
