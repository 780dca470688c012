// Factorisation by trial division with the prime table, and the divisor sums built on it.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numbers/prime_table_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/primes.h"

// Process-wide record that getPrimeFactors fills in place: entry 0 holds {number of factors, sum
// of divisors} and entries 1 .. count hold {prime, exponent}; it has room for kMaxPrimeFactors
// factors plus that header.
tagPrimeFact globalPrimeFactors[kMaxPrimeFactors + 1] = {};

namespace {

// Outcome of factorInto; reportFactorFailure turns every value other than kOk into a message.
enum class FactorResult { kOk, kNoTable, kTableTooSmall, kBadNumber, kTooManyFactors };

// Integer square root taken through floating point and then corrected: the two loops move r until
// r*r <= n < (r+1)*(r+1), multiplying in 64 bits so the products cannot wrap.
unsigned isqrtU(uint32_t n) {
  unsigned r = static_cast<unsigned>(std::sqrt(static_cast<double>(n)));
  while (static_cast<uint64_t>(r) * r > n) --r;
  while (static_cast<uint64_t>(r + 1) * (r + 1) <= n) ++r;
  return r;
}

// Fills record pairs 0 .. count; *sum receives the exact sigma(x) (it may exceed the int range,
// in which case pair 0 holds -1).
FactorResult factorInto(int x, tagPrimeFact* record, long long* sum) {
  // The header is reset before any check, so a failed call still leaves zero factors and divisor
  // sum 1.
  record[0] = {0, 1};
  *sum = 1;
  if (x < 1) return FactorResult::kBadNumber;
  if (globalPrimeNumbers == nullptr || globalNumberOfPrimes <= 0 || !zet::numbers::primeTableCountsFromTwo())
    return FactorResult::kNoTable;
  uint32_t rest = static_cast<uint32_t>(x);
  // Refused unless the table holds at least as many entries as the square root of x; x = 1000000,
  // for example, needs 1000 entries.
  if (static_cast<unsigned>(globalNumberOfPrimes) < isqrtU(rest)) return FactorResult::kTableTooSmall;

  const int* table = globalPrimeNumbers;
  int count = 0;
  unsigned bound = isqrtU(rest);
  // Trial division stops once the prime exceeds the square root of what is left of x, not of x
  // itself, so the bound shrinks as factors are divided out.
  for (int i = 0; i < globalNumberOfPrimes && static_cast<unsigned>(table[i]) <= bound; ++i) {
    const uint32_t p = static_cast<uint32_t>(table[i]);
    if (rest % p != 0) continue;
    int exponent = 0;
    do {
      rest /= p;
      ++exponent;
    } while (rest % p == 0);
    // Checked after the prime is fully divided out, so count never passes kMaxPrimeFactors and
    // record stays in bounds.
    if (count == kMaxPrimeFactors) return FactorResult::kTooManyFactors;
    record[++count] = {static_cast<int>(p), exponent};
    // Recomputed on the shrunken rest: for x = 360, rest becomes 45 after 2 (bound 6), then 5
    // after 3 (bound 2), so the loop ends and 5 is taken below.
    bound = isqrtU(rest);
  }
  // A rest above 1 has no prime factor up to its own square root, so it is prime and enters with
  // exponent 1; for x = 1 the rest is 1 and count is 0, so {1, 1} becomes the single entry.
  if (rest > 1 || count == 0) {
    if (count == kMaxPrimeFactors) return FactorResult::kTooManyFactors;
    record[++count] = {static_cast<int>(rest), 1};
  }
  // sigma = product of (1 + p + ... + p^e); exact in 64 bits since sigma(x) < 2^35 for int x.
  long long total = 1;
  for (int f = 1; f <= count; ++f) {
    // Skips the {1, 1} entry recorded for x = 1, which leaves total at 1.
    if (record[f].prime == 1) continue;
    long long term = 1, power = 1;
    // Builds 1 + p + ... + p^e by repeated multiplication; for 360 the terms are 15, 13 and 6,
    // giving a total of 1170.
    for (int e = 0; e < record[f].exponent; ++e) {
      power *= record[f].prime;
      term += power;
    }
    total *= term;
  }
  *sum = total;
  // The header becomes {count, sigma}; a sigma above INT_MAX is stored as -1, while *sum keeps the
  // exact value.
  record[0] = {count, total > INT_MAX ? -1 : static_cast<int>(total)};
  return FactorResult::kOk;
}

// Prints one message that names the caller's operation; kOk prints nothing.
void reportFactorFailure(const char* operation, FactorResult result, int x) {
  switch (result) {
    case FactorResult::kBadNumber:
      dbPrintf(0, "%s: illegal number %d, only numbers >= 1 have prime factors\n", operation, x);
      break;
    case FactorResult::kNoTable:
      dbPrintf(0, "%s: primeNumbers not initialized (build the table with initPrimes starting at 2)\n", operation);
      break;
    case FactorResult::kTableTooSmall:
      dbPrintf(0, "%s: prime table of %d entries too small to factorise %d\n", operation, globalNumberOfPrimes, x);
      break;
    case FactorResult::kTooManyFactors:
      dbPrintf(0, "%s: more than %d distinct factors in %d\n", operation, kMaxPrimeFactors, x);
      break;
    case FactorResult::kOk:
      break;
  }
}

// sigma(x) for x >= 1 as a 64-bit value; -1 when the factorisation fails.
long long exactSigma(int x, const char* operation) {
  // A local record, so exactSigma leaves globalPrimeFactors untouched.
  tagPrimeFact record[kMaxPrimeFactors + 1];
  long long sum = 1;
  FactorResult result = factorInto(x, record, &sum);
  if (result != FactorResult::kOk) {
    reportFactorFailure(operation, result, x);
    return -1;
  }
  return sum;
}

// Narrows an exact divisor sum to int, or prints a message and returns -1 when it exceeds INT_MAX.
int narrowDivisorSum(long long sum, const char* operation, int x) {
  if (sum > INT_MAX) {
    dbPrintf(0, "%s: sum of divisors of %d exceeds the int range\n", operation, x);
    return -1;
  }
  return static_cast<int>(sum);
}

// One-entry memo; argument and result count only while valid is true.
struct Cache {
  int argument = 0;
  int result = 0;
  bool valid = false;
};
// The last argument of each, per thread (a cache shared by threads would be a race for a saving
// of one factorisation).
thread_local Cache t_sigmaCache, t_sigma4Cache;

}  // namespace

