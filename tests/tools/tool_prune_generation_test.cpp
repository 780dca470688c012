// `zetmatrix prune --overdetermined` keeps what a model generates: a model and its pruned copy give
// the same text bytes, the same MIDI files and the same generated items for every seed tried, on
// text, on the demo tunes and on integer series, also when going on from a kernel saved with the
// model, while the copy is much smaller. For a cut with --max-length below the contexts the
// generator draws from, prune says that generation can differ.
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_test_util.h"
#include "zetmatrix/zetmatrix.h"

using namespace tool_test;

namespace {

constexpr int kSeeds[] = {1, 2, 3, 4, 5};
constexpr int kSequenceEnd = INT_MIN;  // marks a generated sequence's end among the items

std::string demoTunes() { return (std::filesystem::path(ZET_DEMO_TEXT).parent_path() / "tunes").string(); }

// A model file opened with the library, closed again at the end of the scope.
class LoadedModel {
 public:
  explicit LoadedModel(const std::string& path) {
    std::string name = path;
    _m = createAndInitMatrixMediumWithFile(name.data(), -1);
    zetSetGlobalDebugOutputDevice(0);
  }
  ~LoadedModel() {
    if (_m != nullptr) deleteMatrixMedium(_m);
  }
  LoadedModel(const LoadedModel&) = delete;
  LoadedModel& operator=(const LoadedModel&) = delete;
  ZetMatrixMedium* operator->() const { return _m; }
  ZetMatrixMedium* get() const { return _m; }

  std::vector<int> occupied() const {
    std::vector<int> ids;
    for (int id = 0; _m != nullptr && id < _m->getMaxNumberOfMatrices(); ++id) {
      const ZetMatrixMediumInfo* info = _m->getMatrixMediumInfo(id);
      if (info != nullptr && info->getNumberOfWriteElements() > 0) ids.push_back(id);
    }
    return ids;
  }

  long long elements() const {
    long long total = 0;
    for (const int id : occupied()) total += _m->getMatrixMediumInfo(id)->getNumberOfMatrixElements();
    return total;
  }

  // count generation steps from a fresh kernel, as `generate` runs them: every item's values,
  // kSequenceEnd where a sequence ended (two ends in a row end the run).
  std::vector<int> generate(int id, int count, int seed) const {
    _m->setCurrentMatrixID(id);
    _m->setSuccessorRandomValue(seed);
    _m->resetKernelSequence(1);
    return goOn(count);
  }

  // count generation steps of the current submatrix from its kernel and generator as they stand.
  std::vector<int> goOn(int count) const {
    const int c = _m->getMatrixMediumInfo()->getCoordinateDimension();
    std::vector<int> items;
    bool lastWasEnd = false;
    for (int step = 0; step < count; ++step) {
      double probability = 0, stop = 0;
      const int* item = _m->readObjexFromMatrix(&probability, &stop);
      if (item == nullptr) {
        items.push_back(kSequenceEnd);
        if (lastWasEnd) break;
        lastWasEnd = true;
        continue;
      }
      lastWasEnd = false;
      items.insert(items.end(), item, item + c);
    }
    return items;
  }

