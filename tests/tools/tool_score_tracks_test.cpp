// `zetmatrix score` on files of several tracks: every track (and every stretch of a track in one
// meter) is scored in the submatrix learning would put it in, a track that no submatrix fits is
// reported with the reason, and the file's figure is the mean over the tracks scored, weighted by
// their items.
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "midi_fixture.h"
#include "tool_test_util.h"
#include "zetmatrix/zetmatrix.h"

using namespace tool_test;

namespace {

constexpr int kBar = 4 * kTicksPerQuarter;

// Three-note chords on channel 0 (the melody's), one every `ticks`: a texture other than a melody's.
MidiTrack chords(const std::vector<int>& roots, int ticks = kTicksPerQuarter) {
  MidiTrack t;
  for (int root : roots) {
    for (int step : {0, 4, 7}) t.event(0, {0x90, root + step, 80});
    t.event(ticks, {0x80, root, 0});
    for (int step : {4, 7}) t.event(0, {0x80, root + step, 0});
  }
  return t;
}

// Bass drum, hi-hat, snare, hi-hat ... in eighths on the drum channel (9, counting from 0).
MidiTrack drums(int count) {
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) keys.push_back(i % 2 == 1 ? 42 : (i % 4 == 0 ? 36 : 38));
  return MidiTrack().melody(0, keys, kTicksPerQuarter / 2, 9);
}

// A program change to the woodblock (115), a percussive sound family, then notes; on channel 1,
// so that the melody's channel 0 keeps its sound (a program belongs to a channel).
MidiTrack woodblock(int count) {
  MidiTrack t;
  t.event(0, {0xC1, 115}).melody(0, scaleWalk(count), kTicksPerQuarter, 1);
  return t;
}

MidiTrack meter(int numerator, int denominator) {
  MidiTrack t;
  t.timeSignature(0, numerator, denominator);
  return t;
}

std::string demoTune(const std::string& name) { return std::string(ZET_DEMO_TEXT) + "/../tunes/" + name; }

struct Scored {
  ToolRun run;
  nlohmann::json file;  // the file's entry of --json, null when the run failed
};

Scored score(const TempDir& dir, const std::string& model, const std::string& file, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"score", model, file, "--json"};
  args.insert(args.end(), more.begin(), more.end());
  Scored s{zetmatrix(dir.path(), args), nullptr};
  if (s.run.exitCode == 0 && nlohmann::json::accept(s.run.out)) {
    const nlohmann::json report = nlohmann::json::parse(s.run.out);
    if (report["files"].size() == 1) s.file = report["files"][0];
  }
  return s;
}

void learnAlone(const TempDir& dir, const std::string& file, const std::string& model) {
  const ToolRun learn = zetmatrix(dir.path(), {"learn", file, "-o", model, "-q"});
  ASSERT_EQ(learn.exitCode, 0) << learn.err;
}

// The figure every submatrix gave before tracks were scored apart: the whole file (every track of
// it) under one MIDI submatrix, as the library's scoreMIDIFile scores it; the best of those in bits
// per item.
double bestMixedBitsPerItem(const std::string& model, const std::string& file) {
  ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(const_cast<char*>(model.c_str()), -1);
  EXPECT_NE(m, nullptr) << model;
  if (m == nullptr) return NAN;
  double best = INFINITY;
  std::vector<char> path(file.begin(), file.end());
  path.push_back('\0');
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    m->setCurrentMatrixID(id);
    if (m->getNumberOfWriteElements() == 0) continue;
    double sum = 0;
    int items = 0;
    if (m->scoreMIDIFile(path.data(), &sum, &items) == 1 && items > 0) best = std::min(best, -sum / items);
  }
  deleteMatrixMedium(m);
  return best;
}

