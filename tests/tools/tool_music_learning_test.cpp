// `zetmatrix learn` on the music files a musician brings: files without a meter, with changes of
// meter, percussion alone, damage, and a model without a free submatrix; every file's row in the
// JSON summary names what happened to it.
#include <nlohmann/json.hpp>

#include <set>

#include "midi_fixture.h"
#include "tool_test_util.h"

using namespace tool_test;

namespace {

nlohmann::json learnJson(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "learn");
  args.push_back("--json");
  const ToolRun run = zetmatrix(dir.path(), args);
  EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out << run.err;
  return nlohmann::json::parse(run.out, nullptr, false);
}

nlohmann::json rowOf(const nlohmann::json& report, const std::string& name) {
  for (const auto& row : report["files"])
    if (row["file"].get<std::string>().ends_with("/" + name)) return row;
  ADD_FAILURE() << "no row for " << name;
  return {};
}

}  // namespace

TEST(ToolMusicLearning, EveryFileHasARowThatSaysWhatHappened) {
  TempDir dir;
  const std::string music = dir.file("music");
  std::filesystem::create_directory(music);
  const int bar = 4 * kTicksPerQuarter;
  // No time signature at all: 4/4, as a MIDI file without one means.
  writeFile(music + "/scale.mid", midiFile({MidiTrack(), MidiTrack().melody(0, scaleWalk(16))}));
  // 4/4 for 4 bars, a single bar of 2/4, then 3/4 for 4 bars.
  MidiTrack meta;
  meta.timeSignature(0, 4, 4).timeSignature(4 * bar, 2, 4).timeSignature(2 * kTicksPerQuarter, 3, 4);
  writeFile(music + "/changing.mid", midiFile({meta, MidiTrack().melody(0, scaleWalk(16 + 2 + 12))}));
  // A woodblock (program 115, a percussive sound family) and nothing else.
  MidiTrack woodblock;
  woodblock.event(0, {0xC0, 115}).melody(0, scaleWalk(8));
  writeFile(music + "/woodblock.mid", midiFile({MidiTrack(), woodblock}));
  // The header of the third track chunk (the second of notes) is not a chunk header.
  std::string damaged = midiFile({MidiTrack(), MidiTrack().melody(0, scaleWalk(8)), MidiTrack().melody(0, scaleWalk(8))});
  const size_t second = damaged.rfind("MTrk");
  damaged.replace(second, 4, std::string("\x01\x02\x03\x04", 4));
  writeFile(music + "/damaged.mid", damaged);
  writeFile(music + "/text.mid", "this is not MIDI at all");

  const nlohmann::json report = learnJson(dir, {music, "-o", dir.file("m.zmx")});
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["files"].size(), 5u);

  const nlohmann::json scale = rowOf(report, "scale.mid");
  EXPECT_EQ(scale["status"], "learned");
  EXPECT_EQ(scale["assumedMeter"], "4/4");
  EXPECT_EQ(scale["tracks"], 1);
  EXPECT_EQ(scale["notes"], 16);
  EXPECT_FALSE(scale.contains("reason"));

  const nlohmann::json changing = rowOf(report, "changing.mid");
  EXPECT_EQ(changing["status"], "partly");
  EXPECT_EQ(changing["reason"], "a stretch in 2/4 shorter than two bars");
  EXPECT_EQ(changing["notes"], 28);
  EXPECT_EQ(changing["meterChanges"], 2);

  struct Refusal {
    const char* file;
    const char* reason;
  };
  for (const Refusal& r : {Refusal{"woodblock.mid", "only percussion"},
                           Refusal{"damaged.mid", "damaged at track 3, byte "},
                           Refusal{"text.mid", "not a Standard MIDI file"}}) {
    const nlohmann::json row = rowOf(report, r.file);
    EXPECT_EQ(row["status"], "refused") << r.file;
    EXPECT_EQ(row["reason"].get<std::string>().rfind(r.reason, 0), 0u) << r.file << ": " << row["reason"];
  }
  EXPECT_EQ(report["learned"], 1);
  EXPECT_EQ(report["partly"], 1);
  EXPECT_EQ(report["refused"], 3);
  EXPECT_EQ(report["assumedFourFour"], 1);
  EXPECT_EQ(report["shortStretchesSkipped"], 1);

  // The model holds a 4/4 and a 3/4 submatrix, and nothing of the refused files.
  const ToolRun info = zetmatrix(dir.path(), {"info", dir.file("m.zmx"), "--json"});
  std::set<std::string> meters;
  const nlohmann::json model = nlohmann::json::parse(info.out);
  for (const auto& s : model["submatrices"]) meters.insert(s["meter"].get<std::string>());
  EXPECT_EQ(meters, (std::set<std::string>{"3/4", "4/4"})) << info.out << info.err;

  // The text summary counts the same.
  const ToolRun text = zetmatrix(dir.path(), {"learn", music, "-o", dir.file("t.zmx"), "--quiet"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("1 without a time signature, learned as 4/4"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("1 x midi: only percussion"), std::string::npos) << text.out;
}

TEST(ToolMusicLearning, AModelWithoutAFreeSubmatrixSaysHowManyItHoldsAndWhatToDo) {
  TempDir dir;
  // Five meters for a model of four submatrices.
  const int meters[][2] = {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 8}};
  for (const auto& m : meters) {
    MidiTrack meta;
    meta.timeSignature(0, m[0], m[1]);
    writeFile(dir.file("in" + std::to_string(m[0]) + "-" + std::to_string(m[1]) + ".mid"),
              midiFile({meta, MidiTrack().melody(0, scaleWalk(12))}));
  }
  const nlohmann::json report = learnJson(dir, {dir.path(), "-o", dir.file("m.zmx"), "--submatrices", "4"});
  const nlohmann::json last = rowOf(report, "in6-8.mid");
  EXPECT_EQ(last["status"], "refused");
  EXPECT_EQ(last["reason"],
            "no free submatrix for 6/8: all 4 submatrices of the model are in use (learn into a new model made with a "
            "larger --submatrices, or into a second model and merge)");
  EXPECT_EQ(report["learned"], 4);

  const ToolRun named = zetmatrix(dir.path(), {"learn", dir.file("in6-8.mid"), "-o", dir.file("m.zmx")});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_NE(named.err.find("in6-8.mid: no free submatrix for 6/8"), std::string::npos) << named.err;
  EXPECT_NE(named.err.find("m.zmx is unchanged"), std::string::npos) << named.err;

  for (const char* bad : {"3", "70000"}) {
    const ToolRun usage = zetmatrix(dir.path(), {"learn", dir.file("in2-4.mid"), "-o", dir.file("n.zmx"), "--submatrices", bad});
    EXPECT_EQ(usage.exitCode, 2) << bad;
    EXPECT_NE(usage.err.find("--submatrices: " + std::string(bad) + " is outside 4 ... 65536"), std::string::npos) << usage.err;
  }
}

