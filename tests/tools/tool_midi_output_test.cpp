// What a generated MIDI file holds beyond its notes: the order of the events of one tick, the
// channels (drums only on channel 9, one channel per voice for chords), and the tempo, key and
// program of the training data or of the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "midi_events.h"
#include "midi_fixture.h"
#include "tool_test_util.h"

using namespace tool_test;

namespace {

// Tempo in microseconds per quarter note, then key signature (sharps, minor): 0 / {0, 0} when absent.
long long tempoOf(const std::vector<Event>& events) {
  for (const Event& e : events)
    if (e.meta(0x51)) return (static_cast<long long>(e.bytes[2]) << 16) | (e.bytes[3] << 8) | e.bytes[4];
  return 0;
}
std::pair<int, int> keyOf(const std::vector<Event>& events) {
  for (const Event& e : events)
    if (e.meta(0x59)) return {static_cast<signed char>(e.bytes[2]), e.bytes[3]};
  return {0, 0};
}

// Every channel that plays a note got its program change earlier in the file, and the programs
// of the pitched channels; a note-off comes before any note-on of its tick.
std::map<int, int> checkOrderAndPrograms(const std::vector<Event>& events) {
  std::map<int, int> programs;
  std::set<int> playing;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    if (e.programChange() && !playing.count(e.channel())) programs[e.channel()] = e.bytes[1];
    if (e.noteOn()) {
      playing.insert(e.channel());
      if (e.channel() != 9) {
        EXPECT_TRUE(programs.count(e.channel())) << "a note before the program of channel " << e.channel();
      }
    }
    if (e.noteOff() && i > 0 && events[i - 1].tick == e.tick) {
      EXPECT_FALSE(events[i - 1].noteOn()) << "a note-off after a note-on at tick " << e.tick;
    }
  }
  return programs;
}

// Learns the file into a new model and generates 300 items from it; without the sidecar the file
// is as the library wrote it (no tempo, key or program of the training data to set).
std::string learnAndGenerate(const TempDir& dir, const std::string& name, const std::string& midi,
                             bool withSidecar = true) {
  const std::string file = dir.file(name + ".mid"), model = dir.file(name + ".zmx"), out = dir.file(name + "-out.mid");
  writeFile(file, midi);
  const ToolRun learn = zetmatrix(dir.path(), {"learn", file, "-o", model, "-q"});
  EXPECT_EQ(learn.exitCode, 0) << learn.err;
  if (!withSidecar) std::filesystem::remove(model + ".music.json");
  const std::vector<std::string> args = {"generate", model, "-n", "300", "-o", out};
  const ToolRun generate = zetmatrix(dir.path(), args);
  EXPECT_EQ(generate.exitCode, 0) << generate.err;
  return out;
}

MidiTrack meta(int microsPerQuarter, int sharps, bool minor) {
  MidiTrack t;
  t.timeSignature(0, 4, 4)
      .event(0, {0xFF, 0x51, 3, microsPerQuarter >> 16, (microsPerQuarter >> 8) & 0xFF, microsPerQuarter & 0xFF})
      .event(0, {0xFF, 0x59, 2, sharps & 0xFF, minor ? 1 : 0});
  return t;
}

// Four voices on channel 0, a chord every quarter: soprano, alto, tenor and bass a few steps apart.
MidiTrack fourVoices(int chords, int program) {
  MidiTrack t;
  t.event(0, {0xC0, program});
  static const int bass[] = {48, 43, 45, 41, 43, 48, 40, 43};
  for (int c = 0; c < chords; ++c) {
    const int root = bass[c % 8];
    const int voices[4] = {root, root + 7, root + 16, root + 24 + (c % 3) * 2};
    for (int v : voices) t.event(0, {0x90, v, 80});
    t.event(kTicksPerQuarter, {0x80, voices[0], 0});
    for (int v = 1; v < 4; ++v) t.event(0, {0x80, voices[v], 0});
  }
  return t;
}

}  // namespace

