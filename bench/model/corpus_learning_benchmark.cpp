// Learning the German corpus text at corpus scale, against a fair hash counter.
//
// BM_LearnCorpus/<KB>/<L> learns the first KB kilobytes of the text (0: the whole text) into a
// text submatrix with maximal phrase length L. BM_CounterCorpus/<KB>/<L> counts the same phrases
// of the same normalised text in a std::unordered_map keyed by std::string_view into the text,
// reserved for every phrase beforehand: what an engineer would write to count phrases. Each run
// is one iteration (the whole text at L = 64 takes a minute); use --benchmark_repetitions and
// quote medians. Times are CPU times.
//
// Counters:
//   ns_per_element  CPU time per element visited (one per phrase: a phrase is one step below its
//                   prefix's element, or one table entry);
//   bytes_per_element  the matrix's reserved memory (records, block, search aids) per matrix
//                   element; for the counter, the heap bytes its table requested per entry;
//   peak_MB         the growth of the process's peak resident memory during the run (the peak is
//                   reset before each run; exact when each benchmark runs in its own process,
//                   --benchmark_filter=...);
//   elements        matrix elements, or counter entries.
// After the table the program prints the counter's CPU time over the matrix's at each size and L
// (goal: at least 2).
//
// ZET_CORPUS_KB="100,0" (the default) chooses the sizes; ZET_CORPUS_L="16,64" the phrase lengths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/model.h"

namespace {

const std::string& corpusBytes() {
  static std::string bytes = [] {
    std::ifstream in(ZET_SHARED_DIR "/corpus/text/de-grimm-maerchen.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

std::vector<int> corpusPrefix(int kilobytes) {
  const std::string& bytes = corpusBytes();
  size_t size = kilobytes > 0 ? static_cast<size_t>(kilobytes) * 1024 : bytes.size();
  if (size > bytes.size()) size = bytes.size();
  std::vector<int> values;
  values.reserve(size);
  for (size_t i = 0; i < size; ++i) values.push_back(static_cast<unsigned char>(bytes[i]));
  return values;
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

// The text after the text normalisation: what both contestants count the phrases of.
std::string normalisedText(const std::vector<int>& original) {
  ZetMatrixMedium* m = newTextMatrix(8);
  int length = 0;
  std::vector<int> copy = original;
  int* out = m->getPreProcessedSequenceFromOriginalSequence(copy.data(), static_cast<int>(copy.size()), &length);
  std::string text;
  text.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(out[i]));
  s_Free(out);
  deleteMatrixMedium(m);
  return text;
}

long long phrasesOf(long long n, long long maxPhrase) {
  const long long l = n < maxPhrase ? n : maxPhrase;
  return n * l - l * (l - 1) / 2;
}

// The process's peak resident memory (VmHWM) and current resident memory, in kB; writing 5 to
// clear_refs resets the peak to the current size.
long long statusKilobytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, keyLength, key) == 0) return std::atoll(line.c_str() + keyLength + 1);
  return 0;
}
void resetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

void setCommonCounters(benchmark::State& state, long long phrases, double elements, double bytes, long long rssBefore) {
  state.counters["phrases"] = static_cast<double>(phrases);
  state.counters["elements"] = elements;
  state.counters["bytes_per_element"] = elements > 0 ? bytes / elements : 0;
  state.counters["peak_MB"] = static_cast<double>(statusKilobytes("VmHWM:") - rssBefore) / 1024.0;
  state.counters["ns_per_element"] = benchmark::Counter(static_cast<double>(phrases) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_LearnCorpus(benchmark::State& state) {
  const int kilobytes = static_cast<int>(state.range(0));
  const int maxPhrase = static_cast<int>(state.range(1));
  std::vector<int> text = corpusPrefix(kilobytes);
  const long long phrases = phrasesOf(static_cast<long long>(normalisedText(text).size()), maxPhrase);
  double elements = 0, bytes = 0;
  long long rssBefore = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrixMedium* m = newTextMatrix(maxPhrase);
    rssBefore = statusKilobytes("VmRSS:");
    resetPeak();
    state.ResumeTiming();
    const int result = m->updateMatrixWithCombinedSequence(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0);
    state.PauseTiming();
    if (result != 1) state.SkipWithError("learning failed");
    elements = m->getNumberOfMatrixElements();
    bytes = static_cast<double>(m->getReservedMemory());
    setCommonCounters(state, phrases, elements, bytes, rssBefore);
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
}

// Counts the heap bytes the counter's table requests (nodes and buckets).
size_t gCounterBytes = 0;
template <class T>
struct CountingAllocator {
  using value_type = T;
  CountingAllocator() = default;
  template <class U>
  CountingAllocator(const CountingAllocator<U>&) {}
  T* allocate(size_t n) {
    gCounterBytes += n * sizeof(T);
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    gCounterBytes -= n * sizeof(T);
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const CountingAllocator<U>&) const { return true; }
};

struct PhraseCounters {
  int writeCount = 0, withSuccessor = 0, withoutPredecessor = 0;
};
using PhraseCounter = std::unordered_map<std::string_view, PhraseCounters, std::hash<std::string_view>,
                                         std::equal_to<std::string_view>,
                                         CountingAllocator<std::pair<const std::string_view, PhraseCounters>>>;

void BM_CounterCorpus(benchmark::State& state) {
  const int kilobytes = static_cast<int>(state.range(0));
  const int maxPhrase = static_cast<int>(state.range(1));
  const std::string text = normalisedText(corpusPrefix(kilobytes));
  const int n = static_cast<int>(text.size());
  const int longest = n < maxPhrase ? n : maxPhrase;
  const long long phrases = phrasesOf(n, maxPhrase);
  const std::string_view all(text);
  double elements = 0, bytes = 0;
  long long rssBefore = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rssBefore = statusKilobytes("VmRSS:");
    resetPeak();
    state.ResumeTiming();
    auto* counts = new PhraseCounter();
    counts->reserve(static_cast<size_t>(phrases));
    for (int k = 1; k <= longest; ++k)
      for (int s = 0; s + k <= n; ++s) {
        PhraseCounters& c = (*counts)[all.substr(static_cast<size_t>(s), static_cast<size_t>(k))];
        ++c.writeCount;
        if (s + k != n) ++c.withSuccessor;
        if (k == 1 && s == 0) ++c.withoutPredecessor;
      }
    benchmark::DoNotOptimize(counts->size());
    state.PauseTiming();
    elements = static_cast<double>(counts->size());
    bytes = static_cast<double>(gCounterBytes);
    setCommonCounters(state, phrases, elements, bytes, rssBefore);
    delete counts;
    state.ResumeTiming();
  }
}

std::vector<long long> listFromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  std::stringstream in(value != nullptr && *value != '\0' ? value : fallback);
  std::vector<long long> list;
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) list.push_back(std::atoll(item.c_str()));
  return list;
}

