// Learning music files through the host layer, compared counter by counter with the library's own
// ingestion, with itself in another order, and with a model that never saw a refused file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <tuple>

#include "corpus_learning.h"
#include "phrase_table.h"
#include "tools/midi_fixture.h"
#include "tools/tool_test_util.h"

namespace {

using namespace zet_tool;
using tool_test::MidiTrack;
using tool_test::TempDir;

// What picks a submatrix, and every phrase under it with its counters: two models that hold the
// same under the same keys are equal whatever IDs their submatrices got.
using Key = std::tuple<int, int, int, int, int, int>;
using Phrases = std::map<std::vector<int>, std::tuple<int, int, int>>;
std::map<Key, Phrases> contents(ZetMatrixMedium* m) {
  std::map<int, Phrases> byID;
  forEachPhrase(m, -1, [&](int id, const std::vector<int>& path, const PhraseCounters& c) {
    byID[id][path] = {c.written, c.withSuccessor, c.withoutPredecessor};
  });
  std::map<Key, Phrases> byKey;
  for (auto& [id, phrases] : byID) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    const Key key{info->getMatrixType(), info->getMidiTimeSignatureNom(), info->getMidiTimeSignatureDenom(),
                  info->getMidiSubType(), info->getMusicStyle(), info->getMidiSoundID()};
    EXPECT_EQ(byKey.count(key), 0u) << "two submatrices of one key";
    byKey[key] = std::move(phrases);
  }
  return byKey;
}

// Where two models' contents first differ, in a line (the whole contents are too long to print).
std::string firstDifference(const std::map<Key, Phrases>& a, const std::map<Key, Phrases>& b) {
  auto keyText = [](const Key& k) {
    return "type " + std::to_string(std::get<0>(k)) + ", " + std::to_string(std::get<1>(k)) + "/" +
           std::to_string(std::get<2>(k)) + ", texture " + std::to_string(std::get<3>(k)) + ", style " +
           std::to_string(std::get<4>(k)) + ", family " + std::to_string(std::get<5>(k));
  };
  for (const auto& [key, phrases] : a) {
    auto other = b.find(key);
    if (other == b.end()) return "only the first has " + keyText(key);
    for (const auto& [path, counters] : phrases) {
      auto it = other->second.find(path);
      if (it == other->second.end() || it->second != counters)
        return keyText(key) + ": a phrase of " + std::to_string(path.size()) + " values differs (" +
               std::to_string(std::get<0>(counters)) + " writes against " +
               (it == other->second.end() ? std::string("none") : std::to_string(std::get<0>(it->second))) + ")";
    }
    if (phrases.size() != other->second.size()) return keyText(key) + ": the second has more phrases";
  }
  for (const auto& [key, phrases] : b)
    if (a.count(key) == 0) return "only the second has " + keyText(key);
  return "";
}

#define EXPECT_SAME_CONTENTS(a, b) EXPECT_EQ(firstDifference(a, b), "")

std::vector<CorpusFile> midiFiles(const std::string& folder) {
  return collectCorpusFiles({folder}, FileKind::kMidi);
}

const std::string kTunes = std::string(ZET_TEST_DATA_DIR) + "/corpus/midi-music";

TEST(MusicLearner, FilesOfOneMeterLearnAsTheLibraryLearnsThem) {
  // The files that state one meter throughout (the library refuses the others).
  std::vector<CorpusFile> files;
  {
    Model probe = createLearningModel(Level::kMedium);
    CorpusLearner learner(probe, 0);
    for (const CorpusFile& f : midiFiles(kTunes)) {
      const LearnOutcome outcome = learner.learn(f);
      if (outcome.status == LearnStatus::kLearned && outcome.meterChanges == 0 && !outcome.assumedFourFour)
        files.push_back(f);
    }
  }
  ASSERT_GE(files.size(), 3u);
  // File by file: over several files the library lets a track of several sound families join a
  // submatrix of one family, and so depends on the order (the host does not, see below).
  for (const CorpusFile& f : files) {
    Model host = createLearningModel(Level::kMedium);
    Model library = createLearningModel(Level::kMedium);
    CorpusLearner learner(host, 0);
    EXPECT_EQ(learner.learn(f).status, LearnStatus::kLearned);
    std::string path = f.path;
    int notes = 0;
    EXPECT_EQ(library.matrix()->updateMatrixWithMIDIFile(path.data(), &notes), 1) << f.path;
    silenceLibrary();
    EXPECT_SAME_CONTENTS(contents(host.matrix()), contents(library.matrix())) << f.path;
  }
}

TEST(MusicLearner, TheOrderOfTheFilesDoesNotMatter) {
  TempDir dir;
  // One file without a meter and one whose meter changes, among the tunes.
  tool_test::writeFile(dir.file("plain.mid"), tool_test::midiFile({MidiTrack(), MidiTrack().melody(0, tool_test::scaleWalk(24))}));
  MidiTrack meta;
  meta.timeSignature(0, 3, 4).timeSignature(4 * 3 * tool_test::kTicksPerQuarter, 6, 8);
  tool_test::writeFile(dir.file("changing.mid"),
                       tool_test::midiFile({meta, MidiTrack().melody(0, tool_test::scaleWalk(36, 55))}));
  std::vector<CorpusFile> files = midiFiles(kTunes);
  for (const CorpusFile& f : midiFiles(dir.path())) files.push_back(f);

  auto learnAll = [](const std::vector<CorpusFile>& list) {
    Model model = createLearningModel(Level::kMedium);
    CorpusLearner learner(model, 12);
    model.matrix()->setGlobalMaxPhraseLengthForUpdateWithSequence(12);
    for (const CorpusFile& f : list) EXPECT_NE(learner.learn(f).status, LearnStatus::kRefused) << f.path;
    return contents(model.matrix());
  };
  const auto forward = learnAll(files);
  std::reverse(files.begin(), files.end());
  const auto backward = learnAll(files);
  std::rotate(files.begin(), files.begin() + 3, files.end());
  EXPECT_SAME_CONTENTS(forward, backward);
  EXPECT_SAME_CONTENTS(forward, learnAll(files));
  EXPECT_GE(forward.size(), 4u);
}

