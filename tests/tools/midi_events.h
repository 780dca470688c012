// The events of a Standard MIDI file as a test reads them back, byte by byte: no reader of the
// library in between, so what the tool wrote is what the test sees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_test_util.h"

namespace tool_test {

struct Event {
  long long tick;
  std::vector<int> bytes;  // status first; meta: 0xFF, type, then the data (length left out)
  int kind() const { return bytes[0] & 0xF0; }
  int channel() const { return bytes[0] & 0x0F; }
  bool noteOn() const { return bytes[0] < 0xF0 && kind() == 0x90 && bytes[2] > 0; }
  bool noteOff() const { return bytes[0] < 0xF0 && (kind() == 0x80 || (kind() == 0x90 && bytes[2] == 0)); }
  bool programChange() const { return bytes[0] < 0xF0 && kind() == 0xC0; }
  bool meta(int type) const { return bytes[0] == 0xFF && bytes[1] == type; }
};

// The events of every track of a Standard MIDI file, track after track (running status followed).
inline std::vector<Event> readEvents(const std::string& path) {
  const std::string b = readFile(path);
  auto at = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(b.at(i))); };
  auto be32 = [&](size_t i) { return static_cast<size_t>((at(i) << 24) | (at(i + 1) << 16) | (at(i + 2) << 8) | at(i + 3)); };
  std::vector<Event> events;
  EXPECT_EQ(b.substr(0, 4), "MThd") << path;
  if (b.size() < 14 || b.substr(0, 4) != "MThd") return events;
  size_t pos = 8 + be32(4);
  while (pos + 8 <= b.size()) {
    const size_t end = pos + 8 + be32(pos + 4);
    size_t i = pos + 8;
    long long tick = 0;
    int running = 0;
    auto vlq = [&]() {
      long long v = 0;
      int c = 0;
      do {
        c = at(i++);
        v = (v << 7) | (c & 0x7F);
      } while (c & 0x80);
      return v;
    };
    while (i < end) {
      tick += vlq();
      Event e{tick, {}};
      int status = at(i);
      if (status == 0xFF) {
        const int type = at(i + 1);
        i += 2;
        const long long length = vlq();
        e.bytes = {0xFF, type};
        for (long long k = 0; k < length; ++k) e.bytes.push_back(at(i++));
      } else if (status == 0xF0 || status == 0xF7) {
        ++i;
        i += static_cast<size_t>(vlq());
        continue;
      } else {
        if (status < 0x80) status = running;
        else ++i;
        running = status;
        e.bytes = {status, at(i++)};
        if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) e.bytes.push_back(at(i++));
      }
      events.push_back(e);
    }
    pos = end;
  }
  return events;
}

}  // namespace tool_test