std::string runName(const char* benchmark, long long kilobytes, long long maxPhrase) {
  char name[96];
  std::snprintf(name, sizeof name, "%s/%lld/%lld/iterations:1", benchmark, kilobytes, maxPhrase);
  return name;
}

// Remembers the median CPU time of every benchmark (the single run without repetitions).
class CpuMedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !medians_.count(run.run_name.str())))
        medians_[run.run_name.str()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double cpuMedian(const std::string& name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  if (corpusBytes().empty()) {
    std::fprintf(stderr, "the corpus text %s is missing\n", ZET_SHARED_DIR "/corpus/text/de-grimm-maerchen.txt");
    return 1;
  }
  const std::vector<long long> sizes = listFromEnvironment("ZET_CORPUS_KB", "100,0");
  const std::vector<long long> lengths = listFromEnvironment("ZET_CORPUS_L", "16,64");
  for (long long kb : sizes)
    for (long long l : lengths) {
      benchmark::RegisterBenchmark("BM_LearnCorpus", BM_LearnCorpus)
          ->Args({kb, l})
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
      benchmark::RegisterBenchmark("BM_CounterCorpus", BM_CounterCorpus)
          ->Args({kb, l})
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  benchmark::Initialize(&argc, argv);
  CpuMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (long long kb : sizes)
    for (long long l : lengths) {
      const std::string learn = runName("BM_LearnCorpus", kb, l), counter = runName("BM_CounterCorpus", kb, l);
      const double t = reporter.cpuMedian(learn), b = reporter.cpuMedian(counter);
      if (t > 0 && b > 0)
        std::printf("matrix speed vs counter, %lld KB (0: whole text), L = %lld: %.2fx (CPU median %.2f s vs %.2f s; goal >= 2)\n",
                    kb, l, b / t, t, b);
    }
  benchmark::Shutdown();
  return 0;
}