// A scored row's figures agree with each other.
void expectConsistentFigures(const nlohmann::json& row) {
  ASSERT_TRUE(row["items"].is_number_integer()) << row;
  ASSERT_GT(row["items"].get<long long>(), 0) << row;
  const double average = row["averageLog2Probability"];
  EXPECT_LE(average, 0.0) << row;
  EXPECT_DOUBLE_EQ(row["bitsPerItem"].get<double>(), -average) << row;
  EXPECT_NEAR(row["perplexity"].get<double>(), std::exp2(-average), 1e-9 * std::exp2(-average)) << row;
}

}  // namespace

TEST(ToolScoreTracks, AFileLearnedAloneScoresEveryTrackInItsOwnSubmatrixFarBelowTheMixedFigure) {
  TempDir dir;
  // Learning takes every track of a file of two or more, and all of them as one more track (the
  // model's MidiTrackAnalyze 2): a piece each, and a row each.
  struct Case {
    std::string name;
    std::string path;                 // a file of the tree, or empty: written from `tracks`
    std::vector<MidiTrack> tracks;
    std::vector<std::string> meters;  // of the rows, in order
    // The figure of the whole file under its best submatrix is at least this many times the
    // file's (0: not compared; a kern file the library does not score as MIDI, and a track cut at a
    // change of meter scores about as well whole).
    double mixedFactor;
  };
  MidiTrack changing;
  changing.timeSignature(0, 4, 4).timeSignature(8 * kBar, 3, 4);
  const std::vector<Case> cases = {
      {"melody and drums", "", {meter(4, 4), MidiTrack().melody(0, scaleWalk(48)), drums(64)}, {"4/4", "4/4", "4/4"},
       4.0},
      {"melody and chords", "", {meter(4, 4), MidiTrack().melody(0, scaleWalk(48)), chords(scaleWalk(32, 48))},
       {"4/4", "4/4", "4/4"}, 1.5},
      // One track: 8 bars of 4/4, then 8 bars of 3/4; each stretch is a piece of its meter.
      {"a change of meter", "", {changing, MidiTrack().melody(0, scaleWalk(32 + 24))}, {"4/4", "3/4"}, 0},
      {"boys.mid", demoTune("boys.mid"), {}, {"6/8", "6/8", "6/8"}, 4.0},
      {"a kern file whose spine splits in two", std::string(ZET_TEST_DATA_DIR) + "/corpus/kern/test-manipulators.krn", {},
       {"4/4", "4/4", "4/4"}, 0},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.name);
    std::string file = k.path;
    if (file.empty()) {
      file = dir.file("case" + std::to_string(c) + ".mid");
      writeFile(file, midiFile(k.tracks));
    }
    const std::string model = dir.file("case" + std::to_string(c) + ".zmx");
    learnAlone(dir, file, model);
    const ToolRun info = zetmatrix(dir.path(), {"info", model, "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const nlohmann::json held = nlohmann::json::parse(info.out);
    std::map<int, nlohmann::json> submatrixOf;
    for (const auto& sub : held["submatrices"]) submatrixOf[sub["id"].get<int>()] = sub;

    const Scored s = score(dir, model, file);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    ASSERT_TRUE(s.file.is_object()) << s.run.out;
    const nlohmann::json& tracks = s.file["tracks"];
    ASSERT_EQ(tracks.size(), k.meters.size()) << tracks;

    std::set<int> used;
    long long items = 0;
    double sum = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
      const nlohmann::json& row = tracks[i];
      EXPECT_EQ(row["file"], file);
      EXPECT_EQ(row["meter"], k.meters[i]) << row;
      ASSERT_TRUE(row["submatrix"].is_number_integer()) << row;
      EXPECT_FALSE(row.contains("reason")) << row;
      expectConsistentFigures(row);
      // Its submatrix is the one of its meter, texture and sound family.
      ASSERT_TRUE(submatrixOf.count(row["submatrix"].get<int>())) << row << held;
      const nlohmann::json& sub = submatrixOf[row["submatrix"].get<int>()];
      EXPECT_EQ(sub["meter"], row["meter"]) << row << sub;
      EXPECT_EQ(sub["texture"], row["texture"]) << row << sub;
      EXPECT_EQ(sub["soundFamily"], row["soundFamily"]) << row << sub;
      used.insert(row["submatrix"].get<int>());
      items += row["items"].get<long long>();
      sum += row["items"].get<double>() * row["averageLog2Probability"].get<double>();
      // Learned alone, every track is well predicted by its own submatrix.
      EXPECT_LT(row["bitsPerItem"].get<double>(), 3.0) << row;
    }
    // The file's figure is the item-weighted mean of its tracks', and "scores" adds up the tracks
    // of each submatrix.
    EXPECT_EQ(s.file["items"], items);
    expectConsistentFigures(s.file);
    EXPECT_NEAR(s.file["averageLog2Probability"].get<double>(), sum / static_cast<double>(items), 1e-12);
    ASSERT_EQ(s.file["scores"].size(), used.size());
    long long itemsOfScores = 0;
    for (const auto& row : s.file["scores"]) {
      EXPECT_TRUE(used.count(row["submatrix"].get<int>())) << row;
      itemsOfScores += row["items"].get<long long>();
    }
    EXPECT_EQ(itemsOfScores, items);

    if (k.mixedFactor > 0) {
      const double mixed = bestMixedBitsPerItem(model, file);
      const double own = s.file["bitsPerItem"];
      EXPECT_LT(own * k.mixedFactor, mixed) << "each track in its own submatrix " << own << " vs all in one " << mixed;
      std::printf("%s: %.4f bits per item, every track in one submatrix %.4f\n", k.name.c_str(), own, mixed);
    }

    // The lines tell the same: one per track with its submatrix and items, then the file's.
    const ToolRun lines = zetmatrix(dir.path(), {"score", model, file});
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    for (const auto& row : tracks) {
      const std::string line = file + "  track " + std::to_string(row["track"].get<int>()) + " (" +
                               row["meter"].get<std::string>() + ")  submatrix " +
                               std::to_string(row["submatrix"].get<int>()) + ": " +
                               std::to_string(row["items"].get<long long>()) + " items, ";
      EXPECT_NE(lines.out.find(line), std::string::npos) << line << "\n" << lines.out;
    }
    EXPECT_NE(lines.out.find(file + ": " + std::to_string(items) + " items, "), std::string::npos) << lines.out;
  }
}

