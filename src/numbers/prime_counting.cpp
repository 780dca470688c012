// Prime counting and primality on the process-wide table, started from the Riemann R estimate.
//
// R(x) is within a few hundred of pi(x) across the int range, so the walk from the estimated index to
// the largest table prime <= x touches only a few neighbouring entries.
#include <cmath>
#include <limits>
#include <mutex>

#include "numbers/prime_table_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/numbers/primes.h"

double globalZetaTable[100] = {0.0};

namespace zet::numbers {
namespace {

// Coefficients 1 / (k * k! * zeta(k + 1)) of the Gram series, k = 1 .. 98 (index 0 unused).
double g_gramCoefficients[99];

// zeta(s) - 1 for s >= 2 by Euler-Maclaurin summation with N = 20 and eight Bernoulli terms; the
// neglected remainder is below 1e-22 for every s, so the double result is exact to rounding.
double zetaMinusOne(int s) {
  constexpr int kN = 20;
  static const double kBernoulli[8] = {1.0 / 6, -1.0 / 30, 1.0 / 42, -1.0 / 30, 5.0 / 66, -691.0 / 2730, 7.0 / 6,
                                       -3617.0 / 510};
  const double N = kN;
  double correction = 0.0;
  double rising = s;          // s (s + 1) ... (s + 2j - 2)
  double factorial = 2.0;     // (2j)!
  double power = std::pow(N, -s - 1.0);  // N^(-s - 2j + 1)
  double terms[8];
  for (int j = 1; j <= 8; ++j) {
    terms[j - 1] = kBernoulli[j - 1] / factorial * rising * power;
    rising *= (s + 2.0 * j - 1) * (s + 2.0 * j);
    factorial *= (2.0 * j + 1) * (2.0 * j + 2);
    power /= N * N;
  }
  for (int j = 7; j >= 0; --j) correction += terms[j];  // smallest first
  double sum = correction + std::pow(N, -s) / 2.0 + std::pow(N, 1.0 - s) / (s - 1.0);
  for (int n = kN - 1; n >= 2; --n) sum += std::pow(static_cast<double>(n), -s);
  return sum;
}

bool tableExists() { return globalPrimeNumbers != nullptr && globalNumberOfPrimes > 0; }

}  // namespace

bool primeTableCountsFromTwo() { return tableExists() && globalPrimeNumbers[0] == 2 && primeTableRangeFrom() <= 2; }

int countPrimesUpTo(int b) {
  const int* table = globalPrimeNumbers;
  const int n = globalNumberOfPrimes;
  long long i = static_cast<long long>(std::floor(riemann_r(b))) - 1;
  if (i < 0) i = 0;
  if (i > n - 1) i = n - 1;
  if (table[i] <= b) {
    while (i + 1 < n && table[i + 1] <= b) ++i;
    return static_cast<int>(i + 1);
  }
  while (i > 0 && table[i - 1] > b) --i;
  return static_cast<int>(i);
}

}  // namespace zet::numbers

using namespace zet::numbers;

namespace {
void fillZetaTable() {
  if (globalZetaTable[0] != 0.0) return;
  globalZetaTable[1] = std::numeric_limits<double>::infinity();
  for (int k = 2; k <= 42; ++k) globalZetaTable[k] = 1.0 + zetaMinusOne(k);
  for (int k = 43; k < 100; ++k) globalZetaTable[k] = (globalZetaTable[k - 1] + 1.0) / 2.0;
  double factorial = 1.0;
  for (int k = 1; k <= 98; ++k) {
    factorial *= k;
    g_gramCoefficients[k] = 1.0 / (k * factorial * globalZetaTable[k + 1]);
  }
  globalZetaTable[0] = -0.5;  // set last: marks the table (and the coefficients) as filled
}
}  // namespace

// Filled once per process; threads that ask at once wait for the one that fills it.
void init_zeta() {
  static std::once_flag filled;
  std::call_once(filled, fillZetaTable);
}

double riemann_r(double x) {
  if (!(x > 0.0)) return 0.0;
  init_zeta();
  const double logX = std::log(x);
  double sum = 1.0;
  double power = 1.0;
  for (int k = 1; k <= 98; ++k) {
    power *= logX;
    const double term = power * g_gramCoefficients[k];
    sum += term;
    if (std::fabs(term) < 1e-12) break;
  }
  return sum;
}

double numberOfPrimesUpto(double x) {
  if (!tableExists()) return -1;
  init_zeta();
  if (std::isnan(x)) return -1;
  if (x < 2) return 0;
  if (!primeTableCountsFromTwo() || x >= static_cast<double>(primeTableRangeUpTo()) + 1.0) return -1;
  return countPrimesUpTo(static_cast<int>(x));
}

int primePi(int a) { return static_cast<int>(numberOfPrimesUpto(a)); }

int isPrime(int a) {
  if (!tableExists()) return -1;
  if (a < 2) return 0;
  if (a > primeTableRangeUpTo()) return -1;
  if (primeTableCountsFromTwo()) {
    const int count = countPrimesUpTo(a);
    return count > 0 && globalPrimeNumbers[count - 1] == a ? 1 : 0;
  }
  // A table of a range that does not start at 2 only knows the primes of its range.
  if (a < primeTableRangeFrom()) return -1;
  int lo = 0, hi = globalNumberOfPrimes;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (globalPrimeNumbers[mid] < a) lo = mid + 1; else hi = mid;
  }
  return lo < globalNumberOfPrimes && globalPrimeNumbers[lo] == a ? 1 : 0;
}

int nthPrime(int n) {
  if (!primeTableCountsFromTwo() || n < 1 || n > globalNumberOfPrimes) return -1;
  return globalPrimeNumbers[n - 1];
}

int notPrimePi(int a) {
  if (!tableExists() || a < 0) return -1;
  if (a < 2) return a;
  if (!primeTableCountsFromTwo() || a > primeTableRangeUpTo()) return -1;
  return a - countPrimesUpTo(a);
}

int nthNotPrime(int n) {
  if (!tableExists() || n < 0) return -1;
  static const int kFirst[5] = {0, 1, 4, 6, 8};
  if (n <= 4) return kFirst[n];
  if (!primeTableCountsFromTwo()) return -1;
  const double L = std::log(n - 1.0);
  const double start =
      std::floor((n - 1.0) * (1 + 1 / L + 2 / (L * L) + 4 / (L * L * L) + 19 / (2 * L * L * L * L) +
                              181 / (6 * L * L * L * L * L)) +
                 0.5);
  const long long limit = primeTableRangeUpTo();
  long long i = start > static_cast<double>(limit) ? limit : static_cast<long long>(start);
  // f(i) = i - pi(i) grows by one at every non-prime; walk i and pi(i) together.
  long long primes = countPrimesUpTo(static_cast<int>(i));
  const int* table = globalPrimeNumbers;
  if (i - primes < n) {
    while (i - primes < n) {
      if (i + 1 > limit) {
        dbPrintf(0, "error nth notprime: startvalue %d too big\n", n);
        return -1;
      }
      ++i;
      if (primes < globalNumberOfPrimes && table[primes] == i) ++primes;
    }
    return static_cast<int>(i);
  }
  for (;;) {
    const long long previousPrimes = (primes > 0 && table[primes - 1] == i) ? primes - 1 : primes;
    if ((i - 1) - previousPrimes < n) return static_cast<int>(i);
    --i;
    primes = previousPrimes;
  }
}