 private:
  ZetMatrixMedium* _m = nullptr;
};

ToolRun prune(const TempDir& dir, const std::string& model, const std::string& pruned,
              std::vector<std::string> options) {
  std::vector<std::string> args = {"prune", model, "-o", pruned};
  args.insert(args.end(), options.begin(), options.end());
  return zetmatrix(dir.path(), args);
}

// The bytes `zetmatrix generate` writes for one seed (extra: how to choose the submatrix).
std::string generatedFile(const TempDir& dir, const std::string& model, const std::string& name, int seed,
                          const std::vector<std::string>& extra) {
  const std::string output = dir.file(name);
  std::vector<std::string> args = {"generate", model, "-n", "400", "--seed", std::to_string(seed), "-o", output};
  args.insert(args.end(), extra.begin(), extra.end());
  const ToolRun run = zetmatrix(dir.path(), args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return readFile(output);
}

// Every occupied submatrix of both models generates the same items for every seed.
void expectSameItems(const std::string& model, const std::string& pruned, int count) {
  const LoadedModel before(model), after(pruned);
  ASSERT_NE(before.get(), nullptr);
  ASSERT_NE(after.get(), nullptr);
  ASSERT_EQ(before.occupied(), after.occupied());
  for (const int id : before.occupied())
    for (const int seed : kSeeds) {
      const std::vector<int> expected = before.generate(id, count, seed);
      EXPECT_GT(expected.size(), static_cast<size_t>(count) / 2) << "submatrix " << id << " hardly generates";
      EXPECT_EQ(expected, after.generate(id, count, seed)) << "submatrix " << id << ", seed " << seed;
    }
}

}  // namespace

// The reported case: seeds 2 and 3 parted from the model once a context lost its only
// continuation and the generator fell back to a shorter context that ends sequences more often.
TEST(PruneGeneration, TextGivesTheSameBytesForEverySeed) {
  TempDir dir;
  const std::string model = dir.file("t.zmx"), pruned = dir.file("od.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", ZET_DEMO_TEXT, "-o", model, "--max-length", "12", "-q"}).exitCode, 0);
  const ToolRun run = prune(dir, model, pruned, {"--overdetermined"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("generation: the same items for every seed"), std::string::npos) << run.out;
  EXPECT_LT(LoadedModel(pruned).elements() * 2, LoadedModel(model).elements());  // more than half went

  for (const int seed : kSeeds) {
    const std::string expected = generatedFile(dir, model, "a.txt", seed, {});
    EXPECT_EQ(expected.size(), 400u);
    EXPECT_EQ(expected, generatedFile(dir, pruned, "b.txt", seed, {})) << "seed " << seed;
  }
  expectSameItems(model, pruned, 2000);
}

// A model saved in the middle of a generation keeps its kernel and its generator's state; after
// the prune, going on from there draws the same. (After 5 steps of seed 2 the kernel is a context
// whose only continuation goes, so the pruned model's kernel must be placed again.)
TEST(PruneGeneration, AModelSavedMidGenerationGoesOnTheSame) {
  TempDir dir;
  const std::string learned = dir.file("t.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", ZET_DEMO_TEXT, "-o", learned, "--max-length", "12", "-q"}).exitCode, 0);
  for (const int steps : {5, 7, 8, 13}) {
    const std::string model = dir.file("saved.zmx"), pruned = dir.file("od.zmx");
    {
      const LoadedModel m(learned);
      ASSERT_NE(m.get(), nullptr);
      m.generate(0, steps, 2);
      std::string name = model;
      ASSERT_EQ(s_saveMatrixToDisk_Medium(m.get(), name.data()), 1);
    }
    const ToolRun run = prune(dir, model, pruned, {"--overdetermined"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const LoadedModel before(model), after(pruned);
    before->setCurrentMatrixID(0);
    after->setCurrentMatrixID(0);
    EXPECT_EQ(before.goOn(500), after.goOn(500)) << "saved after " << steps << " steps";
  }
}

// Tunes learned with phrases of 32 notes draw from long contexts; every submatrix (melodies,
// chords, drums in three meters) generates the same after the removal.
TEST(PruneGeneration, TunesGiveTheSameNotesInEverySubmatrix) {
  TempDir dir;
  const std::string model = dir.file("tunes.zmx"), pruned = dir.file("od.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", demoTunes(), "-o", model, "--max-length", "32", "-q"}).exitCode, 0);
  const ToolRun run = prune(dir, model, pruned, {"--overdetermined"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("generation: the same items for every seed"), std::string::npos) << run.out;
  EXPECT_LT(LoadedModel(pruned).elements() * 2, LoadedModel(model).elements());
  expectSameItems(model, pruned, 1500);
}