TEST(ToolScoreTracks, ATrackNoSubmatrixFitsIsReportedWithTheReasonAndTheOthersAreScored) {
  TempDir dir;
  const std::string model = dir.file("melody.zmx");
  const std::string melody = dir.file("melody.mid");
  writeFile(melody, midiFile({meter(4, 4), MidiTrack().melody(0, scaleWalk(48))}));
  learnAlone(dir, melody, model);
  const nlohmann::json own = score(dir, model, melody).file;
  ASSERT_TRUE(own.is_object());
  const int melodySubmatrix = own["tracks"][0]["submatrix"];
  const int melodyTexture = own["tracks"][0]["texture"];

  // Every row: empty when it is scored (in the melody's submatrix), else how its reason begins. With
  // two or more tracks the last row is all of them as one track, as learning takes it.
  struct Case {
    std::string name;
    std::vector<MidiTrack> tracks;
    std::vector<std::string> rows;
  };
  const std::string texture = "no submatrix of meter 4/4 and texture ";
  const std::vector<Case> cases = {
      {"chords beside the melody",
       {meter(4, 4), MidiTrack().melody(0, scaleWalk(24)), chords(scaleWalk(16, 48))},
       {"", texture, texture}},
      {"a meter the model has not", {meter(3, 4), MidiTrack().melody(0, scaleWalk(24))}, {"no submatrix of meter 3/4"}},
      {"a woodblock beside the melody",
       {meter(4, 4), MidiTrack().melody(0, scaleWalk(24)), woodblock(12)},
       {"", "only percussion", texture}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.name);
    const std::string file = dir.file("case" + std::to_string(c) + ".mid");
    writeFile(file, midiFile(k.tracks));
    const Scored s = score(dir, model, file);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
    ASSERT_TRUE(s.file.is_object()) << s.run.out;
    const nlohmann::json& tracks = s.file["tracks"];
    ASSERT_EQ(tracks.size(), k.rows.size()) << tracks;
    const ToolRun lines = zetmatrix(dir.path(), {"score", model, file});
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    long long items = 0;
    int notScored = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
      const nlohmann::json& row = tracks[i];
      EXPECT_EQ(row["track"], static_cast<int>(i) + 1) << row;
      if (k.rows[i].empty()) {
        EXPECT_EQ(row["submatrix"], melodySubmatrix) << row;
        expectConsistentFigures(row);
        items += row["items"].get<long long>();
        continue;
      }
      ++notScored;
      EXPECT_TRUE(row["submatrix"].is_null()) << row;
      EXPECT_FALSE(row.contains("items")) << row;
      const std::string why = row["reason"];
      EXPECT_EQ(why.rfind(k.rows[i], 0), 0u) << why;
      if (k.rows[i] == texture) {
        // The reason names the track's own texture, which the model's only submatrix has not.
        EXPECT_NE(row["texture"], melodyTexture) << row;
        EXPECT_EQ(why, texture + std::to_string(row["texture"].get<int>()));
      }
      EXPECT_NE(lines.out.find("  track " + std::to_string(i + 1)), std::string::npos) << lines.out;
      EXPECT_NE(lines.out.find(": not scored: " + why + "\n"), std::string::npos) << lines.out;
    }
    EXPECT_EQ(s.file["items"], items);
    if (items == 0) {
      // Nothing scored: no figure, no best submatrix, and the line says so.
      EXPECT_TRUE(s.file["averageLog2Probability"].is_null()) << s.file;
      EXPECT_TRUE(s.file["best"].is_null()) << s.file;
      EXPECT_TRUE(s.file["scores"].empty()) << s.file;
      EXPECT_NE(lines.out.find(file + ": nothing scored"), std::string::npos) << lines.out;
    } else {
      expectConsistentFigures(s.file);
      EXPECT_EQ(s.file["best"], melodySubmatrix);
      EXPECT_NE(lines.out.find(" scored, " + std::to_string(notScored) + " not)\n"), std::string::npos) << lines.out;
    }
  }
}

