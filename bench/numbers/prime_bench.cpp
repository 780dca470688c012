// Prime benchmarks, each against a baseline in the same run:
//   - building the table up to 10^9 with initPrimes against libprimesieve's generate_primes into a
//     vector, both on one core (the table is checked to hold exactly the 50847534 primes first);
//   - primePi, isPrime and getPrimeFactors per call against a binary search of the same table and
//     trial division by odd numbers.
// The ratios (ours / baseline, below 1 is faster) are printed after the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zetmatrix/numbers/primes.h"

#if defined(ZET_HAVE_PRIMESIEVE)
#include <primesieve.hpp>
#endif

namespace {

// The same bound serves the timed build in BM_InitPrimes1e9, the primesieve baseline and the
// up-front check in checkTableAgainstPrimesieve, so all three compare the same range.
constexpr unsigned kSieveLimit = 1000000000u;
constexpr int kPrimesUpTo1e9 = 50847534;

// Each of the three iterations rebuilds the whole table. deinitPrimes runs only after the loop, so
// the query fixture later builds its own smaller table.
void BM_InitPrimes1e9(benchmark::State& state) {
  for (auto _ : state) {
    int count = 0;
    benchmark::DoNotOptimize(initPrimes(0, kSieveLimit, &count));
    // A wrong count marks the run as failed instead of stopping the program, so the other
    // benchmarks and ratios still print.
    if (count != kPrimesUpTo1e9) state.SkipWithError("initPrimes found the wrong number of primes");
  }
  // Items are primes produced, so the rate column reads as primes per second: 3 × 50847534 items
  // divided by the total real time.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPrimesUpTo1e9));
  deinitPrimes();
}
// These settings put "/iterations:3/real_time" into the run's name. main passes that exact name to
// printRatio, so changing them silently drops the ratio line.
BENCHMARK(BM_InitPrimes1e9)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#if defined(ZET_HAVE_PRIMESIEVE)
void BM_PrimesieveGeneratePrimes1e9(benchmark::State& state) {
  primesieve::set_num_threads(1);
  for (auto _ : state) {
    // The vector is declared inside the loop, so every iteration pays for its growth as well as
    // for the sieve.
    std::vector<int> primes;
    primesieve::generate_primes(kSieveLimit, &primes);
    benchmark::DoNotOptimize(primes.data());
    if (primes.size() != static_cast<size_t>(kPrimesUpTo1e9)) state.SkipWithError("primesieve count differs");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPrimesUpTo1e9));
}
BENCHMARK(BM_PrimesieveGeneratePrimes1e9)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

// --- per call ------------------------------------------------------------------------------------------

constexpr unsigned kQueryTableLimit = 100000000u;  // 5761455 primes
// The query loops index with i++ % kQueries. Each benchmark therefore cycles through the same 4096
// arguments whatever its iteration count, and never reads past the vectors.
constexpr int kQueries = 4096;

struct QueryFixture {
  std::vector<int> arguments;   // uniform in 1 .. 10^8
  std::vector<int> factorArgs;  // uniform over the int range
  QueryFixture() {
    int count = 0;
    initPrimes(0, kQueryTableLimit, &count);
    // The fixed seed gives every run, and each call and its baseline, the same arguments. 1 +
    // random() % 2147483647 ranges from 1 to 2147483647, the largest int, so the cast never
    // overflows.
    std::mt19937 random(99);
    for (int i = 0; i < kQueries; ++i) {
      arguments.push_back(1 + static_cast<int>(random() % kQueryTableLimit));
      factorArgs.push_back(1 + static_cast<int>(random() % 2147483647u));
    }
  }
};
// The function-local static builds the fixture, and with it the 10^8 table, once, on the first
// query benchmark. binarySearchPi and the baselines read globalPrimeNumbers on the assumption that
// it holds that table.
QueryFixture& queries() {
  static QueryFixture fixture;
  return fixture;
}

// upper_bound finds the first prime greater than a, so its index counts the primes up to a. With a
// table beginning 2, 3, 5, 7, 11, a = 10 gives 4.
int binarySearchPi(int a) {
  return static_cast<int>(std::upper_bound(globalPrimeNumbers, globalPrimeNumbers + globalNumberOfPrimes, a) -
                          globalPrimeNumbers);
}

