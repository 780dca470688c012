// What a generated piece is made of: the submatrix a meter chooses (the voices together before a
// voice alone), the instruments a kern file names for its spines, and the note it opens with.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "midi_events.h"
#include "midi_fixture.h"
#include "tool_test_util.h"

using namespace tool_test;

namespace {

// A kern pitch: c = 60 (middle C), cc = 72, C = 48, CC = 36; sharps for the black keys.
std::string kernPitch(int key) {
  static const char* const kNames[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};
  const int octave = key / 12 - 5;  // 0 for 60 ... 71
  std::string letter(1, kNames[key % 12][0]);
  const std::string accidental = kNames[key % 12] + 1;
  std::string name;
  if (octave >= 0) {
    for (int i = 0; i <= octave; ++i) name += letter;
  } else {
    letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
    for (int i = 0; i < -octave; ++i) name += letter;
  }
  return name + accidental;
}

// Four voices (bass, tenor, alto, soprano spines, in that order as chorales are encoded) in 4/4:
// a chord every quarter, the soprano moving in eighths now and then. `instruments`: the tandem
// interpretation records before the notes ("" for none).
std::string chorale(const std::vector<std::string>& instruments, int bars) {
  std::string kern = "**kern\t**kern\t**kern\t**kern\n";
  for (const std::string& record : instruments) kern += record + "\n";
  kern += "*k[]\t*k[]\t*k[]\t*k[]\n*M4/4\t*M4/4\t*M4/4\t*M4/4\n";
  static const int chords[][4] = {{48, 55, 64, 72}, {53, 57, 65, 72}, {43, 55, 62, 71}, {45, 57, 64, 72},
                                  {41, 57, 65, 69}, {43, 55, 62, 67}, {48, 55, 64, 67}, {43, 59, 62, 67}};
  for (int bar = 0; bar < bars; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      const int* c = chords[(bar * 3 + beat) % 8];
      const bool moving = (bar + beat) % 3 == 0;
      kern += "4" + kernPitch(c[0]) + "\t4" + kernPitch(c[1]) + "\t4" + kernPitch(c[2]) + "\t" +
              (moving ? "8" : "4") + kernPitch(c[3]) + "\n";
      if (moving) kern += ".\t.\t.\t8" + kernPitch(c[3] + 2) + "\n";
    }
    kern += "=\t=\t=\t=\n";
  }
  return kern + "*-\t*-\t*-\t*-\n";
}

// Per channel with notes, its first program change (-1 without one).
std::map<int, int> programsOfPlayingChannels(const std::vector<Event>& events) {
  std::map<int, int> first, playing;
  for (const Event& e : events) {
    if (e.programChange()) first.emplace(e.channel(), e.bytes[1]);
    if (e.noteOn()) playing[e.channel()] = first.count(e.channel()) ? first[e.channel()] : -1;
  }
  return playing;
}

nlohmann::json sidecar(const std::string& model) {
  return nlohmann::json::parse(readFile(model + ".music.json"))["submatrices"];
}

}  // namespace

