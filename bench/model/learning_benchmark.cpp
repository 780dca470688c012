// Learning and generation on a public-domain book in a text submatrix.
//
// BM_Learn/L learns the first kTextBytes characters of the book with maximal phrase length L
// (text settings: one coordinate, text normalisation, phrase matrix); BM_Baseline/L counts the
// same phrases of the same normalised text in a std::unordered_map<std::string, counters>.
// Counters: ns_per_phrase, phrases and (learning) elements created. After the runs the program
// prints the ratios the goals refer to: ns/phrase at L = 64 over L = 32, and the baseline's time
// over the learning time at each L. BM_Generate reports generated items per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/model.h"

namespace {

constexpr size_t kTextBytes = 65536;

const std::vector<int>& bookText() {
  static std::vector<int> text = [] {
    std::ifstream in(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > kTextBytes) bytes.resize(kTextBytes);
    std::vector<int> values;
    for (unsigned char b : bytes) values.push_back(b);
    return values;
  }();
  return text;
}

ZetMatrixMedium* newTextMatrix(int maxPhrase) {
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  m->setIsPhraseMatrix(1);
  m->setMatrixType(3);
  m->setCoordinateDimension(1);
  m->setPreProcessingType(1000);
  m->setMaxPhraseLengthForUpdateWithSequence(maxPhrase);
  return m;
}

// The text after normalisation: what both contestants count phrases of.
const std::vector<int>& normalisedText() {
  static std::vector<int> text = [] {
    ZetMatrixMedium* m = newTextMatrix(8);
    std::vector<int> original = bookText();
    int length = 0;
    int* out = m->getPreProcessedSequenceFromOriginalSequence(original.data(), static_cast<int>(original.size()), &length);
    std::vector<int> result(out, out + length);
    s_Free(out);
    deleteMatrixMedium(m);
    return result;
  }();
  return text;
}

double phrasesOf(long long n, long long maxPhrase) {
  const long long l = n < maxPhrase ? n : maxPhrase;
  return static_cast<double>(n * l - l * (l - 1) / 2);
}

void BM_Learn(benchmark::State& state) {
  const int maxPhrase = static_cast<int>(state.range(0));
  std::vector<int> text = bookText();
  const double phrases = phrasesOf(static_cast<long long>(normalisedText().size()), maxPhrase);
  double elements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrixMedium* m = newTextMatrix(maxPhrase);
    state.ResumeTiming();
    const int result = m->updateMatrixWithCombinedSequence(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0);
    state.PauseTiming();
    if (result != 1) state.SkipWithError("learning failed");
    elements = m->getNumberOfMatrixElements();
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
  state.counters["phrases"] = phrases;
  state.counters["elements"] = elements;
  state.counters["ns_per_phrase"] =
      benchmark::Counter(phrases * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct BaselineCounters {
  int writeCount = 0, withSuccessor = 0, withoutPredecessor = 0;
};

void BM_Baseline(benchmark::State& state) {
  const int maxPhrase = static_cast<int>(state.range(0));
  const std::vector<int>& values = normalisedText();
  const std::string text(values.begin(), values.end());
  const int n = static_cast<int>(text.size());
  const int longest = n < maxPhrase ? n : maxPhrase;
  const double phrases = phrasesOf(n, maxPhrase);
  for (auto _ : state) {
    auto* counts = new std::unordered_map<std::string, BaselineCounters>();
    for (int k = 1; k <= longest; ++k)
      for (int s = 0; s + k <= n; ++s) {
        BaselineCounters& c = (*counts)[text.substr(static_cast<size_t>(s), static_cast<size_t>(k))];
        ++c.writeCount;
        if (s + k != n) ++c.withSuccessor;
        if (k == 1 && s == 0) ++c.withoutPredecessor;
      }
    benchmark::DoNotOptimize(counts->size());
    state.PauseTiming();
    delete counts;
    state.ResumeTiming();
  }
  state.counters["phrases"] = phrases;
  state.counters["ns_per_phrase"] =
      benchmark::Counter(phrases * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Generate(benchmark::State& state) {
  const int maxPhrase = static_cast<int>(state.range(0));
  std::vector<int> text = bookText();
  ZetMatrixMedium* m = newTextMatrix(maxPhrase);
  m->updateMatrixWithCombinedSequence(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0);
  long long items = 0;
  for (auto _ : state) {
    double p = 0, stop = 0;
    int* item = m->readObjexFromMatrix(&p, &stop);
    benchmark::DoNotOptimize(item);
    ++items;
  }
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
  deleteMatrixMedium(m);
}

BENCHMARK(BM_Learn)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Generate)->Arg(8)->Arg(64);

// Collects ns/phrase per run to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("ns_per_phrase");
      if (it != run.counters.end()) nsPerPhrase_[run.benchmark_name()] = it->second.value;
    }
  }
  void printRatios() const {
    auto get = [&](const std::string& name) {
      auto it = nsPerPhrase_.find(name);
      return it == nsPerPhrase_.end() ? 0.0 : it->second;
    };
    const double l32 = get("BM_Learn/32/iterations:3"), l64 = get("BM_Learn/64/iterations:3");
    if (l32 > 0) std::printf("\nns/phrase L=64 over L=32: %.3f (goal <= 1.25)\n", l64 / l32);
    for (int l : {8, 16, 32, 64}) {
      // Names built with snprintf: GCC 12 warns falsely (-Wrestrict) on a chain of string sums.
      char learnName[64], baseName[64];
      std::snprintf(learnName, sizeof learnName, "BM_Learn/%d/iterations:3", l);
      std::snprintf(baseName, sizeof baseName, "BM_Baseline/%d/iterations:3", l);
      const double learn = get(learnName), base = get(baseName);
      if (learn > 0 && base > 0)
        std::printf("learning speed-up over the baseline at L=%d: %.2fx (goal at L=64: >= 3)\n", l, base / learn);
    }
  }

 private:
  std::map<std::string, double> nsPerPhrase_;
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
