// A full-level model through the host layer and the tool, compared with the same library calls made
// on a ZetMatrix: the counters, the symbols and the downlinks of every phrase, and what generation
// writes. The host reaches the matrix as a ZetMatrixMedium*, through which the full level's own
// versions of learning, pruning, the self-tests and text output are not reached by themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "corpus_learning.h"
#include "file_scoring.h"
#include "generation.h"
#include "level_dispatch.h"
#include "phrase_table.h"
#include "submatrices.h"
#include "text_corpus.h"
#include "tools/tool_test_util.h"
#include "word_level.h"

namespace {

using namespace zet_tool;
using tool_test::TempDir;

const std::string kText = std::string(ZET_TEST_DATA_DIR) + "/corpus/text/en-tom-sawyer-1.txt";
const std::string kTunes = std::string(ZET_TEST_DATA_DIR) + "/corpus/midi-music";
const std::string kKern = std::string(ZET_TEST_DATA_DIR) + "/corpus/kern";

// A phrase by its submatrix and index values; what it holds: its counters, its symbol, and the
// phrase its downlink names ({-1, {}} for none, {-2, {handle}} for a handle that names no phrase).
using Place = std::pair<int, std::vector<int>>;
using Held = std::tuple<int, int, int, int, Place>;
using Contents = std::map<Place, Held>;

Contents contentsOf(ZetMatrixMedium* m) {
  ZetMatrix* full = fullLevelOf(m);
  EXPECT_NE(full, nullptr);
  std::map<int, Place> byPosition;
  std::vector<std::tuple<Place, PhraseCounters, int, int>> phrases;
  PhraseCursor cursor;
  int id = 0;
  std::vector<int> path;
  PhraseCounters c;
  while (nextPhrase(m, cursor, &id, &path, &c)) {
    const ZetMatrixElement* e = full->getFullElement(cursor.position);
    byPosition[cursor.position] = {id, path};
    phrases.emplace_back(Place{id, path}, c, e->getSymbolID(), e->getSymbolDownLinkHandle());
  }
  Contents contents;
  for (const auto& [place, counters, symbol, downlink] : phrases) {
    Place named{-1, {}};
    if (downlink > 0) named = byPosition.count(downlink) ? byPosition[downlink] : Place{-2, {downlink}};
    contents[place] = {counters.written, counters.withSuccessor, counters.withoutPredecessor, symbol, named};
  }
  return contents;
}

// Where two contents first differ, in a line.
std::string firstDifference(const Contents& a, const Contents& b) {
  for (const auto& [place, held] : a) {
    auto it = b.find(place);
    if (it == b.end()) return "only the first has a phrase of " + std::to_string(place.second.size()) + " values in " +
                              std::to_string(place.first);
    if (it->second != held)
      return "a phrase of " + std::to_string(place.second.size()) + " values in submatrix " + std::to_string(place.first) +
             " differs (symbol " + std::to_string(std::get<3>(held)) + " against " + std::to_string(std::get<3>(it->second)) +
             ", writes " + std::to_string(std::get<0>(held)) + " against " + std::to_string(std::get<0>(it->second)) + ")";
  }
  if (a.size() != b.size()) return "the second has more phrases";
  return "";
}

int symbolsIn(const Contents& contents) {
  int n = 0;
  for (const auto& [place, held] : contents) n += std::get<3>(held) > 0;
  return n;
}

struct DeleteMatrix {
  void operator()(ZetMatrix* m) const { deleteMatrix(m); }
};
using LibraryMatrix = std::unique_ptr<ZetMatrix, DeleteMatrix>;

// The library's own text learning on a ZetMatrix, set up as the tool sets up a new model.
LibraryMatrix libraryTextModel(const std::string& path, bool words) {
  LibraryMatrix m(createAndInitMatrix());
  m->setMaxNumberOfMatrices(kSubmatricesOfNewModel);
  m->setCurrentMatrixID(0);
  m->setGlobalDefaultMatrixPropertiesForANSIText();
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(kDefaultTextPhraseLength);
  if (words) m->setMatrixAILevel(1);
  std::string name = path;
  int bytes = 0;
  EXPECT_EQ(m->updateMatrixWithANSIFile(name.data(), &bytes, 0), 1);
  silenceLibrary();
  return m;
}

Model hostTextModel(const std::string& path, bool words) {
  Model model = createLearningModel(Level::kFull);
  if (words) enableWordLevel(model.matrix());
  CorpusLearner learner(model, 0);
  EXPECT_EQ(learner.learn({path, FileKind::kText, true}).status, LearnStatus::kLearned);
  return model;
}

bool passesSelfTests(ZetMatrixMedium* m) {
  for (int id : occupiedSubmatrices(m)) {
    m->setCurrentMatrixID(id);
    if (atItsLevel(m, [](auto* level) { return level->performMatrixLinearTest(nullptr, nullptr, 0); }) != 1 ||
        atItsLevel(m, [](auto* level) { return level->performMatrixConsistencyTest(nullptr, nullptr, 0); }) != 1)
      return false;
  }
  silenceLibrary();
  return true;
}

TEST(FullLevelHost, TextLearnsAsTheFullLevelLearnsIt) {
  for (const bool words : {false, true}) {
    Model host = hostTextModel(kText, words);
    LibraryMatrix library = libraryTextModel(kText, words);
    const Contents expected = contentsOf(library.get());
    // Words that are whole phrases carry symbols at the full level, with or without the word level.
    EXPECT_GT(symbolsIn(expected), 200) << words;
    EXPECT_EQ(firstDifference(contentsOf(host.matrix()), expected), "") << "words " << words;
    EXPECT_EQ(wordSubmatrixOf(host.matrix(), 0) >= 0, words);
    EXPECT_TRUE(passesSelfTests(host.matrix())) << "words " << words;
  }
}

// The library's draws from submatrix `id` of a ZetMatrix, primed with `prime` (text), each item
// written as the full level expands it: up to the first end of a sequence, at most `count` items.
std::string libraryDraws(ZetMatrix* m, int id, const std::string& prime, int count, long long seed) {
  const int text = m->getMatrixFullInfo(id)->getCurrentMatrixIDLevelDown();
  const bool words = text >= 0;
  m->setCurrentMatrixID(id);
  m->setSuccessorRandomValue(seed);
  m->resetKernelSequence(1);
  std::vector<int> items(prime.begin(), prime.end());
  m->setCurrentMatrixID(words ? text : id);
  EXPECT_GE(m->initializeKernelSequenceWithOriginalSequence(items.data(), static_cast<int>(items.size()), 1), 0);
  m->setCurrentMatrixID(id);
  std::string out;
  for (int i = 0; i < count; ++i) {
    double probability = 0, stop = 0;
    const int* item = m->readObjexFromMatrix(&probability, &stop);
    if (item == nullptr) break;
    if (!words) {
      out.push_back(static_cast<char>(item[0]));
      continue;
    }
    int length = 0;
    int* letters = m->createPreviousLevelElementsFromOriginalSymbol(item[0], &length);
    m->setCurrentMatrixID(id);
    if (letters == nullptr && item[0] == 10) {  // the line-feed entry
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out.push_back('\n');
      continue;
    }
    EXPECT_NE(letters, nullptr);
    for (int k = 0; k < length; ++k) out.push_back(static_cast<char>(letters[k]));
    out.push_back(' ');
    std::free(letters);
  }
  silenceLibrary();
  return out;
}

TEST(FullLevelHost, TextAndWordsAreDrawnAsTheFullLevelDrawsThem) {
  Model host = hostTextModel(kText, true);
  LibraryMatrix library = libraryTextModel(kText, true);
  const int words = wordSubmatrixOf(host.matrix(), 0);
  ASSERT_GT(words, 0);
  const std::string prime = "Tom said";
  const std::vector<int> primeItems(prime.begin(), prime.end());
  std::set<std::string> known;
  std::istringstream training(tool_test::readFile(kText));
  for (std::string w; training >> w;) known.insert(w);
  for (const long long seed : {1LL, 31459LL}) {
    // Up to the first sequence end the host writes what the library draws.
    const std::string bytes = libraryDraws(library.get(), 0, prime, 300, seed);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(generateTextBytes(host.matrix(), 0, 300, seed, primeItems).substr(0, bytes.size()), bytes);
    const std::string drawn = libraryDraws(library.get(), words, prime, 60, seed);
    ASSERT_FALSE(drawn.empty());
    const std::string written = generateTextBytes(host.matrix(), words, 60, seed, primeItems);
    EXPECT_EQ(written.substr(0, drawn.size()), drawn);
    EXPECT_EQ(written, generateTextBytes(host.matrix(), words, 60, seed, primeItems)) << "the same seed, the same words";
    // Every word written is a word of the training text.
    std::istringstream stream(generateTextBytes(host.matrix(), words, 80, seed));
    int count = 0;
    for (std::string w; stream >> w; ++count) EXPECT_TRUE(known.count(w)) << "'" << w << "' is not in the text";
    EXPECT_GT(count, 40);
  }
}

TEST(FullLevelHost, ScoresAtBothLevelsAsTheLibraryScores) {
  Model host = hostTextModel(kText, true);
  LibraryMatrix library = libraryTextModel(kText, true);
  const FileScore scored = scoreFile(host.matrix(), "model", kText, -1);
  ASSERT_EQ(scored.scores.size(), 1u);
  ASSERT_EQ(scored.words.size(), 1u);

  std::string text = tool_test::readFile(kText);
  std::vector<int> items(text.begin(), text.end());
  for (int& i : items) i &= 0xFF;
  double sum = 0;
  library->setCurrentMatrixID(0);
  EXPECT_EQ(library->scoreOriginalSequence(items.data(), static_cast<int>(items.size()), nullptr, 0, &sum),
            scored.scores[0].items);
  EXPECT_DOUBLE_EQ(sum, scored.scores[0].sumOfLog2);

  int count = 0, unknown = 0, lineFeeds = 0;
  int* symbols = library->getSymbolsFromLongANSISequence(items.data(), static_cast<int>(items.size()), &count, &unknown,
                                                         &lineFeeds);
  ASSERT_NE(symbols, nullptr);
  library->setCurrentMatrixID(library->getMatrixFullInfo(0)->getCurrentMatrixIDLevelUp());
  double wordSum = 0;
  EXPECT_EQ(library->scoreOriginalSequence(symbols, count, nullptr, 0, &wordSum), scored.words[0].score.items);
  std::free(symbols);
  silenceLibrary();
  EXPECT_DOUBLE_EQ(wordSum, scored.words[0].score.sumOfLog2);
  EXPECT_EQ(scored.words[0].unknownWords, unknown);
  EXPECT_EQ(scored.words[0].score.submatrix, wordSubmatrixOf(host.matrix(), 0));
}

// Music learned by the host at the full level holds what the library's full-level procedures
// learn from the same file, and gives each submatrix the full level's keep-symbols flag.
TEST(FullLevelHost, MusicLearnsAsTheFullLevelLearnsIt) {
  struct Case {
    std::string folder;
    FileKind kind;
    bool twoValues;  // the 2-value profile, whose kern note starts the full level quantizes
  };
  int compared = 0;
  for (const Case& c : {Case{kTunes, FileKind::kMidi, false}, Case{kKern, FileKind::kKern, false},
                        Case{kKern, FileKind::kKern, true}}) {
    for (const CorpusFile& f : collectCorpusFiles({c.folder}, c.kind)) {
      Model host = createLearningModel(Level::kFull);
      Model library = createLearningModel(Level::kFull);
      if (c.twoValues)
        for (Model* m : {&host, &library}) m->matrix()->setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta();
      CorpusLearner learner(host, 0);
      const LearnOutcome outcome = learner.learn(f);
      ZetMatrix* full = fullLevelOf(library.matrix());
      std::string path = f.path;
      int notes = 0;
      const int result = c.kind == FileKind::kMidi ? full->updateMatrixWithMIDIFile(path.data(), &notes)
                                                   : full->updateMatrixWithKERNFile(path.data(), &notes);
      silenceLibrary();
      // The files that state one meter throughout (the library refuses the others).
      if (outcome.status != LearnStatus::kLearned || outcome.meterChanges != 0 || outcome.assumedFourFour || result != 1)
        continue;
      ++compared;
      EXPECT_EQ(firstDifference(contentsOf(host.matrix()), contentsOf(library.matrix())), "") << f.path;
      for (int id : occupiedSubmatrices(library.matrix()))
        EXPECT_EQ(fullLevelOf(host.matrix())->getMatrixFullInfo(id)->getKeepSymbolsWhenRemoveOverdeterminedElements(),
                  full->getMatrixFullInfo(id)->getKeepSymbolsWhenRemoveOverdeterminedElements())
            << f.path << " submatrix " << id;
    }
  }
  EXPECT_GE(compared, 4);
}

}  // namespace

