// Saving and loading a matrix of 5 million elements, each beside one plain fwrite or fread of the
// same number of bytes in the same iteration. Counters: MB/s of both and their ratio
// (matrix file speed / plain speed; 1.0 means as fast as the plain transfer).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"

namespace {

constexpr int kSide = 2237;  // kSide x kSide vectors (i, j) plus kSide prefixes: 5 million elements

struct Fixture {
  ZetMatrixBase* matrix = nullptr;
  std::string path = "/tmp/zet_file_bench_" + std::to_string(getpid()) + ".zmx";
  std::string plain = "/tmp/zet_file_bench_plain_" + std::to_string(getpid()) + ".bin";
  size_t bytes = 0;

  // The tree of all vectors (i, j), 0 <= i, j < kSide, in submatrix 0, laid out field after field
  // as the writes of a dense training run leave it (built directly: millions of writes would make
  // the setup longer than the measurement).
  Fixture() {
    matrix = createAndInitMatrixBase();
    zetSetGlobalDebugOutputDevice(0);
    const int roots = matrix->getMaxNumberOfMatrices();
    matrix->setInitialMatrixBlocksize(roots + kSide + kSide * kSide + 16);
    ZetMatrixBaseInfo* info = matrix->getMatrixInfo();
    info->checkMatrixDimension(0);
    info->checkMatrixDimension(1);
    ZetMatrixBaseElement** block = matrix->getMatrixData();
    auto place = [&](int position, int index, int parent, bool last) {
      ZetMatrixBaseElement* e = matrix->allocateElementAt(position, true);
      e->_indexInDimension = index;
      e->_offsetToElementInPrevDimension = parent - position;
      e->_offsetToNextElementInDimension = last ? 0 : 1;
      e->_offsetToPreviousElementInDimension = index == 0 ? 0 : -1;
      return e;
    };
    block[0]->_offsetToElementInNextDimension = roots;
    for (int i = 0; i < kSide; ++i) {
      const int first = roots + i;
      ZetMatrixBaseElement* e = place(first, i, 0, i == kSide - 1);
      const int childBase = roots + kSide + i * kSide;
      e->_offsetToElementInNextDimension = childBase - first;
      for (int j = 0; j < kSide; ++j) {
        ZetMatrixBaseElement* leaf = place(childBase + j, j, first, j == kSide - 1);
        leaf->_writeCount = 1;
        leaf->_value = i + j;
      }
    }
    info->setNumberOfWriteElements(kSide * kSide);
    info->setNumberOfWriteCounts(kSide * kSide);
    info->setNumberOfEndElements(kSide * kSide);
    info->setNumberOfWriteEvents(kSide * kSide);
    matrix->saveMatrixToDisk(const_cast<char*>(path.c_str()));
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    bytes = static_cast<size_t>(ftell(f));
    fclose(f);
  }
  ~Fixture() {
    deleteMatrixBase(matrix);
    unlink(path.c_str());
    unlink(plain.c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void report(benchmark::State& state, const char* name, double matrixSeconds, double plainSeconds, bool synced) {
  const double mb = static_cast<double>(fixture().bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["elements"] = fixture().matrix->getMatrixInfo()->getNumberOfMatrixElements();
  state.counters["MB"] = static_cast<double>(fixture().bytes) / 1e6;
  state.counters[std::string(name) + "_MBps"] = mb / matrixSeconds;
  state.counters[synced ? "plain_fwrite_fsync_MBps" : "plain_MBps"] = mb / plainSeconds;
  state.counters["ratio"] = plainSeconds / matrixSeconds;
}

// The save writes a temporary file, fsyncs it and renames it; the plain baseline is fwrite of the
// same bytes, then fflush and fsync (arg 1) or only fclose (arg 0).
void BM_SaveVersusFwrite(benchmark::State& state) {
  Fixture& f = fixture();
  const bool sync = state.range(0) == 1;
  std::vector<char> buffer(f.bytes, 'x');
  double saveSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (f.matrix->saveMatrixToDisk(const_cast<char*>(f.path.c_str())) != 1) state.SkipWithError("save failed");
    saveSeconds += seconds(start);
    start = std::chrono::steady_clock::now();
    FILE* out = fopen(f.plain.c_str(), "wb");
    benchmark::DoNotOptimize(fwrite(buffer.data(), 1, buffer.size(), out));
    if (sync) {
      fflush(out);
      fsync(fileno(out));
    }
    fclose(out);
    plainSeconds += seconds(start);
  }
  report(state, "save", saveSeconds, plainSeconds, sync);
}
BENCHMARK(BM_SaveVersusFwrite)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load (a new matrix from the file: header, records, elements, structure check) against one
// fread of the same bytes, both from the page cache. The fread goes into a buffer whose pages are
// already in place; a second figure (fresh_ratio) freads into newly allocated memory, as a load
// must, so that the cost of fresh pages shows apart from the loader's own work.
void BM_LoadVersusFread(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<char> buffer(f.bytes);
  double loadSeconds = 0, plainSeconds = 0, freshSeconds = 0;
  for (auto _ : state) {
    {
      const auto start = std::chrono::steady_clock::now();
      char* fresh = static_cast<char*>(malloc(f.bytes));
      FILE* in = fopen(f.path.c_str(), "rb");
      benchmark::DoNotOptimize(fread(fresh, 1, f.bytes, in));
      fclose(in);
      freshSeconds += seconds(start);
      benchmark::DoNotOptimize(fresh[f.bytes / 2]);
      free(fresh);
    }
    auto start = std::chrono::steady_clock::now();
    ZetMatrixBase* m = createAndInitMatrixBaseWithFile(const_cast<char*>(f.path.c_str()), -1);
    loadSeconds += seconds(start);
    if (m == nullptr) state.SkipWithError("load failed");
    state.PauseTiming();
    deleteMatrixBase(m);
    zetSetGlobalDebugOutputDevice(0);
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    FILE* in = fopen(f.path.c_str(), "rb");
    benchmark::DoNotOptimize(fread(buffer.data(), 1, buffer.size(), in));
    fclose(in);
    plainSeconds += seconds(start);
  }
  report(state, "load", loadSeconds, plainSeconds, false);
  state.counters["fresh_plain_MBps"] =
      static_cast<double>(f.bytes) * static_cast<double>(state.iterations()) / 1e6 / freshSeconds;
  state.counters["fresh_ratio"] = freshSeconds / loadSeconds;
}
BENCHMARK(BM_LoadVersusFread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
