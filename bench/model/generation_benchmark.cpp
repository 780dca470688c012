// Generation and the context walk on a model of a public-domain book (text submatrix: one
// coordinate, text normalisation, phrase matrix, successor method 3).
//
// BM_Generate/L/incremental/run generates runs of `run` items with `readObjexFromMatrix` from a
// model of the first kTextBytes characters learned with maximal phrase length L, each from an
// empty kernel and the same seed; incremental 0 walks every suffix of the kernel from the root and
// preprocesses the whole original kernel at every step (generation as it was), 1 uses the
// incremental kernel search and extends the preprocessed kernel. Both produce the same items. BM_ContextWalk/64 scores the whole book with
// `walkContextsOfPreProcessedSequence` on a model of the whole book at L = 64, and BM_Score/64/x
// scores it with `scoreOriginalSequence` (x = 0: every context looked up from the root, the
// baseline; 1: the context walk).
// After the runs the program prints, per L, the speed-up of the incremental search over the
// search from the root (the baseline of the same run), the cost at L = 64 over the cost at 8 and
// the speed-up of scoring.
// Timing is CPU time; use --benchmark_repetitions and random interleaving on a shared machine and
// read the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/internal/reference_walks.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/model.h"

namespace {

constexpr size_t kTextBytes = 65536;
// Items per run of BM_Generate (each run starts from an empty kernel with the same seed).
constexpr int kItemsPerRun = 30000;
constexpr int kItemsPerLongRun = 120000;

std::vector<int> readBytes(const char* path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (limit > 0 && bytes.size() > limit) bytes.resize(limit);
  return std::vector<int>(bytes.begin(), bytes.end());
}

const std::vector<int>& bookStart() {
  static std::vector<int> text = readBytes(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", kTextBytes);
  return text;
}

// The whole English corpus text (the shared corpus when it is there, else the test copy).
const std::vector<int>& wholeBook() {
  static std::vector<int> text = [] {
    std::vector<int> t = readBytes("/work/shared/corpus/text/en-tom-sawyer.txt", 0);
    return t.empty() ? readBytes(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", 0) : t;
  }();
  return text;
}

struct MediumDeleter {
  void operator()(ZetMatrixMedium* m) const { deleteMatrixMedium(m); }
};
using MediumPtr = std::unique_ptr<ZetMatrixMedium, MediumDeleter>;

MediumPtr learnText(const std::vector<int>& text, int maxPhrase) {
  MediumPtr m(createAndInitMatrixMedium());
  m->setIsPhraseMatrix(1);
  m->setMatrixType(3);
  m->setCoordinateDimension(1);
  m->setPreProcessingType(1000);
  m->setMaxPhraseLengthForUpdateWithSequence(maxPhrase);
  std::vector<int> copy = text;
  m->updateMatrixWithCombinedSequence(copy.data(), static_cast<int>(copy.size()), 3, 1, 1000, 0);
  m->setSucessorMethod(3);
  return m;
}

// One learned model per maximal length, shared by both variants.
ZetMatrixMedium* modelOf(int maxPhrase) {
  static std::map<int, MediumPtr> models;
  MediumPtr& m = models[maxPhrase];
  if (!m) m = learnText(bookStart(), maxPhrase);
  return m.get();
}

void BM_Generate(benchmark::State& state) {
  const int maxPhrase = static_cast<int>(state.range(0));
  const int run = static_cast<int>(state.range(2));
  ZetMatrixMedium* m = modelOf(maxPhrase);
  zet::ReferenceWalks walks(state.range(1) == 0);
  int longestOriginal = 0;
  for (auto _ : state) {
    // Every run is the same: the same seed from an empty kernel.
    m->setSuccessorRandomValue(12345);
    m->initializeKernelSequenceWithOriginalSequence(nullptr, 0, 0);
    for (int i = 0; i < run; ++i) {
      double p = 0, stop = 0;
      int* item = m->readObjexFromMatrix(&p, &stop);
      benchmark::DoNotOptimize(item);
    }
    longestOriginal = std::max(longestOriginal, m->getLengthOfKernelOriginalSequence());
  }
  state.counters["items_per_second"] =
      benchmark::Counter(static_cast<double>(run), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kernel"] = m->getLengthOfKernelPreProcessedSequence();
  // The original kernel at the end of a run: with the text normalisation it keeps the original
  // items that collapsed into fewer preprocessed ones, so it can be far longer than the
  // preprocessed kernel (at L = 8 this seed falls into a loop of hyphens and line feeds after
  // about 75,000 items, in which the original kernel grows by one item per item).
  state.counters["original"] = longestOriginal;
}

// The model of the whole book at L = 64, and the book normalised as its preprocessing does.
ZetMatrixMedium* wholeBookModel() {
  static MediumPtr m = learnText(wholeBook(), 64);
  return m.get();
}

const std::vector<int>& wholeBookNormalised() {
  static std::vector<int> normalised = [] {
    std::vector<int> original = wholeBook();
    int length = 0;
    int* out = wholeBookModel()->getPreProcessedSequenceFromOriginalSequence(
        original.data(), static_cast<int>(original.size()), &length);
    std::vector<int> n(out, out + length);
    s_Free(out);
    return n;
  }();
  return normalised;
}

void BM_ContextWalk(benchmark::State& state) {
  ZetMatrixMedium* m = wholeBookModel();
  std::vector<int> normalised = wholeBookNormalised();
  std::vector<int> handles(normalised.size());
  std::vector<double> probabilities(normalised.size());
  double bits = 0;
  for (auto _ : state) {
    m->walkContextsOfPreProcessedSequence(normalised.data(), static_cast<int>(normalised.size()), handles.data(),
                                          probabilities.data(), static_cast<int>(normalised.size()));
    benchmark::DoNotOptimize(probabilities.data());
  }
  for (double p : probabilities) bits -= p > 0 ? std::log2(p) : 0;
  state.counters["items_per_second"] = benchmark::Counter(
      static_cast<double>(normalised.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["items"] = static_cast<double>(normalised.size());
  state.counters["bits_per_item"] = bits / static_cast<double>(normalised.size());
}

// BM_Score/L:64/incremental: `scoreOriginalSequence` of the whole book under its L = 64 model;
// incremental 0 looks every context up from the root (the scoring as it was), 1 extends the walks
// of the suffixes by one item per item. Both give the same bits.
void BM_Score(benchmark::State& state) {
  ZetMatrixMedium* m = wholeBookModel();
  std::vector<int> book = wholeBook();
  zet::ReferenceWalks walks(state.range(1) == 0);
  double sum = 0;
  int items = 0;
  for (auto _ : state) {
    items = m->scoreOriginalSequence(book.data(), static_cast<int>(book.size()), nullptr, 0, &sum);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["items_per_second"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["items"] = items;
  state.counters["bits_per_item"] = items > 0 ? -sum / items : 0;
}

BENCHMARK(BM_Generate)
    ->ArgsProduct({{4, 8, 16, 32, 64}, {0, 1}, {kItemsPerRun}})
    ->ArgNames({"L", "incremental", "run"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
// Runs long enough for L = 8 to fall into the hyphen loop.
BENCHMARK(BM_Generate)
    ->ArgsProduct({{8}, {0, 1}, {kItemsPerLongRun}})
    ->ArgNames({"L", "incremental", "run"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ContextWalk)->Arg(64)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Score)
    ->Args({64, 0})
    ->Args({64, 1})
    ->ArgNames({"L", "incremental"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Collects items per second (median when repeated) to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      auto it = run.counters.find("items_per_second");
      if (it == run.counters.end()) continue;
      std::string name = run.run_name.str();
      if (run.run_type != Run::RT_Aggregate && medians_.count(name)) continue;  // the median replaces it
      if (run.run_type == Run::RT_Aggregate || !medians_.count(name)) medians_[name] = it->second.value;
    }
  }
  void printRatios() const {
    auto find = [&](const std::string& prefix) {
      for (const auto& [name, value] : medians_)
        if (name.rfind(prefix, 0) == 0) return value;
      return 0.0;
    };
    auto rate = [&](int l, int incremental, int run = kItemsPerRun) {
      return find("BM_Generate/L:" + std::to_string(l) + "/incremental:" + std::to_string(incremental) +
                  "/run:" + std::to_string(run) + "/");
    };
    std::printf("\n   L  from root (items/s)  incremental (items/s)  speed-up\n");
    for (int l : {4, 8, 16, 32, 64}) {
      const double before = rate(l, 0), after = rate(l, 1);
      if (before > 0 && after > 0) std::printf("%4d  %19.0f  %21.0f  %7.2fx\n", l, before, after, after / before);
    }
    auto score = [&](int incremental) { return find("BM_Score/L:64/incremental:" + std::to_string(incremental) + "/"); };
    if (rate(8, 0, kItemsPerLongRun) > 0 && rate(8, 1, kItemsPerLongRun) > 0)
      std::printf("L=8, runs of %d items (into the hyphen loop): %.0f items/s before, %.0f after, %.2fx\n",
                  kItemsPerLongRun, rate(8, 0, kItemsPerLongRun), rate(8, 1, kItemsPerLongRun),
                  rate(8, 1, kItemsPerLongRun) / rate(8, 0, kItemsPerLongRun));
    if (score(0) > 0 && score(1) > 0)
      std::printf("scoring the whole book at L=64: from root %.0f items/s, context walk %.0f items/s, %.2fx\n", score(0),
                  score(1), score(1) / score(0));
    if (rate(8, 1) > 0 && rate(64, 1) > 0)
      std::printf("incremental cost per item at L=64 over L=8: %.2f (goal <= 2)\n", rate(8, 1) / rate(64, 1));
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
