// The meters of a piece along its time line, and the cutting of a track into stretches of one meter.
//
// A file states its meter by time-signature events; a file without any is in 4/4, the Standard
// MIDI File's default (kern ingestion assumes the same). A stretch runs from one change of meter to
// the next; a signature that repeats the meter in force changes nothing.
#pragma once

#include <climits>
#include <vector>

namespace zet_tool {

constexpr int kQuantaPerWholeNote = 12288;

struct TimeSignatureEvent {
  int time;  // quanta
  int numerator;
  int denominator;
};

struct MeterStretch {
  int begin;  // quanta, inclusive
  int end;    // quanta, exclusive; INT_MAX for the last stretch
  int numerator;
  int denominator;
  // One bar of this meter in quanta; 0 when the denominator is not a power of two from 1 to 64.
  long long barQuanta() const;
};

struct MeterMap {
  std::vector<MeterStretch> stretches;  // in time order, covering 0 ... INT_MAX without gaps
  bool assumedFourFour = false;         // the file states no meter at all
  int changes() const { return static_cast<int>(stretches.size()) - 1; }
};

// The map of a file's signatures (any order; at one time the last one listed holds). Music before
// the first signature is in 4/4 when it starts after time 0.
MeterMap meterMapOf(std::vector<TimeSignatureEvent> events);

// Index of the stretch holding time t.
int stretchAt(const MeterMap& map, int t);

}  // namespace zet_tool