namespace {

// The tool's commands on a full-level model with words.
class FullLevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run({"learn", kText, "-o", _words, "--level", "full", "--words", "-q"}).exitCode, 0);
  }
  tool_test::ToolRun run(const std::vector<std::string>& args) { return tool_test::zetmatrix(_dir.path(), args); }

  TempDir _dir;
  const std::string _words = _dir.file("words.zmx");
};

TEST_F(FullLevelTool, LearnAndPruneHoldWhatTheLibraryHolds) {
  LibraryMatrix library = libraryTextModel(kText, true);
  EXPECT_EQ(firstDifference(contentsOf(Model::load(_words).matrix()), contentsOf(library.get())), "");

  // Cutting phrases longer than three items frees most words' symbols: the full level clears the
  // downlinks that named them, so none is left pointing at a freed slot.
  const std::string pruned = _dir.file("pruned.zmx");
  ASSERT_EQ(run({"prune", _words, "--max-length", "3", "-o", pruned}).exitCode, 0);
  for (int id : occupiedSubmatrices(library.get())) {
    library->setCurrentMatrixID(id);
    ASSERT_GE(library->removeLongElements(3), 0);
  }
  silenceLibrary();
  const Contents expected = contentsOf(library.get());
  for (const auto& [place, held] : expected) EXPECT_NE(std::get<4>(held).first, -2) << "a downlink names a freed slot";
  EXPECT_EQ(firstDifference(contentsOf(Model::load(pruned).matrix()), expected), "");
  EXPECT_EQ(run({"verify", pruned}).exitCode, 0);

  // Dropping overdetermined ends keeps those that carry a symbol; the model stays sound.
  const tool_test::ToolRun over = run({"prune", _words, "--overdetermined", "-o", _dir.file("over.zmx")});
  EXPECT_EQ(over.exitCode, 0) << over.err;
  EXPECT_NE(over.out.find("that carry a symbol"), std::string::npos) << over.out;
  EXPECT_EQ(run({"verify", _dir.file("over.zmx")}).exitCode, 0);
}