TEST(ToolMidiOutput, ProgramsComeBeforeTheNotesAndPitchedNotesNeverPlayOnTheDrumChannel) {
  TempDir dir;
  // A short melody: generating 300 items runs through its end again and again, each end moving
  // the library's writer on by a channel.
  // As the library writes it, and with the learned program (40) set by the tool.
  const std::string tune = midiFile({meta(500000, 0, false), MidiTrack().event(0, {0xC0, 40}).melody(0, scaleWalk(9))});
  for (const bool sidecar : {false, true}) {
    SCOPED_TRACE(sidecar ? "with the learned program" : "as the library writes it");
    const std::vector<Event> events = readEvents(learnAndGenerate(dir, sidecar ? "learned" : "library", tune, sidecar));
    ASSERT_GT(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.noteOn(); }), 100);
    const std::map<int, int> programs = checkOrderAndPrograms(events);
    EXPECT_EQ(programs.count(9), 0u) << "a drum kit announced in a piece without drums";
    for (const Event& e : events) EXPECT_FALSE(e.noteOn() && e.channel() == 9) << "a pitched note on the drum channel";
    ASSERT_EQ(programs.size(), 1u);
    if (sidecar) {
      EXPECT_EQ(programs.begin()->second, 40) << "the learned program";
    }
  }

  // Drums stay on the drum channel, the learned opening (a drum key) among them.
  std::vector<int> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(i % 2 == 1 ? 42 : (i % 4 == 0 ? 36 : 38));
  const std::vector<Event> drums = readEvents(
      learnAndGenerate(dir, "drums", midiFile({meta(500000, 0, false), MidiTrack().melody(0, keys, 240, 9)})));
  int drumNotes = 0;
  for (const Event& e : drums) {
    if (!e.noteOn() || (e.bytes[1] != 36 && e.bytes[1] != 38 && e.bytes[1] != 42)) continue;
    EXPECT_EQ(e.channel(), 9);
    ++drumNotes;
  }
  EXPECT_GT(drumNotes, 100);
}

TEST(ToolMidiOutput, APieceOfFourVoicesPlaysEachVoiceOnItsOwnChannelHighestFirst) {
  TempDir dir;
  const std::vector<Event> events =
      readEvents(learnAndGenerate(dir, "chorale", midiFile({meta(500000, 0, false), fourVoices(64, 19)})));
  const std::map<int, int> programs = checkOrderAndPrograms(events);
  EXPECT_EQ(programs, (std::map<int, int>{{0, 19}, {1, 19}, {2, 19}, {3, 19}}));

  std::map<long long, std::vector<std::pair<int, int>>> onsAt;  // tick -> (pitch, channel)
  std::map<std::pair<int, int>, int> sounding;                 // (channel, key) -> notes
  for (const Event& e : events) {
    if (e.noteOn()) {
      onsAt[e.tick].push_back({e.bytes[1], e.channel()});
      ++sounding[{e.channel(), e.bytes[1]}];
    } else if (e.noteOff()) {
      int& notes = sounding[{e.channel(), e.bytes[1]}];
      EXPECT_GT(notes, 0) << "a note-off on another channel than its note";
      --notes;
    }
  }
  std::set<int> channels;
  int chords = 0;
  for (auto& [tick, ons] : onsAt) {
    std::sort(ons.begin(), ons.end(), [](auto a, auto b) { return a.first > b.first; });
    for (size_t v = 0; v < ons.size(); ++v) {
      EXPECT_EQ(ons[v].second, static_cast<int>(v)) << "voice " << v << " at tick " << tick;
      channels.insert(ons[v].second);
    }
    chords += ons.size() == 4;
  }
  EXPECT_GT(chords, 20);
  EXPECT_EQ(channels, (std::set<int>{0, 1, 2, 3}));
}

