// Writes 1,000,000 random index vectors (lengths 1 to 8, indices 0 to 255) into a basic matrix and
// reads them back; the baseline does the same work with a std::map from vector to (count, value).
// Reports nanoseconds per write and per read, bytes per stored element (block included), and the
// speedup over the baseline (medians of the repetitions). A second pass of the same writes over the
// filled matrix shows what a write costs when it creates nothing: the walk and the counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "common/ratio_reporter.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"

namespace {
// The workload size; ZET_BENCH_VECTORS overrides it for quick runs.
const int kVectors = std::getenv("ZET_BENCH_VECTORS") ? std::atoi(std::getenv("ZET_BENCH_VECTORS")) : 1000000;

struct Workload {
  std::vector<int> flat;     // all indices, vector after vector
  std::vector<int> offsets;  // start of vector i, plus one end offset
  Workload() {
    std::mt19937 rng(12345);
    offsets.push_back(0);
    for (int i = 0; i < kVectors; ++i) {
      const int length = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < length; ++k) flat.push_back(static_cast<int>(rng() % 256));
      offsets.push_back(static_cast<int>(flat.size()));
    }
  }
  int* vector(int i) { return flat.data() + offsets[i]; }
  int length(int i) const { return offsets[i + 1] - offsets[i]; }
};

Workload& workload() {
  static Workload w;
  return w;
}

struct Entry {
  int writeCount;
  long long value;
};

void BM_MatrixWrite(benchmark::State& state) {
  Workload& w = workload();
  size_t bytes = 0;
  int elements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZetMatrixBase* m = createAndInitMatrixBase();
    state.ResumeTiming();
    for (int i = 0; i < kVectors; ++i) m->writeMatrixElement(w.vector(i), w.length(i), i);
    state.PauseTiming();
    bytes = m->getReservedMemory();
    elements = m->getNumberOfMatrixElements();
    state.counters["block_positions"] = m->getMatrixBlockSize();
    state.counters["maximal_stack"] = m->getMatrixStackPointer();
    deleteMatrixBase(m);
    state.ResumeTiming();
  }
  state.counters["ns_per_write"] =
      benchmark::Counter(kVectors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
  state.counters["ns_per_write"] = state.counters["ns_per_write"].value * 1e9;
  state.counters["elements"] = elements;
  state.counters["bytes_per_element"] = elements ? static_cast<double>(bytes) / elements : 0;
}

void BM_MapWrite(benchmark::State& state) {
  Workload& w = workload();
  for (auto _ : state) {
    std::map<std::vector<int>, Entry> map;
    for (int i = 0; i < kVectors; ++i) {
      Entry& e = map[std::vector<int>(w.vector(i), w.vector(i) + w.length(i))];
      ++e.writeCount;
      e.value = i;
    }
    state.PauseTiming();
    map.clear();
    state.ResumeTiming();
  }
}

// The same writes into a matrix that already holds every vector: the walk and the counters
// without creating, inserting or moving anything. It bounds from below what a first write can cost.
void BM_MatrixRewrite(benchmark::State& state) {
  Workload& w = workload();
  ZetMatrixBase* m = createAndInitMatrixBase();
  for (int i = 0; i < kVectors; ++i) m->writeMatrixElement(w.vector(i), w.length(i), i);
  for (auto _ : state) {
    for (int i = 0; i < kVectors; ++i) m->writeMatrixElement(w.vector(i), w.length(i), i);
  }
  deleteMatrixBase(m);
}

void BM_MatrixRead(benchmark::State& state) {
  Workload& w = workload();
  ZetMatrixBase* m = createAndInitMatrixBase();
  for (int i = 0; i < kVectors; ++i) m->writeMatrixElement(w.vector(i), w.length(i), i);
  long long sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kVectors; ++i) {
      int existence = 0, writeCount = 0;
      sum += m->readMatrixData(w.vector(i), w.length(i), &existence, &writeCount) + writeCount;
    }
    benchmark::DoNotOptimize(sum);
  }
  deleteMatrixBase(m);
}

void BM_MapRead(benchmark::State& state) {
  Workload& w = workload();
  std::map<std::vector<int>, Entry> map;
  for (int i = 0; i < kVectors; ++i) {
    Entry& e = map[std::vector<int>(w.vector(i), w.vector(i) + w.length(i))];
    ++e.writeCount;
    e.value = i;
  }
  long long sum = 0;
  std::vector<int> key;
  for (auto _ : state) {
    for (int i = 0; i < kVectors; ++i) {
      key.assign(w.vector(i), w.vector(i) + w.length(i));  // the map needs its key type
      auto it = map.find(key);
      sum += it->second.value + it->second.writeCount;
    }
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_MatrixWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MatrixRewrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MatrixRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  workload();
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double n = kVectors;
  std::printf("\nmedians: matrix write %.1f ns/vector, map write %.1f ns/vector, matrix read %.1f ns/vector, map read %.1f ns/vector\n",
              reporter.median("BM_MatrixWrite/iterations:1/repeats:5") * 1e6 / n,
              reporter.median("BM_MapWrite/iterations:1/repeats:5") * 1e6 / n,
              reporter.median("BM_MatrixRead/iterations:1/repeats:5") * 1e6 / n,
              reporter.median("BM_MapRead/iterations:1/repeats:5") * 1e6 / n);
  std::printf("matrix rewrite of vectors already stored (no element created): %.1f ns/vector\n",
              reporter.median("BM_MatrixRewrite/iterations:1/repeats:5") * 1e6 / n);
  std::printf("bytes per stored element (pool and block): %.1f\n",
              reporter.counter("BM_MatrixWrite/iterations:1/repeats:5", "bytes_per_element"));
  reporter.printSpeedup("BM_MatrixWrite/iterations:1/repeats:5", "BM_MapWrite/iterations:1/repeats:5");
  reporter.printSpeedup("BM_MatrixRewrite/iterations:1/repeats:5", "BM_MapWrite/iterations:1/repeats:5");
  reporter.printSpeedup("BM_MatrixRead/iterations:1/repeats:5", "BM_MapRead/iterations:1/repeats:5");
  benchmark::Shutdown();
  return 0;
}