// A chorale collection learns each voice alone and the four together; --meter takes the four
// together unless --texture single asks for a voice. The spines' *I voices give every channel the
// choir's program, which the piano roll's legend names.
TEST(ToolGeneratedPieces, AMeterGivesTheVoicesTogetherInTheProgramOfTheirInstruments) {
  TempDir dir;
  const std::vector<std::string> voices = {"*ICvox\t*ICvox\t*ICvox\t*ICvox", "*Ibass\t*Itenor\t*Ialto\t*Isoprn",
                                           "*I\"Bass\t*I\"Tenor\t*I\"Alto\t*I\"Soprano"};
  std::filesystem::create_directory(dir.file("corpus"));
  for (int piece = 0; piece < 3; ++piece)
    writeFile(dir.file("corpus/c" + std::to_string(piece) + ".krn"), chorale(voices, 12 + piece));
  const std::string model = dir.file("chorales.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file("corpus"), "-o", model, "-q"}).exitCode, 0);

  struct Case {
    std::vector<std::string> options;
    size_t channels;
  };
  for (const Case& c : std::vector<Case>{{{}, 4}, {{"--texture", "chords"}, 4}, {{"--texture", "single"}, 1}}) {
    SCOPED_TRACE(c.options.empty() ? "by meter alone" : c.options[1]);
    std::vector<std::string> args = {"generate", model, "--meter", "4/4", "--seed", "7", "-n", "120",
                                     "-o", dir.file("out.mid"), "--svg", dir.file("out.svg")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = zetmatrix(dir.path(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::map<int, int> programs = programsOfPlayingChannels(readEvents(dir.file("out.mid")));
    EXPECT_EQ(programs.size(), c.channels);
    for (const auto& [channel, program] : programs) EXPECT_EQ(program, 52) << "channel " << channel << ": choir aahs";
    EXPECT_NE(readFile(dir.file("out.svg")).find("Choir Aahs"), std::string::npos);
  }
  // A texture the model lacks, or one that is none, is refused.
  writeFile(dir.file("tune.mid"), midiFile({MidiTrack().timeSignature(0, 4, 4), MidiTrack().melody(0, scaleWalk(30))}));
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file("tune.mid"), "-o", dir.file("one.zmx"), "-q"}).exitCode, 0);
  const ToolRun none = zetmatrix(dir.path(), {"generate", dir.file("one.zmx"), "--meter", "4/4", "--texture", "chords",
                                              "-n", "9", "-o", dir.file("x.mid")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no MIDI submatrix of chords in 4/4"), std::string::npos) << none.err;
  EXPECT_EQ(zetmatrix(dir.path(), {"generate", model, "--texture", "thick", "-n", "9", "-o", dir.file("x.mid")}).exitCode, 2);
}

// The instrument of a spine is its code (*Icello), else its class (*ICstr); a spine that names
// none keeps the program of its channel's sound family, as before instruments were read.
TEST(ToolGeneratedPieces, KernInstrumentsBecomeTheProgramsOfTheirSubmatrices) {
  TempDir dir;
  struct Case {
    std::string name;
    std::vector<std::string> instruments;
    std::vector<int> programs;  // per voice alone (bass, tenor, alto, soprano); -1: none learned
    int together;               // of the four together: the instrument playing most notes (the soprano's)
  };
  const std::vector<Case> cases = {
      {"codes", {"*Icello\t*Iviola\t*Iviolin\t*Iflt"}, {42, 41, 40, 73}, 73},
      {"code over class", {"*ICstr\t*ICstr\t*ICklav\t*ICbras", "*Icello\t*\t*\t*"}, {42, 48, 0, 61}, 61},
      {"names only", {"*I\"Bass\t*I\"Tenor\t*I'A\t*IGsolo"}, {-1, -1, -1, -1}, -1},
      {"none", {}, {-1, -1, -1, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(c.name + ".krn"), model = dir.file(c.name + ".zmx");
    writeFile(file, chorale(c.instruments, 8));
    ASSERT_EQ(zetmatrix(dir.path(), {"learn", file, "-o", model, "-q"}).exitCode, 0);
    const nlohmann::json entries = sidecar(model);
    ASSERT_EQ(entries.size(), 5u);  // four voices alone, then together
    for (int id = 0; id < 5; ++id) {
      const nlohmann::json& entry = entries[std::to_string(id)];
      const int expected = id < 4 ? c.programs[static_cast<size_t>(id)] : c.together;
      EXPECT_EQ(entry.contains("program") ? entry["program"].get<int>() : -1, expected) << "submatrix " << id;
    }
  }
}

// A piece opens with the note its training pieces opened with (its pitch, its place in the bar and
// its length), not with the generator's neutral start (pitch 65 at the first tick); a model whose
// sidecar has no opening still starts from the neutral note.
TEST(ToolGeneratedPieces, APieceOpensWithALearnedNote) {
  TempDir dir;
  // Every tune opens on the G above middle C, an eighth into its bar, and walks from there.
  const std::string model = dir.file("m.zmx");
  std::filesystem::create_directory(dir.file("corpus"));
  for (int tune = 0; tune < 3; ++tune) {
    MidiTrack notes;
    notes.melody(kTicksPerQuarter / 2, scaleWalk(30 + tune, 67), kTicksPerQuarter / 2);
    writeFile(dir.file("corpus/t" + std::to_string(tune) + ".mid"), midiFile({MidiTrack().timeSignature(0, 4, 4), notes}));
  }
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file("corpus"), "-o", model, "-q"}).exitCode, 0);
  EXPECT_EQ(sidecar(model)["0"]["opening"], nlohmann::json({67, 1536, 1536}));

  auto firstNote = [&](const std::string& seed) {
    EXPECT_EQ(zetmatrix(dir.path(), {"generate", model, "-n", "40", "--seed", seed, "-o", dir.file("out.mid")}).exitCode, 0);
    for (const Event& e : readEvents(dir.file("out.mid")))
      if (e.noteOn()) return std::make_pair(e.tick, e.bytes[1]);
    return std::make_pair(-1LL, -1);
  };
  for (const char* seed : {"1", "5", "31459"}) {
    const auto [tick, key] = firstNote(seed);
    EXPECT_EQ(key, 67) << "seed " << seed;
    EXPECT_GT(tick, 0) << "seed " << seed << ": an eighth into the bar";
  }
  nlohmann::json entries = sidecar(model);
  entries["0"].erase("opening");
  writeFile(model + ".music.json", nlohmann::json({{"submatrices", entries}}).dump());
  EXPECT_EQ(firstNote("1"), std::make_pair(0LL, 65));
}