// The README's example: music learned as `learn` does by default, cut to 8 notes and freed of
// overdetermined ends, writes the same MIDI file for each meter and seed.
TEST(PruneGeneration, TheReadmeExampleWritesTheSameMidiFiles) {
  TempDir dir;
  const std::string model = dir.file("tunes.zmx"), pruned = dir.file("small.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", demoTunes(), "-o", model, "-q"}).exitCode, 0);
  const ToolRun run = prune(dir, model, pruned, {"--max-length", "8", "--overdetermined"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("generation: the same items for every seed"), std::string::npos) << run.out;
  EXPECT_LT(LoadedModel(pruned).elements() * 2, LoadedModel(model).elements());
  for (const std::string meter : {"4/4", "6/8", "3/8"})
    for (const int seed : kSeeds) {
      const std::string expected = generatedFile(dir, model, "a.mid", seed, {"--meter", meter});
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(expected, generatedFile(dir, pruned, "b.mid", seed, {"--meter", meter}))
          << meter << ", seed " << seed;
    }
  expectSameItems(model, pruned, 1000);
}

// Integer series, drawn at random with sequence ends: the series profile with the successor draw
// and the stop items switched on, so that each context's end fraction takes part in every draw.
TEST(PruneGeneration, IntegerSeriesGiveTheSameItems) {
  TempDir dir;
  const std::string model = dir.file("series.zmx"), pruned = dir.file("od.zmx");
  {
    ZetMatrixMedium* m = createAndInitMatrixMedium();
    ASSERT_NE(m, nullptr);
    m->setCurrentMatrixID(0);
    ASSERT_EQ(m->setDefaultMatrixPropertiesForIntegerSeries(nullptr), 1);
    ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
    m->setMaxPhraseLengthForUpdateWithSequence(12);
    info->setSucessorMethod(3);
    ASSERT_EQ(info->setEnableStopItem(1), 1);
    ASSERT_EQ(info->setUseEndOfSequence(1), 1);
    // 30 random walks of 20 to 59 steps between -3 and +3.
    unsigned state = 12345;
    auto next = [&state](unsigned range) {
      state = state * 1103515245u + 12345u;
      return static_cast<int>((state >> 16) % range);
    };
    for (int walk = 0; walk < 30; ++walk) {
      std::vector<int> series;
      int value = 0;
      for (int i = 20 + next(40); i > 0; --i) series.push_back(value += next(7) - 3);
      ASSERT_EQ(m->updateMatrixWithLongINTSequence(series.data(), static_cast<int>(series.size())), 1);
    }
    std::string name = model;
    ASSERT_EQ(s_saveMatrixToDisk_Medium(m, name.data()), 1);
    deleteMatrixMedium(m);
    zetSetGlobalDebugOutputDevice(0);
  }
  const ToolRun run = prune(dir, model, pruned, {"--overdetermined"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("generation: the same items for every seed"), std::string::npos) << run.out;
  EXPECT_LT(LoadedModel(pruned).elements() * 2, LoadedModel(model).elements());
  expectSameItems(model, pruned, 2000);
}

// A cut below the contexts the generator reads is not hidden: prune names the submatrix and how
// far its contexts reach, and the text does differ; a cut at the learned length changes nothing.
TEST(PruneGeneration, ACutIntoTheContextsSaysThatGenerationCanDiffer) {
  TempDir dir;
  const std::string model = dir.file("t.zmx"), pruned = dir.file("p.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", ZET_DEMO_TEXT, "-o", model, "--max-length", "12", "-q"}).exitCode, 0);

  ToolRun run = prune(dir, model, pruned, {"--max-length", "8"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("generation can differ: --max-length 8 cuts contexts the generator draws from in submatrices "
                         "0 (up to 11 items); contexts of up to 7 items keep their successors"),
            std::string::npos)
      << run.out;
  int differing = 0;
  for (const int seed : kSeeds)
    differing += generatedFile(dir, model, "a.txt", seed, {}) != generatedFile(dir, pruned, "b.txt", seed, {});
  EXPECT_GT(differing, 0);

  run = prune(dir, model, pruned, {"--max-length", "12"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("generation: the same items for every seed"), std::string::npos) << run.out;
}