TEST_F(FullLevelTool, VerifyChecksSymbolsAndDownlinks) {
  EXPECT_EQ(run({"verify", _words}).exitCode, 0);
  // Two symbol entries of the word level swap their downlinks: each names the other's word. The
  // counters and links of the tree stay sound, so only the full level's checks can see it.
  Model model = Model::load(_words);
  ZetMatrix* full = fullLevelOf(model.matrix());
  const int words = wordSubmatrixOf(model.matrix(), 0);
  std::vector<int> entries;  // positions of symbol entries (one-item phrases with a downlink)
  PhraseCursor cursor;
  cursor.submatrix = words;
  int id = 0;
  std::vector<int> path;
  PhraseCounters counters;
  while (entries.size() < 2 && nextPhrase(model.matrix(), cursor, &id, &path, &counters))
    if (path.size() == 1 && full->getFullElement(cursor.position)->getSymbolDownLinkHandle() > 0)
      entries.push_back(cursor.position);
  ASSERT_EQ(entries.size(), 2u);
  const int first = entries[0], second = entries[1];
  ZetMatrixElement* a = full->getFullElement(first);
  ZetMatrixElement* b = full->getFullElement(second);
  const int handle = a->getSymbolDownLinkHandle();
  a->setSymbolDownLinkHandle(b->getSymbolDownLinkHandle());
  b->setSymbolDownLinkHandle(handle);
  const std::string damaged = _dir.file("damaged.zmx");
  model.save(damaged);
  const tool_test::ToolRun verdict = run({"verify", damaged});
  EXPECT_EQ(verdict.exitCode, 1);
  EXPECT_NE(verdict.out.find("submatrix " + std::to_string(words) + ": linear test"), std::string::npos);
  EXPECT_NE(verdict.out.find("FAILED"), std::string::npos) << verdict.out;
}

