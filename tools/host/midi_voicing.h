// Finishing a generated MIDI file after the library wrote it: its tempo and key signature, the
// program of its pitched channels, and for a piece of chords one channel per voice.
//
// The library writes every note of a sound family on one channel; a four-voice piece then plays
// as one instrument's chords. Spread into voices, the notes starting together go to channels by
// pitch, the highest to the first channel (soprano to bass), so that each voice can be heard, muted
// or printed as a part. Channel 9 is the drum channel: its notes stay where they are, and no
// voice is put there.
#pragma once

#include <string>

namespace zet_tool {

// What to set in a generated file; every field left at its default keeps the file as written.
struct MidiStyle {
  double tempo = 0;      // beats (quarter notes) per minute; 0 keeps the file's
  bool setKey = false;   // replace the key signature by sharps/minor
  int sharps = 0;        // -7 .. 7: flats below 0
  bool minor = false;
  int program = -1;      // General MIDI program 0 .. 127 of the pitched notes when the library wrote
                         // them on one channel (one sound family); -1 keeps the file's
  bool voices = false;   // one channel per voice (only when the pitched notes share one channel)
};

// Voices there are room for: every channel but the drum channel.
constexpr int kVoices = 15;
// The channel of voice `index` (0 the highest), skipping the drum channel; -1 outside 0 .. kVoices-1.
int voiceChannel(int index);

// Rewrites the MIDI file at path as `style` says, whole or not at all. Returns the number of
// channels its pitched notes play on afterwards. FileError when the file cannot be read or written.
int restyleMidiFile(const std::string& path, const MidiStyle& style);

// The style as a request sets it over the learned one: a tempo above 0 (beats per minute, 4 ...
// 1000: what a MIDI file's tempo holds, about 3.6 up) and a key name (parseKeyName) replace
// the learned ones; 0 and "" keep them. UsageError naming the option (prefix + "tempo", "key":
// "--tempo" for the tool) when a value is not a tempo or a key.
MidiStyle styleWithRequest(MidiStyle learned, double tempo, const std::string& key, const std::string& prefix = "--");

// A key name as a key signature: a letter with an optional '#' or 'b', upper case for major and
// lower case for minor ("G": one sharp, major; "e": one sharp, minor; "Bb": two flats). false for
// anything else or a key of more than seven sharps or flats.
bool parseKeyName(const std::string& name, int* sharps, bool* minor);

}  // namespace zet_tool