namespace {

// The phrase length of every submatrix, as info --json reports it.
std::vector<int> phraseLengths(const TempDir& dir, const std::string& model) {
  const ToolRun info = zetmatrix(dir.path(), {"info", model, "--json"});
  const nlohmann::json report = nlohmann::json::parse(info.out);
  std::vector<int> lengths;
  for (const auto& row : report["submatrices"]) lengths.push_back(row["maxPhraseLength"]);
  return lengths;
}

}  // namespace

TEST(ToolMusicLearning, ThePhraseLengthIsCheckedAndAShorterRunKeepsTheLongestHeld) {
  TempDir dir;
  const std::string tune = dir.file("tune.mid");
  writeFile(tune, midiFile({MidiTrack().melody(0, scaleWalk(40))}));
  const std::string model = dir.file("m.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", tune, "-o", model, "--max-length", "24", "-q"}).exitCode, 0);
  ASSERT_EQ(phraseLengths(dir, model), std::vector<int>{24});
  // Learning more with shorter phrases does not relabel what the submatrix holds.
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", tune, "-o", model, "--max-length", "6", "-q"}).exitCode, 0);
  EXPECT_EQ(phraseLengths(dir, model), std::vector<int>{24});

  // 0 is no length; a music phrase longer than the tree's depth allows is refused, not cut.
  const ToolRun zero = zetmatrix(dir.path(), {"learn", tune, "-o", dir.file("z.zmx"), "--max-length", "0"});
  EXPECT_EQ(zero.exitCode, 2);
  EXPECT_NE(zero.err.find("--max-length: 0 is outside 1 ... 4096"), std::string::npos) << zero.err;
  const ToolRun deep = zetmatrix(dir.path(), {"learn", tune, "-o", dir.file("d.zmx"), "--max-length", "2000"});
  EXPECT_EQ(deep.exitCode, 1);
  EXPECT_NE(deep.err.find("--max-length at most 1365 for music"), std::string::npos) << deep.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("d.zmx")));
}
