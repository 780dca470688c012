// Where everything of a piano roll goes. The piece is cut into systems of whole bars stacked top
// to bottom, as a score is; every system shows the same pitch rows (the range the piece uses, with
// a margin) so that a height means the same pitch in each, and below them a lane with a row per
// percussion key the piece strikes. Coordinates inside a system are relative to its top.
#pragma once

#include <string>
#include <vector>

#include "piano_roll_piece.h"

namespace zet_tool {

inline constexpr double kPixelsPerQuarter = 24.0;
inline constexpr double kRowHeight = 7.0;       // one semitone
inline constexpr double kLaneRowHeight = 10.0;  // one percussion key: room for its name
// Rough width of one character of the sans-serif labels, per pixel of font size: enough that a
// label estimated by it never runs into its neighbour.
inline constexpr double kCharWidthPerFontPixel = 0.6;

struct RollLayout {
  long long bar = 0;        // quanta per bar
  int bars = 1;             // of the piece, at least 1
  int barsPerSystem = 1;
  int systems = 1;
  int low = 60, high = 71;  // the pitch rows, lowest and highest; at least an octave
  std::vector<int> drumKeys;  // the percussion keys struck, highest first: the lane's rows top down
  double left = 0;          // x of a system's first bar line
  double width = 0;         // of the picture, whole pixels

  // Inside a system, from its top.
  double staffTop = 0, staffBottom = 0;  // the pitch rows
  double laneTop = 0, laneBottom = 0;    // the percussion lane (empty when no drum is struck)
  double axis = 0;                       // the time axis under both
  double systemHeight = 0;               // to the next system's top

  long long systemQuanta() const { return bar * barsPerSystem; }
  double xOf(long long quantaIntoSystem) const;
  double yOfPitch(int pitch) const { return staffTop + (high - pitch) * kRowHeight; }
  double yOfDrum(int key) const;  // the top of its lane row
};

RollLayout layoutRoll(const RollPiece& piece);

// The name of a pitch: "C4" for 60.
std::string pitchName(int pitch);

}  // namespace zet_tool