TEST(ToolScoreTracks, ANamedSubmatrixScoresTheTracksWhoseItemsItTakes) {
  TempDir dir;
  const std::string file = dir.file("melody-and-drums.mid");
  writeFile(file, midiFile({meter(4, 4), MidiTrack().melody(0, scaleWalk(48)), drums(64)}));
  const std::string model = dir.file("m.zmx");
  learnAlone(dir, file, model);
  const nlohmann::json chosen = score(dir, model, file).file;
  ASSERT_TRUE(chosen.is_object());
  // The melody, the drums, and both as one track.
  ASSERT_EQ(chosen["tracks"].size(), 3u);
  const nlohmann::json melodyRow = chosen["tracks"][0];
  ASSERT_TRUE(melodyRow["submatrix"].is_number_integer()) << melodyRow;

  // The melody's submatrix takes notes of three values; the drums' have four (with their sound
  // family), and so has the track of both: they are left out. The melody scores as it did.
  const int id = melodyRow["submatrix"];
  const nlohmann::json named = score(dir, model, file, {"--submatrix", std::to_string(id)}).file;
  ASSERT_TRUE(named.is_object());
  ASSERT_EQ(named["tracks"].size(), 3u);
  EXPECT_EQ(named["tracks"][0], melodyRow);
  for (int i : {1, 2}) {
    EXPECT_TRUE(named["tracks"][i]["submatrix"].is_null()) << named["tracks"][i];
    EXPECT_EQ(named["tracks"][i]["reason"], "submatrix " + std::to_string(id) + " holds items of 3 values, the track's have 4");
  }
  EXPECT_EQ(named["items"], melodyRow["items"]);
  EXPECT_EQ(named["best"], id);
}
