// What a piano roll shows of a MIDI file, read once: its notes, meter, tempo map and the programs
// set on each channel. Times are quanta, 3072 per quarter note.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zet_tool {

inline constexpr int kPercussionChannel = 9;  // channel 10 as musicians count

struct RollNote {
  long long start, end;  // end > start
  int pitch;             // 0 ... 127
  int channel;           // 0 ... 15
};

struct TempoChange {
  long long at;  // quanta
  double bpm;    // quarter notes per minute, > 0
};

struct RollPiece {
  std::vector<RollNote> notes;  // by start, then pitch
  int numerator = 4, denominator = 4;
  std::vector<TempoChange> tempi;  // by time, the first at 0
  // The programs set on each channel, in time order, each change that alters it once.
  std::array<std::vector<int>, 16> programs;
  long long end = 0;  // the latest note end

  long long barQuanta() const;
  // How long the piece has run at `quanta`, by its tempo map.
  double secondsAt(long long quanta) const;
};

// ToolError naming midiPath when the file cannot be read.
RollPiece readRollPiece(const std::string& midiPath);

}  // namespace zet_tool