TEST_F(FullLevelTool, GenerateAndScoreUseTheWordLevel) {
  const tool_test::ToolRun words = run({"generate", _words, "--words", "-n", "50", "-o", "-", "--seed", "5"});
  ASSERT_EQ(words.exitCode, 0) << words.err;
  Model model = Model::load(_words);
  EXPECT_EQ(words.out, generateTextBytes(model.matrix(), wordSubmatrixOf(model.matrix(), 0), 50, 5));
  const tool_test::ToolRun info = run({"info", _words});
  EXPECT_NE(info.out.find("holds the words of text submatrix 0"), std::string::npos) << info.out;
  const tool_test::ToolRun score = run({"score", _words, kText});
  EXPECT_NE(score.out.find("words of submatrix 0"), std::string::npos) << score.out;
  // A medium model has no word level, and a symbol level is not merged.
  const tool_test::ToolRun medium = run({"learn", kText, "-o", _dir.file("m.zmx"), "--words", "-q"});
  EXPECT_EQ(medium.exitCode, 2);
  EXPECT_NE(medium.err.find("full level"), std::string::npos) << medium.err;
  ASSERT_EQ(run({"learn", kText, "-o", _dir.file("w2.zmx"), "--level", "full", "--words", "-q"}).exitCode, 0);
  const tool_test::ToolRun symbols = run({"merge", _words, _dir.file("w2.zmx"), "-o", _dir.file("merged.zmx")});
  EXPECT_EQ(symbols.exitCode, 1);
  EXPECT_NE(symbols.err.find("symbols"), std::string::npos) << symbols.err;
}

