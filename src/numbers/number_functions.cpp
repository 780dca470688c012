// The Mersenne exponent table and the integer powers.
#include <climits>
#include <cmath>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/numbers/primes.h"

namespace {
constexpr int kMersenneExponents[47] = {
    2,       3,       5,       7,       13,      17,       19,       31,       61,       89,       107,      127,
    521,     607,     1279,    2203,    2281,    3217,     4253,     4423,     9689,     9941,     11213,    19937,
    21701,   23209,   44497,   86243,   110503,  132049,   216091,   756839,   859433,   1257787,  1398269,  2976221,
    3021377, 6972593, 13466917, 20996011, 24036583, 25964951, 30402457, 32582657, 37156667, 42643801, 43112609};
}  // namespace

// A linear lookup: only exponents listed in the table count, so any exponent beyond its last entry
// gives 0.
int isMersennePrime(int p) {
  for (int exponent : kMersenneExponents)
    if (exponent == p) return 1;
  return 0;
}

// Returns the table itself, not a copy; *count receives its 47 entries.
const int* getMersennePrimes(int* count) {
  if (count != nullptr) *count = 47;
  return kMersenneExponents;
}

// Multiplies repeatedly in double. Any negative partial product returns -1, so ipow(-2, 3) is -1.
// Once the product reaches 0 or infinity the loop stops, so ipow(10, 400) ends as infinity.
double ipow(int base, int exponent) {
  if (base == 1 || exponent <= 0) return 1;
  double result = 1;
  for (int e = 0; e < exponent; ++e) {
    result *= base;
    if (result < 0) return -1;
    if (result == 0 || std::isinf(result)) break;  // 0 and infinity stay where they are
  }
  return result;
}

// Follows the same rules in 64-bit integers, with overflow giving -1: llPow(2, 62) is 2^62,
// llPow(2, 63) is -1, and llPow(0, 5) is 0.
long long llPow(long long base, int exponent) {
  if (base == 1 || exponent <= 0) return 1;
  if (base < 0) return -1;  // the first product is already negative
  long long result = 1;
  for (int e = 0; e < exponent; ++e) {
    if (__builtin_mul_overflow(result, base, &result)) return -1;
    if (result == 0) break;
  }
  return result;
}

// -LLONG_MIN does not fit in 64 bits, so that input alone gives -1.
long long longLongAbs(long long value) {
  if (value == LLONG_MIN) {
    dbPrintf(0, "longLongAbs: %lld has no 64-bit absolute value\n", value);
    return -1;
  }
  return value < 0 ? -value : value;
}
