// Pruning a model of the whole English book (text profile, phrase length 16).
//
// BM_Learn (the baseline) learns the book. BM_RemoveOverdetermined and BM_RemoveLong8 take a freshly
// learned model (outside the timing) and time one pruning operation each: the passes that remove
// overdetermined phrase ends, and the cut of every phrase above 8 items. BM_Generate draws 100000
// items from the model as learned and as pruned of its overdetermined ends. Counters give the
// elements and the reserved memory before and after; the program prints each median over the
// baseline's and the generation speed of the pruned model over the unpruned one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace {

constexpr int kPhraseLength = 16;
constexpr int kGeneratedItems = 100000;

const std::vector<int>& bookText() {
  static std::vector<int> text = [] {
    std::ifstream in(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> values;
    for (unsigned char b : bytes) values.push_back(b);
    return values;
  }();
  return text;
}

ZetMatrixMedium* learnedBook() {
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  m->setDefaultMatrixPropertiesForANSIText(nullptr);
  m->setMaxPhraseLengthForUpdateWithSequence(kPhraseLength);
  std::vector<int> text = bookText();
  if (m->updateMatrixWithLongINTSequenceExt(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0) != 1) {
    deleteMatrixMedium(m);
    return nullptr;
  }
  return m;
}

void recordSize(benchmark::State& state, ZetMatrixMedium* m, const char* suffix) {
  state.counters[std::string("elements_") + suffix] = m->getNumberOfMatrixElements();
  state.counters[std::string("MB_") + suffix] = static_cast<double>(m->getReservedMemory()) / 1e6;
}

void BM_Learn(benchmark::State& state) {
  for (auto _ : state) {
    ZetMatrixMedium* m = learnedBook();
    if (m == nullptr) state.SkipWithError("learning failed");
    state.PauseTiming();
    if (m) recordSize(state, m, "learned");
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(bookText().size()), benchmark::Counter::kIsIterationInvariantRate);
}

template <class Prune>
void prune(benchmark::State& state, Prune operation) {
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrixMedium* m = learnedBook();
    if (m == nullptr) {
      state.SkipWithError("learning failed");
      break;
    }
    recordSize(state, m, "before");
    state.ResumeTiming();
    const int result = operation(m);
    state.PauseTiming();
    if (result < 0) state.SkipWithError("pruning failed");
    recordSize(state, m, "after");
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
}

void BM_RemoveOverdetermined(benchmark::State& state) {
  prune(state, [](ZetMatrixMedium* m) { return m->removeOverDeterminedElements(); });
}
void BM_RemoveLong8(benchmark::State& state) {
  prune(state, [](ZetMatrixMedium* m) { return m->removeLongElements(8); });
}

void BM_Generate(benchmark::State& state) {
  ZetMatrixMedium* m = learnedBook();
  if (m == nullptr) {
    state.SkipWithError("learning failed");
    return;
  }
  if (state.range(0) == 1) m->removeOverDeterminedElements();
  recordSize(state, m, state.range(0) == 1 ? "pruned" : "learned");
  std::vector<int> start = {'T', 'h', 'e', ' '};
  for (auto _ : state) {
    m->initializeKernelSequenceWithOriginalSequence(start.data(), 4, 1);
    double probability = 0, stop = 0;
    for (int i = 0; i < kGeneratedItems; ++i) benchmark::DoNotOptimize(m->readObjexFromMatrix(&probability, &stop));
  }
  state.counters["items_per_second"] = benchmark::Counter(kGeneratedItems, benchmark::Counter::kIsIterationInvariantRate);
  deleteMatrixMedium(m);
}

BENCHMARK(BM_Learn)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RemoveOverdetermined)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RemoveLong8)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Generate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  zetSetGlobalDebugLevel(-1);
  benchmark::Initialize(&argc, argv);
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string learn = "BM_Learn/iterations:1/repeats:3";
  std::printf("\nbook: %zu bytes, phrase length %d\n", bookText().size(), kPhraseLength);
  for (const char* name : {"BM_RemoveOverdetermined/iterations:1/repeats:3", "BM_RemoveLong8/iterations:1/repeats:3"}) {
    const double t = reporter.median(name), b = reporter.median(learn);
    if (t > 0 && b > 0) std::printf("%s over learning (median time): %.3f\n", name, t / b);
  }
  reporter.printSpeedup("BM_Generate/1/iterations:3/repeats:3", "BM_Generate/0/iterations:3/repeats:3");
  benchmark::Shutdown();
  return 0;
}