bool zet::numbers::primeFactorsInto(int x, tagPrimeFact* record, int* numberOfFactors) {
  // Zeroes kMaxPrimeFactors + 1 entries, so record must hold that many even when x has fewer
  // factors.
  std::memset(record, 0, sizeof(tagPrimeFact) * (kMaxPrimeFactors + 1));
  long long sum = 1;
  const FactorResult result = factorInto(x, record, &sum);
  if (result != FactorResult::kOk) {
    reportFactorFailure("getPrimeFactors", result, x);
    return false;
  }
  // Still a success: the factors are valid, and only the header's sum is -1.
  if (sum > INT_MAX) dbPrintf(0, "getPrimeFactors: sum of divisors of %d exceeds the int range, stored as -1\n", x);
  *numberOfFactors = record[0].prime;
  return true;
}

tagPrimeFact* getPrimeFactors(int x, int* numberOfFactors, int* sumOfDivisors, int copy) {
  // Cleared first so that entries from an earlier, longer factorisation do not remain past the new
  // count.
  std::memset(globalPrimeFactors, 0, sizeof globalPrimeFactors);
  long long sum = 1;
  FactorResult result = factorInto(x, globalPrimeFactors, &sum);
  if (result != FactorResult::kOk) {
    reportFactorFailure("getPrimeFactors", result, x);
    // On failure the shared header is set to zero factors with divisor sum 1, matching what the
    // out-parameters receive.
    globalPrimeFactors[0] = {0, 1};
    if (numberOfFactors != nullptr) *numberOfFactors = 0;
    if (sumOfDivisors != nullptr) *sumOfDivisors = 1;
    return nullptr;
  }
  if (sum > INT_MAX) dbPrintf(0, "getPrimeFactors: sum of divisors of %d exceeds the int range, stored as -1\n", x);
  const int count = globalPrimeFactors[0].prime;
  if (numberOfFactors != nullptr) *numberOfFactors = count;
  if (sumOfDivisors != nullptr) *sumOfDivisors = globalPrimeFactors[0].exponent;
  // Without copy, the caller gets globalPrimeFactors itself, which the next call overwrites.
  if (copy == 0) return globalPrimeFactors;
  // With copy, count + 1 entries (header included) go into a systemMalloc block that the caller
  // releases with deletePrimeFactor.
  auto* fresh = static_cast<tagPrimeFact*>(systemMalloc(sizeof(tagPrimeFact) * (count + 1)));
  if (fresh == nullptr) {
    dbPrintf(0, "getPrimeFactors: not enough memory for a copy of the factors of %d\n", x);
    return nullptr;
  }
  std::memcpy(fresh, globalPrimeFactors, sizeof(tagPrimeFact) * (count + 1));
  return fresh;
}

void deletePrimeFactor(tagPrimeFact* record) { systemFree(record); }

// Returns 0 for a <= 0, and 1 for a = 1 without using the table; failures return -1 and are not
// cached, so a later call with the same argument tries again.
int sigma(int a) {
  if (a <= 0) return 0;
  if (a == 1) return 1;
  if (t_sigmaCache.valid && t_sigmaCache.argument == a) return t_sigmaCache.result;
  const long long sum = exactSigma(a, "sigma");
  if (sum < 0) return -1;
  t_sigmaCache = {a, narrowDivisorSum(sum, "sigma", a), true};
  return t_sigmaCache.result;
}

// Sum of the divisors of a that are not multiples of 4, with the same 0, 1 and -1 conventions as
// sigma.
int sigma4(int a) {
  if (a <= 0) return 0;
  if (a == 1) return 1;
  if (t_sigma4Cache.valid && t_sigma4Cache.argument == a) return t_sigma4Cache.result;
  long long sum = exactSigma(a, "sigma4");
  if (sum < 0) return -1;
  // The divisors of a that are multiples of 4 are 4 * d for the divisors d of a / 4.
  if (a % 4 == 0) {
    // Since sigma(1) is 1, a = 4 needs no factorisation. For a = 12: sigma(12) = 28, less 4 *
    // sigma(3) = 16, leaves 12 = 1 + 2 + 3 + 6.
    const long long quarter = a == 4 ? 1 : exactSigma(a / 4, "sigma4");
    if (quarter < 0) return -1;
    sum -= 4 * quarter;
  }
  t_sigma4Cache = {a, narrowDivisorSum(sum, "sigma4", a), true};
  return t_sigma4Cache.result;
}

// After init_zeta, clears the shared factor record.
void initMath() {
  init_zeta();
  std::memset(globalPrimeFactors, 0, sizeof globalPrimeFactors);
}
