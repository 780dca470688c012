// Small Standard MIDI files built in a test: format 1, 480 ticks per quarter note.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace tool_test {

constexpr int kTicksPerQuarter = 480;

class MidiTrack {
 public:
  // Any event after `delta` ticks: the status and data bytes as given.
  MidiTrack& event(int delta, std::initializer_list<int> bytes) {
    vlq(delta);
    for (int b : bytes) _bytes += static_cast<char>(b);
    return *this;
  }
  // Numerator and denominator (a power of two).
  MidiTrack& timeSignature(int delta, int numerator, int denominator) {
    int exponent = 0;
    while ((1 << exponent) < denominator) ++exponent;
    return event(delta, {0xFF, 0x58, 4, numerator, exponent, 24, 8});
  }
  // Notes one after another on channel 0, each `ticks` long, the first after `delta`.
  MidiTrack& melody(int delta, const std::vector<int>& keys, int ticks = kTicksPerQuarter, int channel = 0) {
    for (int key : keys) {
      event(delta, {0x90 | channel, key, 80});
      event(ticks, {0x80 | channel, key, 0});
      delta = 0;
    }
    return *this;
  }
  std::string chunk() const {
    const std::string body = _bytes + std::string("\x00\xFF\x2F\x00", 4);
    return "MTrk" + bigEndian32(body.size()) + body;
  }

  static std::string bigEndian32(size_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
  }

 private:
  void vlq(int v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while ((v >>= 7) > 0) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    _bytes += out;
  }
  std::string _bytes;
};

// A format 1 file of these tracks (the first one usually holds the meta events).
inline std::string midiFile(const std::vector<MidiTrack>& tracks) {
  std::string file = "MThd" + MidiTrack::bigEndian32(6) + std::string("\x00\x01", 2);
  file += static_cast<char>(tracks.size() >> 8);
  file += static_cast<char>(tracks.size() & 0xFF);
  file += static_cast<char>(kTicksPerQuarter >> 8);
  file += static_cast<char>(kTicksPerQuarter & 0xFF);
  for (const MidiTrack& t : tracks) file += t.chunk();
  return file;
}

// `count` keys walking up and down a C major scale from `first`.
inline std::vector<int> scaleWalk(int count, int first = 60) {
  static const int steps[] = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) keys.push_back(first + steps[(i * 3) % 14]);
  return keys;
}

}  // namespace tool_test
