// A Standard MIDI file as tracks of events at ticks, read from and written to bytes as they stand:
// the times stay in the file's own ticks, so that a file read and written again plays the same
// notes at the same ticks whatever its tempo. (The library's reader turns ticks into time quanta
// through the tempo, so that a changed tempo written by its writer would move every note.)
#pragma once

#include <string>
#include <vector>

namespace zet_tool {

struct SmfEvent {
  long long tick = 0;              // absolute, from the start of its track
  std::vector<unsigned char> data;  // the whole message: status first (0xFF type length ... for meta)

  int status() const { return data.empty() ? 0 : data[0]; }
  bool isMeta(int type) const { return data.size() >= 2 && data[0] == 0xFF && data[1] == type; }
};

struct SmfFile {
  int format = 1;
  int division = 480;  // ticks per quarter note
  std::vector<std::vector<SmfEvent>> tracks;  // each in time order, without its end-of-track event
};

// false when the bytes are not a Standard MIDI file this reader follows (running status included).
bool parseSmf(const std::string& bytes, SmfFile* file);
// The file again, every message with its status byte, each track closed by an end-of-track event.
std::string serializeSmf(const SmfFile& file);

}  // namespace zet_tool
