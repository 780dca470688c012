// Texture and sound-family counting shared by the MIDI and the kern track analysis.
#pragma once

#include <cstdlib>

// Counts notes per channel and groups of notes starting together; see subType for the verdict.
// Notes must be added in start order. A note joins the group when it starts less than `tolerance`
// quanta after the group's start, or, with exactTimes, when it starts at the very same time.
class ZetTextureCounter {
 public:
  ZetTextureCounter(int tolerance, bool exactTimes) : _tolerance(tolerance), _exactTimes(exactTimes) {}

  void addNote(int start, int channel) {
    _notesPerChannel[channel & 15]++;
    // The first note opens the first group; it cannot join a group that does not exist yet.
    bool together = _notes > 0 && (_exactTimes ? start == _groupStart
                                               : std::llabs(static_cast<long long>(start) - _groupStart) < _tolerance);
    _notes++;
    if (together) {
      _run++;
    } else if (_run > 0) {
      if (_run > _largestRun) _largestRun = _run;
      _run = 0;
      _groupStart = start;
    } else {
      _groupStart = start;
      _singles++;
    }
  }

  // 0 undefined, 1 monophonic, 2 polyphonic, 3 percussion, 4 multi-channel. maxChord = largest
  // group + 1 (0 without chords); percussion = 1 when channel 9 has notes (either may be null).
  int subType(int* maxChord, int* percussion) const {
    int channels = 0;
    for (int n : _notesPerChannel) channels += n > 0 ? 1 : 0;
    const int drums = _notesPerChannel[9];
    int result;
    int chord = 0;
    if (_largestRun > 0) {
      chord = _largestRun + 1;
      if (channels == 1 && drums > 0) result = 3;
      else result = drums == 0 ? 2 : 0;
    } else {
      result = _singles > 0 ? 1 : 0;
    }
    if (channels > 1 && (_run > 0 || _singles > 0)) result = 4;
    if (maxChord != nullptr) *maxChord = chord;
    if (percussion != nullptr) *percussion = drums > 0 ? 1 : 0;
    return result;
  }

 private:
  int _tolerance;
  bool _exactTimes;
  long long _groupStart = 0;
  int _notes = 0;
  int _run = 0;
  int _largestRun = 0;
  int _singles = 0;
  int _notesPerChannel[16] = {0};
};

// The index with the largest count (lowest wins ties); count = indices with a non-zero count;
// percussion = 1 if index 9 is non-zero (outputs may be null).
inline int zetMostFrequentOf16(const int counts[16], int* count, int* percussion) {
  int best = 0, present = 0;
  for (int i = 0; i < 16; i++) {
    if (counts[i] > 0) present++;
    if (counts[i] > counts[best]) best = i;
  }
  if (count != nullptr) *count = present;
  if (percussion != nullptr) *percussion = counts[9] > 0 ? 1 : 0;
  return best;
}
