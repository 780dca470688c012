#include "piano_roll_layout.h"

#include <algorithm>
#include <cmath>

#include <zetmatrix/zetmatrix.h>

#include "piano_roll_instruments.h"

namespace zet_tool {
namespace {

constexpr int kMostBarsPerSystem = 32;
constexpr double kMaxMusicWidth = 1536;  // of a system's bars (16 bars of 4/4); with the labels about 1600 px
constexpr int kPitchMargin = 2;           // semitones shown above the highest and below the lowest note
constexpr double kLabelFont = 9;
constexpr double kBarNumberBand = 14;  // above the staff
constexpr double kLaneGap = 4;         // between the staff and the percussion lane
constexpr double kAxisBand = 18;       // beat ticks and times under the axis
constexpr double kSystemGap = 12;
constexpr double kRightMargin = 14;

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

std::string pitchName(int pitch) { return kNoteNames[pitch % 12] + std::to_string(pitch / 12 - 1); }

double RollLayout::xOf(long long quantaIntoSystem) const {
  return left + static_cast<double>(quantaIntoSystem) * kPixelsPerQuarter / kZetQuantaPerQuarter;
}

double RollLayout::yOfDrum(int key) const {
  const auto row = std::find(drumKeys.begin(), drumKeys.end(), key) - drumKeys.begin();
  return laneTop + static_cast<double>(row) * kLaneRowHeight;
}

RollLayout layoutRoll(const RollPiece& piece) {
  RollLayout l;
  l.bar = std::max(1LL, piece.barQuanta());
  l.bars = static_cast<int>(std::max(1LL, (piece.end + l.bar - 1) / l.bar));
  // The most bars that fit, a power of two so that a system holds whole phrases: 16 of 4/4 or
  // 6/8, 32 of 3/8, 8 of 12/8.
  const double barWidth = static_cast<double>(l.bar) * kPixelsPerQuarter / kZetQuantaPerQuarter;
  while (l.barsPerSystem < kMostBarsPerSystem && 2 * l.barsPerSystem * barWidth <= kMaxMusicWidth) l.barsPerSystem *= 2;
  l.barsPerSystem = std::min(l.barsPerSystem, l.bars);
  l.systems = (l.bars + l.barsPerSystem - 1) / l.barsPerSystem;

  int lowest = 128, highest = -1;
  for (const RollNote& n : piece.notes) {
    if (n.channel == kPercussionChannel) {
      if (std::find(l.drumKeys.begin(), l.drumKeys.end(), n.pitch) == l.drumKeys.end()) l.drumKeys.push_back(n.pitch);
    } else {
      lowest = std::min(lowest, n.pitch);
      highest = std::max(highest, n.pitch);
    }
  }
  std::sort(l.drumKeys.rbegin(), l.drumKeys.rend());
  if (highest >= 0) {
    l.low = std::max(0, lowest - kPitchMargin);
    l.high = std::min(127, highest + kPitchMargin);
  }
  // At least an octave, so that a C and its label are always in sight.
  while (l.high - l.low < 11) {
    if (l.low > 0) --l.low;
    if (l.high - l.low < 11 && l.high < 127) ++l.high;
  }

  size_t labelChars = 3;  // "C-1"
  for (int key : l.drumKeys) labelChars = std::max(labelChars, percussionKeyName(key).size());
  l.left = std::ceil(10 + static_cast<double>(labelChars) * kLabelFont * kCharWidthPerFontPixel);
  l.width = std::ceil(l.xOf(l.systemQuanta()) + kRightMargin);

  l.staffTop = kBarNumberBand;
  l.staffBottom = l.staffTop + (l.high - l.low + 1) * kRowHeight;
  l.laneTop = l.laneBottom = l.staffBottom;
  if (!l.drumKeys.empty()) {
    l.laneTop = l.staffBottom + kLaneGap;
    l.laneBottom = l.laneTop + static_cast<double>(l.drumKeys.size()) * kLaneRowHeight;
  }
  l.axis = l.laneBottom;
  l.systemHeight = l.axis + kAxisBand + kSystemGap;
  return l;
}

}  // namespace zet_tool