// A track in 3/4 with a change to 6/8 learns each stretch as if it were a file of its own.
TEST(MusicLearner, EachStretchLearnsLikeAFileOfItsMeter) {
  TempDir dir;
  const int bar34 = 3 * tool_test::kTicksPerQuarter, bar68 = 3 * tool_test::kTicksPerQuarter;
  const std::vector<int> first = tool_test::scaleWalk(12, 60), second = tool_test::scaleWalk(12, 67);
  MidiTrack meta;
  meta.timeSignature(0, 3, 4).timeSignature(4 * bar34, 6, 8);
  MidiTrack both;
  both.melody(0, first).melody(0, second);
  tool_test::writeFile(dir.file("both.mid"), tool_test::midiFile({meta, both}));
  MidiTrack meta34, meta68;
  meta34.timeSignature(0, 3, 4);
  meta68.timeSignature(0, 6, 8);
  tool_test::writeFile(dir.file("a.mid"), tool_test::midiFile({meta34, MidiTrack().melody(0, first)}));
  tool_test::writeFile(dir.file("b.mid"), tool_test::midiFile({meta68, MidiTrack().melody(0, second)}));
  (void)bar68;

  Model whole = createLearningModel(Level::kMedium);
  CorpusLearner learner(whole, 0);
  const LearnOutcome outcome = learner.learn({dir.file("both.mid"), FileKind::kMidi, true});
  EXPECT_EQ(outcome.status, LearnStatus::kLearned) << outcome.reason;
  EXPECT_EQ(outcome.meterChanges, 1);
  EXPECT_EQ(outcome.items, 24);
  EXPECT_EQ(outcome.tracks, 1);

  Model apart = createLearningModel(Level::kMedium);
  CorpusLearner separate(apart, 0);
  for (const char* name : {"a.mid", "b.mid"})
    EXPECT_EQ(separate.learn({dir.file(name), FileKind::kMidi, true}).status, LearnStatus::kLearned);
  const auto learned = contents(whole.matrix());
  EXPECT_EQ(learned.size(), 2u);
  EXPECT_SAME_CONTENTS(learned, contents(apart.matrix()));
}

// A file that runs the model out of room part-way leaves exactly the model it found, and later
// files are refused at once with the same reason.
TEST(MusicLearner, AFileThatFailsPartWayTeachesNothing) {
  TempDir dir;
  MidiTrack meta;
  meta.timeSignature(0, 4, 4);
  auto walk = [](int count, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::vector<int> keys;
    for (int i = 0; i < count; ++i) keys.push_back(40 + static_cast<int>(random() % 47));
    return keys;
  };
  auto writeTune = [&](const std::string& name, int notes, int seed) {
    tool_test::writeFile(dir.file(name), tool_test::midiFile({meta, MidiTrack().melody(0, walk(notes, seed))}));
    return CorpusFile{dir.file(name), FileKind::kMidi, true};
  };
  auto newModel = []() {
    Model model = createLearningModel(Level::kMedium, 8);
    model.matrix()->setGlobalMaxPhraseLengthForUpdateWithSequence(8);
    return model;
  };
  Model model = newModel();
  CorpusLearner learner(model, 8);
  std::vector<CorpusFile> learned{writeTune("first.mid", 1500, 0)};
  ASSERT_EQ(learner.learn(learned[0]).status, LearnStatus::kLearned);
  // No room beyond the block the first file made: small files fill it up, until one does not fit.
  ASSERT_EQ(model.matrix()->setBlockSizeLimit(model.matrix()->getMatrixBlockSize()), 1);
  LearnOutcome outcome;
  CorpusFile refused;
  for (int seed = 1; seed < 200 && outcome.reason.empty(); ++seed) {
    refused = writeTune("tune" + std::to_string(seed) + ".mid", 150, seed);
    outcome = learner.learn(refused);
    if (outcome.status == LearnStatus::kLearned) learned.push_back(refused);
  }
  silenceLibrary();
  ASSERT_EQ(outcome.status, LearnStatus::kRefused);
  EXPECT_EQ(outcome.reason.rfind("model full: it holds", 0), 0u) << outcome.reason;
  EXPECT_TRUE(outcome.undone);
  EXPECT_GT(learned.size(), 1u);

  Model reference = newModel();
  CorpusLearner again(reference, 8);
  for (const CorpusFile& f : learned) EXPECT_EQ(again.learn(f).status, LearnStatus::kLearned);
  EXPECT_SAME_CONTENTS(contents(model.matrix()), contents(reference.matrix()));
  EXPECT_EQ(learner.learn(learned[1]).reason, outcome.reason);
  EXPECT_SAME_CONTENTS(contents(model.matrix()), contents(reference.matrix()));
}

}  // namespace