// Full-level music models (they carry no symbols) merge as the library merges them.
TEST_F(FullLevelTool, MusicModelsMergeAsTheLibraryMerges) {
  std::vector<std::string> files;
  for (const CorpusFile& f : collectCorpusFiles({kTunes}, FileKind::kMidi)) files.push_back(f.path);
  ASSERT_GE(files.size(), 2u);
  const std::string a = _dir.file("a.zmx"), b = _dir.file("b.zmx"), merged = _dir.file("ab.zmx");
  ASSERT_EQ(run({"learn", files[0], "-o", a, "--level", "full", "-q"}).exitCode, 0);
  ASSERT_EQ(run({"learn", files[1], "-o", b, "--level", "full", "-q"}).exitCode, 0);
  ASSERT_EQ(run({"merge", a, b, "-o", merged}).exitCode, 0);
  Model into = Model::load(a), other = Model::load(b);
  ASSERT_EQ(fullLevelOf(into.matrix())->mergeMatrix(fullLevelOf(other.matrix()), nullptr, 0), 1);
  silenceLibrary();
  EXPECT_EQ(firstDifference(contentsOf(Model::load(merged).matrix()), contentsOf(into.matrix())), "");
  EXPECT_EQ(run({"verify", merged}).exitCode, 0);
}

}  // namespace
