// Building the symbol level of a whole book against learning the same book at the basic level.
//
// BM_BasicLevel learns the whole English book into submatrix 0 of a full matrix with the text
// profile (phrase length 64; every whole word gets its symbol on the way). BM_SymbolLevel takes a
// matrix that has learned the book (outside the timing) and builds its symbol level with
// updateMatrixFromBasicLevel: segmentation into words, learning the word sequence in the symbol
// submatrix, and the downlinks. Both report words per second; the program prints the symbol level's
// median time over the basic level's (goal: at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/symbols.h"

namespace {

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

double wordsOf(const std::vector<int>& text) {
  double words = 0;
  bool inWord = false;
  for (int v : text) {
    const bool separator = v <= 32 || v == 160;
    if (!separator && !inWord) ++words;
    inWord = !separator;
  }
  return words;
}

ZetMatrix* newTextHierarchy() {
  ZetMatrix* m = createAndInitMatrix();
  m->setMatrixAILevel(1);
  m->setDefaultMatrixPropertiesForANSIText(nullptr);
  return m;
}

bool learnBook(ZetMatrix* m) {
  std::vector<int> text = bookText();
  return m->updateMatrixWithLongINTSequenceExt(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0) == 1;
}

void BM_BasicLevel(benchmark::State& state) {
  const double words = wordsOf(bookText());
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrix* m = newTextHierarchy();
    state.ResumeTiming();
    if (!learnBook(m)) state.SkipWithError("learning failed");
    state.PauseTiming();
    state.counters["symbols"] = m->getNumberOfSymbols();
    deleteMatrix(m);
    state.ResumeTiming();
  }
  state.counters["words_per_second"] =
      benchmark::Counter(words, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SymbolLevel(benchmark::State& state) {
  const double words = wordsOf(bookText());
  std::vector<int> text = bookText();
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrix* m = newTextHierarchy();
    if (!learnBook(m)) state.SkipWithError("learning failed");
    zetSetGlobalDebugLevel(-1);  // unknown-word warnings are not part of the measurement
    state.ResumeTiming();
    const int result = m->updateMatrixFromBasicLevel(text.data(), static_cast<int>(text.size()));
    state.PauseTiming();
    if (result != 1) state.SkipWithError("symbol level failed");
    state.counters["symbol_elements"] = m->getMatrixFullInfo(1)->getNumberOfMatrixElements();
    deleteMatrix(m);
    state.ResumeTiming();
  }
  state.counters["words_per_second"] =
      benchmark::Counter(words, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BasicLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SymbolLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double basic = reporter.median("BM_BasicLevel/iterations:1/repeats:3");
  const double symbols = reporter.median("BM_SymbolLevel/iterations:1/repeats:3");
  std::printf("\nwords in the book: %.0f\n", wordsOf(bookText()));
  if (basic > 0 && symbols > 0)
    std::printf("symbol level over basic level (median time): %.3f (goal <= 2)\n", symbols / basic);
  benchmark::Shutdown();
  return 0;
}
