/*
 * Turns General MIDI program numbers and percussion keys into names, and builds a channel's legend
 * text from those names. Each lookup checks its range before indexing its table, and returns
 * "program N" or "key N" for a number outside it.
 */
#include "piano_roll_instruments.h"

namespace zet_tool {
namespace {

// Indexed directly by program number, so the order must follow General MIDI numbering: a shifted
// entry would rename every program after it.
constexpr const char* kPrograms[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// Keys 35 ... 81 of the percussion channel.
constexpr int kFirstPercussionKey = 35;
// Entry i names key kFirstPercussionKey + i; for example, "Acoustic Snare" at index 3 is key 38.
constexpr const char* kPercussion[] = {
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
    "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat",
    "Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal",
    "Ride Bell", "Tambourine", "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2", "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
    "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas",
    "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block",
    "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle",
};
// The count comes from the table itself (47 entries), so the range check follows any edit to the
// list; here the keys run from 35 to 81.
constexpr int kPercussionKeys = static_cast<int>(sizeof kPercussion / sizeof kPercussion[0]);

}  // namespace

std::string generalMidiProgramName(int program) {
  // Out-of-range numbers, negatives included, fall back to text: 130 gives "program 130".
  if (program < 0 || program >= 128) return "program " + std::to_string(program);
  return kPrograms[program];
}

std::string percussionKeyName(int key) {
  // The upper bound is exclusive: 35 + 47 = 82, so key 82 gives "key 82" and key 49 gives "Crash
  // Cymbal 1".
  if (key < kFirstPercussionKey || key >= kFirstPercussionKey + kPercussionKeys) return "key " + std::to_string(key);
  return kPercussion[key - kFirstPercussionKey];
}

std::string channelInstrument(int channel, const std::vector<int>& programs) {
  // Channel index 9 is checked before the program list, so any program changes on the percussion
  // channel are ignored.
  if (channel == 9) return "percussion";
  if (programs.empty()) return "no program";
  std::string names;
  // Programs are joined in the given order, and repeats are kept: {0, 40} gives "Acoustic Grand
  // Piano / Violin".
  for (int program : programs) names += (names.empty() ? "" : " / ") + generalMidiProgramName(program);
  return names;
}

}  // namespace zet_tool