TEST(ToolMidiOutput, TempoAndKeyComeFromTheTrainingDataUnlessTheOptionsSetThem) {
  TempDir dir;
  // 100 bpm in B minor (two sharps).
  const std::string tune = midiFile({meta(600000, 2, true), MidiTrack().event(0, {0xC0, 71}).melody(0, scaleWalk(40))});
  struct Case {
    std::string name;
    std::vector<std::string> options;
    bool dropSidecar;
    long long tempo;
    std::pair<int, int> key;
  };
  const std::vector<Case> cases = {
      {"the training data's", {}, false, 600000, {2, 1}},
      {"both set", {"--tempo", "72", "--key", "Eb"}, false, 833333, {-3, 0}},
      {"the key set, the tempo learned", {"--key", "f#"}, false, 600000, {3, 1}},
      {"without a sidecar", {}, true, 500000, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "case" + std::to_string(&c - cases.data());
    const std::string file = dir.file(name + ".mid"), model = dir.file(name + ".zmx"), out = dir.file(name + "-out.mid");
    writeFile(file, tune);
    ASSERT_EQ(zetmatrix(dir.path(), {"learn", file, "-o", model, "-q"}).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(model + ".music.json"));
    if (c.dropSidecar) std::filesystem::remove(model + ".music.json");
    std::vector<std::string> args = {"generate", model, "-n", "60", "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = zetmatrix(dir.path(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Event> events = readEvents(out);
    EXPECT_EQ(tempoOf(events), c.tempo);
    EXPECT_EQ(keyOf(events), c.key);
    const std::map<int, int> programs = checkOrderAndPrograms(events);
    ASSERT_EQ(programs.size(), 1u);
    if (!c.dropSidecar) {
      EXPECT_EQ(programs.begin()->second, 71) << "the learned program";
    }
  }
  // A kern file states them in its interpretations: 88 bpm, one sharp, E minor.
  std::string kern = "**kern\n*MM88\n*k[f#]\n*e:\n*M4/4\n";
  for (int bar = 0; bar < 12; ++bar) kern += bar % 2 == 0 ? "4e\n4f#\n4g\n4a\n=\n" : "4b\n4a\n4g\n4f#\n=\n";
  kern += "*-\n";
  writeFile(dir.file("e.krn"), kern);
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file("e.krn"), "-o", dir.file("kern.zmx"), "-q"}).exitCode, 0);
  ASSERT_EQ(zetmatrix(dir.path(), {"generate", dir.file("kern.zmx"), "-n", "30", "-o", dir.file("kern.mid")}).exitCode, 0);
  EXPECT_EQ(tempoOf(readEvents(dir.file("kern.mid"))), 681818);
  EXPECT_EQ(keyOf(readEvents(dir.file("kern.mid"))), std::make_pair(1, 1));

  const std::string model = dir.file("case0.zmx");
  for (const char* bad : {"H", "E#", "c-"})
    EXPECT_EQ(zetmatrix(dir.path(), {"generate", model, "-n", "9", "-o", dir.file("bad.mid"), "--key", bad}).exitCode, 2)
        << bad;
  // Below about 3.6 bpm a beat takes more microseconds than the tempo's three bytes hold.
  for (const char* bad : {"0.5", "-60", "5000"})
    EXPECT_EQ(zetmatrix(dir.path(), {"generate", model, "-n", "9", "-o", dir.file("bad.mid"), "--tempo", bad}).exitCode, 2)
        << bad;
  EXPECT_FALSE(std::filesystem::exists(dir.file("bad.mid")));
}

TEST(ToolMidiOutput, LearningMoreKeepsTheSidecarEntriesOfTheOtherSubmatrices) {
  TempDir dir;
  const std::string model = dir.file("m.zmx"), four = dir.file("four.mid"), three = dir.file("three.mid");
  writeFile(four, midiFile({meta(600000, 2, true), MidiTrack().melody(0, scaleWalk(40))}));
  MidiTrack threeFour;
  threeFour.timeSignature(0, 3, 4).event(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});  // 120 bpm
  threeFour.event(0, {0xFF, 0x59, 2, 0xFF, 0});                                  // F major
  writeFile(three, midiFile({threeFour, MidiTrack().melody(0, scaleWalk(40))}));
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", four, "-o", model, "-q"}).exitCode, 0);
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", three, "-o", model, "-q"}).exitCode, 0);
  for (const auto& [meter, key] : std::vector<std::pair<std::string, std::pair<int, int>>>{{"4/4", {2, 1}}, {"3/4", {-1, 0}}}) {
    const std::string out = dir.file("out.mid");
    ASSERT_EQ(zetmatrix(dir.path(), {"generate", model, "--meter", meter, "-n", "40", "-o", out}).exitCode, 0);
    EXPECT_EQ(keyOf(readEvents(out)), key) << meter;
  }
}
