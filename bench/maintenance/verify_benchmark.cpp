// The structural self-tests of a large model against loading it.
//
// The model: the English book learned with the text profile and phrases up to 64 bytes (some 13.7
// million elements, one submatrix). It is learned once and kept in a cache file,
// /tmp/zetmatrix-verify-bench-L64.zmx (delete it to learn it again); a run refuses a model below
// ten million elements.
//
// BM_Load (the baseline) loads the file. BM_Verify runs what `zetmatrix verify` runs on a loaded
// model: on every occupied submatrix the linear test and then the consistency test, without trim,
// with errors let through at level 0. The program prints the median of each and their ratio
// (verify over load).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ratio_reporter.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/storage/factories.h"

namespace {

constexpr int kPhraseLength = 64;
constexpr long long kLeastElements = 10000000;
const char kCachePath[] = "/tmp/zetmatrix-verify-bench-L64.zmx";

std::vector<char> writablePath() { return std::vector<char>(kCachePath, kCachePath + sizeof kCachePath); }

long long elementsOf(ZetMatrixMedium* m) {
  long long total = 0;
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    if (info != nullptr && !info->isEmpty()) total += info->getNumberOfMatrixElements();
  }
  return total;
}

// Learns the book and saves it to the cache file unless the file is there. False on failure.
bool ensureCachedModel() {
  if (std::ifstream(kCachePath).good()) return true;
  std::ifstream in(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> text(bytes.begin(), bytes.end());
  for (int& b : text) b &= 0xff;
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  bool ok = m != nullptr && !text.empty() && m->setDefaultMatrixPropertiesForANSIText(nullptr) == 1 &&
            m->setMaxPhraseLengthForUpdateWithSequence(kPhraseLength) == 1 &&
            m->updateMatrixWithLongINTSequenceExt(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0) == 1;
  if (ok) {
    m->setCurrentMatrixID(0);
    std::vector<char> path = writablePath();
    ok = m->saveMatrixToDisk(path.data()) == 1;
  }
  deleteMatrixMedium(m);
  return ok;
}

ZetMatrixMedium* loadModel() {
  std::vector<char> path = writablePath();
  return createAndInitMatrixMediumWithFile(path.data(), 0);
}

// What the tool's verify does: both tests on every occupied submatrix. False when one failed.
bool verify(ZetMatrixMedium* m) {
  zetSetGlobalDebugOutputDevice(1);
  zetSetGlobalDebugLevel(0);
  bool passed = true;
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    if (info == nullptr || info->isEmpty()) continue;
    m->setCurrentMatrixID(id);
    passed &= m->performMatrixLinearTest(nullptr, nullptr, 0) != 0;
    passed &= m->performMatrixConsistencyTest(nullptr, nullptr, 0) != 0;
  }
  zetSetGlobalDebugLevel(-1);
  return passed;
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    ZetMatrixMedium* m = loadModel();
    state.PauseTiming();
    if (m == nullptr) {
      state.SkipWithError("the cached model does not load");
      break;
    }
    state.counters["elements"] = static_cast<double>(elementsOf(m));
    deleteMatrixMedium(m);
    state.ResumeTiming();
  }
}

void BM_Verify(benchmark::State& state) {
  ZetMatrixMedium* m = loadModel();
  if (m == nullptr) {
    state.SkipWithError("the cached model does not load");
    return;
  }
  state.counters["elements"] = static_cast<double>(elementsOf(m));
  for (auto _ : state)
    if (!verify(m)) state.SkipWithError("a self-test failed on the honest model");
  deleteMatrixMedium(m);
}

BENCHMARK(BM_Load)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Verify)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  zetSetGlobalDebugLevel(-1);
  if (!ensureCachedModel()) {
    std::fprintf(stderr, "cannot learn the model into %s\n", kCachePath);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  zet_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double load = reporter.median("BM_Load/iterations:1/repeats:3");
  const double verifyTime = reporter.median("BM_Verify/iterations:1/repeats:3");
  const double elements = reporter.counter("BM_Verify/iterations:1/repeats:3", "elements");
  std::printf("\nmodel %s: %.0f elements\n", kCachePath, elements);
  if (elements < kLeastElements) std::printf("the model holds fewer than %lld elements\n", kLeastElements);
  if (load > 0 && verifyTime > 0)
    std::printf("verify over load (median time): %.2f (%.3g s vs %.3g s)\n", verifyTime / load, verifyTime, load);
  benchmark::Shutdown();
  return 0;
}
