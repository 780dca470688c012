// Integer logarithms and the type-7 evaluation that falls back on them.
#include <cmath>
#include <string>

#include "numbers/ocron_eval_internal.h"
#include "zetmatrix/numbers/ocron.h"
#include "zetmatrix/numbers/primes.h"

namespace {

// k with base^k == a, found as floor(ln a / ln base + 0.1) and accepted only when the power
// recomputed in 64 bits equals a (a near-miss of the quotient alone is no proof for large a).
// -1 when there is none.
long long exactLogarithm(long long a, long long base) {
  if (a < 1 || base < 2) return -1;
  const long long k = static_cast<long long>(std::floor(std::log(static_cast<double>(a)) /
                                                        std::log(static_cast<double>(base)) + 0.1));
  for (long long candidate = k - 1; candidate <= k + 1; ++candidate) {
    if (candidate < 0 || candidate > 63) continue;
    if (llPow(base, static_cast<int>(candidate)) == a) return candidate;
  }
  return -1;
}

}  // namespace

long long longLogFromValueWithBase(long long a, long long base) {
  const long long k = exactLogarithm(a, base);
  return k < 0 ? 0 : k;
}

long long longLogFromPowerWithBase(long long a, long long b, long long base) {
  const long long k = exactLogarithm(a, base);
  long long product = 0;
  if (k < 0 || __builtin_mul_overflow(k, b, &product)) return 0;
  return product;
}

long long longLogFromProductWithBase(long long a, long long b, long long base) {
  const long long ka = exactLogarithm(a, base), kb = exactLogarithm(b, base);
  long long sum = 0;
  if (ka < 0 || kb < 0 || __builtin_add_overflow(ka, kb, &sum)) return 0;
  return sum;
}

long long ocron7ToLongLong(char* code, int length, int* maxDepth, int* logBase) {
  using zet::numbers::evaluateType4;
  int ignoredBase = 0;
  if (logBase == nullptr) logBase = &ignoredBase;
  *logBase = 0;
  if (maxDepth != nullptr) *maxDepth = 0;
  int effective = 0;
  const long long checked =
      zet::numbers::checkOcronCode("ocron7ToLongLong", "ocron7ToLongLong", "2P*^", code, length, &effective);
  if (checked != 0) return checked;
  const std::string text(code, static_cast<size_t>(effective));
  int depth = 0, deepest = 0, base = 0;
  auto track = [&](long long value) {
    if (depth > deepest) deepest = depth;
    if (maxDepth != nullptr) *maxDepth = deepest;
    return value;
  };
  // A logarithm counts only when it is an exact integer; otherwise the result is 0.
  auto log2Exact = [](long long value) { return exactLogarithm(value, 2); };
  auto accept = [&](long long value) { return track(value < 0 ? 0 : value); };

  long long value = track(evaluateType4(text, &depth, nullptr, false));
  if (value > 0) return value;

  const std::string power = "2" + text + "^";  // the code as an exponent of 2
  value = track(evaluateType4(power, &depth, nullptr, false));
  if (value > 0) return accept(log2Exact(value));
  value = track(evaluateType4(power, &depth, &base, true));
  if (value > 0) {
    if (base != 0) {
      *logBase = base;
      return value;
    }
    return accept(log2Exact(value));
  }

  const std::string tower = "22" + text + "^^";  // the code as an exponent of 2^2
  value = track(evaluateType4(tower, &depth, nullptr, false));
  if (value > 0) {
    const long long once = log2Exact(value);
    return accept(once < 0 ? -1 : log2Exact(once));
  }
  value = track(evaluateType4(tower, &depth, &base, true));
  if (value > 0) {
    const long long once = base != 0 ? value : log2Exact(value);
    return accept(once < 0 ? -1 : log2Exact(once));
  }
  return 0;
}