void BM_PrimePi(benchmark::State& state) {
  const std::vector<int>& args = queries().arguments;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(primePi(args[i++ % kQueries]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrimePi);

void BM_PrimePiBaselineBinarySearch(benchmark::State& state) {
  const std::vector<int>& args = queries().arguments;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(binarySearchPi(args[i++ % kQueries]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrimePiBaselineBinarySearch);

void BM_IsPrime(benchmark::State& state) {
  const std::vector<int>& args = queries().arguments;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(isPrime(args[i++ % kQueries]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsPrime);

void BM_IsPrimeBaselineBinarySearch(benchmark::State& state) {
  const std::vector<int>& args = queries().arguments;
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::binary_search(globalPrimeNumbers, globalPrimeNumbers + globalNumberOfPrimes, args[i++ % kQueries]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsPrimeBaselineBinarySearch);

void BM_GetPrimeFactors(benchmark::State& state) {
  const std::vector<int>& args = queries().factorArgs;
  size_t i = 0;
  int factors = 0, sum = 0;
  // factors and sum are overwritten on every call and never read.
  for (auto _ : state) benchmark::DoNotOptimize(getPrimeFactors(args[i++ % kQueries], &factors, &sum, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPrimeFactors);

// Factorisation by trial division with 2 and the odd numbers, without a table.
int trialDivisionFactors(unsigned x, unsigned* primes, int* exponents) {
  int count = 0;
  // The step is 1 only at d = 2, so the divisors run 2, 3, 5, 7, 9 and so on. For x below 2^31, d
  // stays under 46341, so d * d fits in unsigned.
  for (unsigned d = 2; d * d <= x; d += (d == 2 ? 1 : 2)) {
    if (x % d != 0) continue;
    int e = 0;
    while (x % d == 0) {
      x /= d;
      ++e;
    }
    primes[count] = d;
    exponents[count++] = e;
  }
  // Whatever is left above 1 has no divisor up to its square root and is prime. For x = 360: 2^3
  // leaves 45, 3^2 leaves 5, the loop stops at d = 5, and 5 is appended, giving 3 entries.
  if (x > 1) {
    primes[count] = x;
    exponents[count++] = 1;
  }
  return count;
}

void BM_GetPrimeFactorsBaselineTrialDivision(benchmark::State& state) {
  const std::vector<int>& args = queries().factorArgs;
  size_t i = 0;
  unsigned primes[32];
  int exponents[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(trialDivisionFactors(static_cast<unsigned>(args[i++ % kQueries]), primes, exponents));
    // Only the count passes through DoNotOptimize. ClobberMemory keeps the writes into primes and
    // exponents from being dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPrimeFactorsBaselineTrialDivision);

// Keeps the real time per call of every run so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Later runs with the same name overwrite earlier ones, so the map holds the last time per
    // name.
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatio(const std::string& ours, const std::string& baseline) const {
    auto a = seconds_.find(ours), b = seconds_.find(baseline);
    // A missing name or a zero baseline prints nothing, so a filtered-out benchmark loses its
    // ratio silently.
    if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return;
    std::printf("ratio %s / %s = %.2f\n", ours.c_str(), baseline.c_str(), a->second / b->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

// The table up to 10^9 must be exactly primesieve's list.
void checkTableAgainstPrimesieve() {
#if defined(ZET_HAVE_PRIMESIEVE)
  int count = 0;
  const int* table = initPrimes(0, kSieveLimit, &count);
  std::vector<int> primes;
  primesieve::generate_primes(kSieveLimit, &primes);
  // The size test comes first, so std::equal never reads more than count entries of the table.
  const bool same = table != nullptr && primes.size() == static_cast<size_t>(count) &&
                    std::equal(primes.begin(), primes.end(), table);
  std::printf("table up to 10^9: %d primes, %s primesieve's list\n", count, same ? "equal to" : "DIFFERENT FROM");
  deinitPrimes();
#else
  std::printf("libprimesieve not found: the sieve comparison is skipped\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Unknown flags exit with 1 before the slow table check runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  checkTableAgainstPrimesieve();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("BM_InitPrimes1e9/iterations:3/real_time", "BM_PrimesieveGeneratePrimes1e9/iterations:3/real_time");
  reporter.printRatio("BM_PrimePi", "BM_PrimePiBaselineBinarySearch");
  reporter.printRatio("BM_IsPrime", "BM_IsPrimeBaselineBinarySearch");
  reporter.printRatio("BM_GetPrimeFactors", "BM_GetPrimeFactorsBaselineTrialDivision");
  benchmark::Shutdown();
  return 0;
}
