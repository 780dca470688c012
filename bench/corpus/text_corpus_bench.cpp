// Text corpus: learning a text file against learning the same bytes from memory
// (updateMatrixWithLongANSISequence), and generation speed.
//
// The texts are the public-domain books of the shared corpus (../shared/corpus/text), cut to the
// size of each run; the fixtures of tests/data serve when the shared corpus is not there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/ratio_reporter.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file yields an empty string, which book() takes as the signal to fall back.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& book() {
  // The book is loaded once. The shared corpus copy is tried first and the test fixture second; if
  // both are missing the text is empty and every run learns zero bytes.
  static const std::string text = [] {
    std::string t = readAll(ZET_TEST_DATA_DIR "/../../../shared/corpus/text/en-tom-sawyer.txt");
    if (t.empty()) t = readAll(ZET_TEST_DATA_DIR "/corpus/text/en-tom-sawyer-1.txt");
    return t;
  }();
  return text;
}

// The first `bytes` bytes of the book as a file of their own.
std::string bookFile(size_t bytes) {
  // The process id and the size in the name keep concurrent runs and the two sizes from sharing a
  // file. If fopen fails, the path is still returned but no file exists.
  const std::string path = "/tmp/zet_corpus_bench_" + std::to_string(getpid()) + "_" + std::to_string(bytes) + ".txt";
  FILE* f = fopen(path.c_str(), "wb");
  if (f != nullptr) {
    fwrite(book().data(), 1, std::min(bytes, book().size()), f);
    fclose(f);
  }
  return path;
}

ZetMatrixMedium* textMatrix() {
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  m->setGlobalDefaultMatrixPropertiesForANSIText();
  return m;
}

void BM_LearnTextFile(benchmark::State& state) {
  zetSetGlobalDebugLevel(-1);
  // bytes is capped at the book size. With a short fallback fixture, both registered sizes may
  // learn the same bytes, and the throughput uses the capped count.
  const size_t bytes = std::min(static_cast<size_t>(state.range(0)), book().size());
  const std::string path = bookFile(bytes);
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrixMedium* m = textMatrix();
    state.ResumeTiming();
    int n = 0;
    benchmark::DoNotOptimize(m->updateMatrixWithANSIFile(const_cast<char*>(path.c_str()), &n, 0));
    state.PauseTiming();
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  // The file is removed only after all iterations have run.
  std::remove(path.c_str());
}

// Baseline: the same bytes, already in memory, into a submatrix set up as the file learner does.
void BM_LearnTextFromMemory(benchmark::State& state) {
  zetSetGlobalDebugLevel(-1);
  const size_t bytes = std::min(static_cast<size_t>(state.range(0)), book().size());
  std::vector<int> items(book().begin(), book().begin() + static_cast<long>(bytes));
  // Masking with 0xFF keeps each value in 0..255 even where char is signed, so byte 0xE9 becomes
  // 233 rather than -23.
  for (int& v : items) v &= 0xFF;
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrixMedium* m = textMatrix();
    // Submatrix defaults are added on top of textMatrix's global ones while timing is paused, so
    // only the sequence update is measured.
    m->setDefaultMatrixPropertiesForANSIText(nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(m->updateMatrixWithLongANSISequence(items.data(), static_cast<int>(items.size())));
    state.PauseTiming();
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_GenerateText(benchmark::State& state) {
  zetSetGlobalDebugLevel(-1);
  // The model is learned once from 100000 bytes outside the loop, so only generation is timed.
  const std::string path = bookFile(100000);
  ZetMatrixMedium* m = textMatrix();
  int n = 0;
  m->updateMatrixWithANSIFile(const_cast<char*>(path.c_str()), &n, 0);
  m->setCurrentMatrixID(0);
  const std::string out = "/tmp/zet_corpus_bench_out_" + std::to_string(getpid()) + ".txt";
  // range(0) is the number of items per iteration, 10000 as registered. Each iteration writes the
  // same output file.
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(m->readAnsiObjexsAndWriteToAnsiFile(count, const_cast<char*>(out.c_str())));
  state.SetItemsProcessed(state.iterations() * count);
  deleteMatrixMedium(m);
  std::remove(path.c_str());
  std::remove(out.c_str());
}

}  // namespace

BENCHMARK(BM_LearnTextFromMemory)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LearnTextFile)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GenerateText)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // For each size, the file median is divided by the memory median, so 44 ms over 40 ms prints
  // 1.100x. A missing median skips the line.
  for (const char* size : {"20000", "100000"}) {
    const std::string file = std::string("BM_LearnTextFile/") + size + "/repeats:5";
    const std::string memory = std::string("BM_LearnTextFromMemory/") + size + "/repeats:5";
    const double f = reporter.median(file), m = reporter.median(memory);
    if (f > 0 && m > 0)
      std::printf("learning from a file costs %.3fx learning the same %s bytes from memory (goal <= 1.10x)\n", f / m,
                  size);
  }
  const double generated = reporter.median("BM_GenerateText/10000/repeats:5");
  // The median is in milliseconds, the registered unit. For example, 10000 items in 50 ms gives
  // 10000 / 0.05 = 200000 items per second.
  if (generated > 0) std::printf("generation: %.0f items per second (median)\n", 10000.0 / (generated / 1000.0));
  return 0;
}
