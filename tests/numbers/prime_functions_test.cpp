// Counting, primality, factorisation and the other number functions on the prime table.
#include <climits>
#include <cmath>
#include <random>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

using PrimeFunctionsTest = NumbersTest;

TEST_F(PrimeFunctionsTest, WithoutTableEverythingAnswersNoTable) {
  // Without initPrimes every function returns -1. getPrimeFactors returns null with 0 factors and
  // sum 1.
  EXPECT_EQ(isPrime(7), -1);
  EXPECT_EQ(numberOfPrimesUpto(100.0), -1);
  EXPECT_EQ(primePi(100), -1);
  EXPECT_EQ(nthPrime(1), -1);
  EXPECT_EQ(notPrimePi(10), -1);
  EXPECT_EQ(nthNotPrime(5), -1);
  EXPECT_EQ(sigma(12), -1);
  int factors = -1, sum = -1;
  EXPECT_EQ(getPrimeFactors(12, &factors, &sum, 0), nullptr);
  EXPECT_EQ(factors, 0);
  EXPECT_EQ(sum, 1);
}

// Every counting function against a brute-force model over the whole table and a bit beyond.
TEST_F(PrimeFunctionsTest, CountingAgreesWithBruteForceOverTheWholeRange) {
  const int limit = 200000;
  int count = 0;
  ASSERT_NE(initPrimes(0, limit, &count), nullptr);
  const std::vector<int> primes = referencePrimes(limit);
  // The brute-force model: prime[a] comes from the reference sieve, and pi counts primes up to a
  // as the loop advances.
  std::vector<char> prime(limit + 1, 0);
  for (int p : primes) prime[p] = 1;
  int pi = 0;
  std::vector<int> nonPrimes = {0};  // nonPrimes[n] = the n-th non-prime
  // a = 0 is skipped for the non-prime list, so nonPrimes[1] is 1, nonPrimes[2] is 4, and
  // nthNotPrime(0) is expected to give 0.
  for (int a = 0; a <= limit; ++a) {
    if (prime[a]) {
      ++pi;
    } else if (a >= 1) {
      nonPrimes.push_back(a);
    }
    ASSERT_EQ(isPrime(a), prime[a]) << a;
    ASSERT_EQ(primePi(a), pi) << a;
    ASSERT_EQ(notPrimePi(a), a - pi) << a;
  }
  for (int n = 1; n <= count; ++n) ASSERT_EQ(nthPrime(n), primes[n - 1]) << n;
  for (int n = 0; n < static_cast<int>(nonPrimes.size()); ++n) ASSERT_EQ(nthNotPrime(n), nonPrimes[n]) << n;
  // Beyond the table and the sieved range the answer is unknown.
  EXPECT_EQ(nthPrime(count + 1), -1);
  EXPECT_EQ(nthPrime(0), -1);
  EXPECT_EQ(isPrime(limit + 1), -1);
  EXPECT_EQ(primePi(limit + 1), -1);
  EXPECT_EQ(notPrimePi(limit + 1), -1);
  // One index past the last non-prime within the limit needs a value beyond the sieved range.
  std::string messages = captureMessages([&] { EXPECT_EQ(nthNotPrime(static_cast<int>(nonPrimes.size())), -1); });
  EXPECT_NE(messages.find("error nth notprime: startvalue"), std::string::npos);
  // A negative number is simply not prime, but the counting functions treat it as an error.
  EXPECT_EQ(isPrime(-5), 0);
  EXPECT_EQ(nthNotPrime(-1), -1);
  EXPECT_EQ(notPrimePi(-1), -1);
  EXPECT_EQ(numberOfPrimesUpto(1e12), -1);
  EXPECT_EQ(numberOfPrimesUpto(std::nan("")), -1);
  // The double argument is cut to an integer, so 100.7 counts the 25 primes up to 100. Too large a
  // bound and NaN give -1.
  EXPECT_EQ(numberOfPrimesUpto(1.5), 0);
  EXPECT_EQ(numberOfPrimesUpto(100.7), 25);
}

TEST_F(PrimeFunctionsTest, ExamplesOnTheSmallestTable) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 100, &count), nullptr);  // up to 5000
  // isPrime answers 1 or 0 inside the sieved range and -1 beyond it.
  EXPECT_EQ(isPrime(1), 0);
  EXPECT_EQ(isPrime(2), 1);
  EXPECT_EQ(isPrime(4999), 1);
  EXPECT_EQ(isPrime(5000), 0);  // above the last prime, inside the sieved range
  EXPECT_EQ(isPrime(1000000), -1);
  EXPECT_EQ(primePi(100), 25);
  // The non-primes up to 10 are 1, 4, 6, 8, 9 and 10, so there are 6 of them and the fifth is 9.
  EXPECT_EQ(notPrimePi(10), 6);
  EXPECT_EQ(nthNotPrime(5), 9);
  // 5003 is prime: just beyond the sieved range the table cannot tell.
  EXPECT_EQ(primePi(5003), -1);
}

TEST_F(PrimeFunctionsTest, TableNotStartingAtTwoOnlyAnswersInsideItsRange) {
  int count = 0;
  // A table starting at 1000 answers primality only inside its range. Counting, nth prime and
  // factorisation need it to start at 2.
  ASSERT_NE(initPrimes(1000, 20000, &count), nullptr);
  EXPECT_EQ(isPrime(1009), 1);
  EXPECT_EQ(isPrime(1011), 0);
  EXPECT_EQ(isPrime(997), -1);  // below the range
  EXPECT_EQ(primePi(5000), -1);
  EXPECT_EQ(nthPrime(1), -1);
  EXPECT_EQ(getPrimeFactors(12, nullptr, nullptr, 0), nullptr);
}

TEST_F(PrimeFunctionsTest, FactorsOf360) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 5000, &count), nullptr);
  int factors = 0, sum = 0;
  // Flag 1 returns a separate copy rather than the shared globalPrimeFactors. Entry 0 is a header
  // holding the factor count and the divisor sum. 360 = 2^3 * 3^2 * 5, so the sum is 15 * 13 * 6 =
  // 1170.
  tagPrimeFact* record = getPrimeFactors(360, &factors, &sum, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record, globalPrimeFactors);
  EXPECT_EQ(factors, 3);
  EXPECT_EQ(sum, 1170);
  EXPECT_EQ(record[0].prime, 3);
  EXPECT_EQ(record[0].exponent, 1170);
  EXPECT_EQ(record[1].prime, 2);
  EXPECT_EQ(record[1].exponent, 3);
  EXPECT_EQ(record[2].prime, 3);
  EXPECT_EQ(record[2].exponent, 2);
  EXPECT_EQ(record[3].prime, 5);
  EXPECT_EQ(record[3].exponent, 1);
  deletePrimeFactor(record);
  // deletePrimeFactor accepts null.
  deletePrimeFactor(nullptr);
  // 1 and primes are their own single factor; the shared record is returned without copy.
  EXPECT_EQ(getPrimeFactors(1, &factors, &sum, 0), globalPrimeFactors);
  EXPECT_EQ(factors, 1);
  EXPECT_EQ(sum, 1);
  EXPECT_EQ(globalPrimeFactors[1].prime, 1);
  // A prime p is its own single factor with divisor sum p + 1, here 5000.
  getPrimeFactors(4999, &factors, &sum, 0);
  EXPECT_EQ(factors, 1);
  EXPECT_EQ(sum, 5000);
}

TEST_F(PrimeFunctionsTest, FactorisationAndDivisorSumsAgreeWithTrialDivision) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 600000, &count), nullptr);  // 49098 entries: factorises every int
  std::mt19937 random(20240611);
  std::vector<int> samples;
  for (int a = 1; a <= 3000; ++a) samples.push_back(a);
  // The random samples cover the whole positive int range, beyond where the table alone can
  // factorise.
  for (int s = 0; s < 300; ++s) samples.push_back(1 + static_cast<int>(random() % 2147483647u));
  for (int a : samples) {
    long long divisorSum = 0, notBy4 = 0;
    // Trial division up to the root collects each pair d and a/d once. notBy4 sums only the
    // divisors not divisible by 4, which is what sigma4 is checked against.
    for (long long d = 1; d * d <= a; ++d) {
      if (a % d != 0) continue;
      const long long e = a / d;
      divisorSum += d + (e != d ? e : 0);
      notBy4 += (d % 4 != 0 ? d : 0) + (e != d && e % 4 != 0 ? e : 0);
    }
    const int expectedSigma = divisorSum > INT_MAX ? -1 : static_cast<int>(divisorSum);
    const int expectedSigma4 = notBy4 > INT_MAX ? -1 : static_cast<int>(notBy4);
    ASSERT_EQ(sigma(a), expectedSigma) << a;
    // The repeat call checks that a second request for the same number gives the same answer.
    ASSERT_EQ(sigma(a), expectedSigma) << a << " (cached)";
    ASSERT_EQ(sigma4(a), expectedSigma4) << a;
    int factors = 0, sum = 0;
    tagPrimeFact* record = getPrimeFactors(a, &factors, &sum, 0);
    ASSERT_NE(record, nullptr);
    long long product = 1;
    for (int f = 1; f <= factors; ++f) {
      const int p = record[f].prime;
      // A factor above 600000 is a leftover cofactor that the table cannot vouch for. Factors must
      // be strictly increasing, and their powers must multiply back to a.
      ASSERT_TRUE(p == 1 || p > 600000 || isPrime(p) == 1) << a;
      if (f > 1) {
        ASSERT_LT(record[f - 1].prime, p);
      }
      for (int e = 0; e < record[f].exponent; ++e) product *= record[f].prime;
    }
    ASSERT_EQ(product, a);
    ASSERT_EQ(sum, expectedSigma);
  }
  // The divisors of 12 not divisible by 4 are 1, 2, 3 and 6, which sum to 12. Zero and negative
  // inputs give 0.
  EXPECT_EQ(sigma4(12), 12);
  EXPECT_EQ(sigma(0), 0);
  EXPECT_EQ(sigma4(-4), 0);
  EXPECT_EQ(sigma(1), 1);
}

TEST_F(PrimeFunctionsTest, DivisorSumBeyondTheIntRangeIsReported) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 600000, &count), nullptr);
  const int highlyComposite = 2095133040;  // sigma = 8281393152
  int factors = 0, sum = 0;
  std::string messages = captureMessages([&] {
    // The factorisation still succeeds; only the divisor sum is reported as -1.
    EXPECT_NE(getPrimeFactors(highlyComposite, &factors, &sum, 0), nullptr);
    EXPECT_EQ(sigma(highlyComposite), -1);
  });
  EXPECT_EQ(sum, -1);
  EXPECT_NE(messages.find("sigma: sum of divisors of 2095133040 exceeds the int range"), std::string::npos);
}

TEST_F(PrimeFunctionsTest, FactorisationNeedsTableEntriesUpToTheRoot) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 5000, &count), nullptr);  // 669 entries: up to 669^2
  int factors = -1, sum = -1;
  // 670^2 = 448900 needs a table entry beyond the 669 loaded, so it fails with 0 factors and sum
  // 1. 669^2 + 1 still works.
  EXPECT_NE(getPrimeFactors(669 * 669 + 1, &factors, &sum, 0), nullptr);
  std::string messages = captureMessages([&] { EXPECT_EQ(getPrimeFactors(670 * 670, &factors, &sum, 1), nullptr); });
  EXPECT_EQ(factors, 0);
  EXPECT_EQ(sum, 1);
  EXPECT_NE(messages.find("getPrimeFactors: prime table of 669 entries too small to factorise 448900"),
            std::string::npos);
  messages = captureMessages([&] { EXPECT_EQ(getPrimeFactors(0, &factors, &sum, 0), nullptr); });
  EXPECT_NE(messages.find("getPrimeFactors: illegal number 0"), std::string::npos);
}

TEST_F(PrimeFunctionsTest, ZetaTableAndRiemannR) {
  initMath();
  // After initMath, entry 0 is -0.5, entry 1 is infinite, and the even entries match the closed
  // forms in π. From index 42 on, every entry equals exactly 1 + 2^-k.
  EXPECT_EQ(globalZetaTable[0], -0.5);
  EXPECT_TRUE(std::isinf(globalZetaTable[1]));
  const double pi = 3.14159265358979323846;
  EXPECT_DOUBLE_EQ(globalZetaTable[2], 1.6449340668482264);
  EXPECT_DOUBLE_EQ(globalZetaTable[3], 1.2020569031595942);
  EXPECT_DOUBLE_EQ(globalZetaTable[4], pi * pi * pi * pi / 90);
  EXPECT_DOUBLE_EQ(globalZetaTable[6], std::pow(pi, 6) / 945);
  EXPECT_DOUBLE_EQ(globalZetaTable[42], 1 + std::ldexp(1.0, -42));
  for (int k = 43; k < 100; ++k) EXPECT_EQ(globalZetaTable[k], 1 + std::ldexp(1.0, -k)) << k;
  // Known values of R(10^k).
  EXPECT_NEAR(riemann_r(1e3), 168.3594, 1e-3);
  EXPECT_NEAR(riemann_r(1e6), 78527.3994, 1e-3);
  EXPECT_NEAR(riemann_r(1e9), 50847455.4277, 1e-3);
  // R(1) is 1 and R(0) is 0 exactly.
  EXPECT_DOUBLE_EQ(riemann_r(1.0), 1.0);
  EXPECT_EQ(riemann_r(0.0), 0.0);
}

TEST_F(PrimeFunctionsTest, MersenneExponents) {
  int count = 0;
  // The table holds 47 exponents in ascending order. isMersennePrime looks up an exponent, so 8191
  // = 2^13 - 1 gives 0.
  const int* table = getMersennePrimes(&count);
  ASSERT_EQ(count, 47);
  EXPECT_EQ(table[0], 2);
  EXPECT_EQ(table[46], 43112609);
  for (int i = 1; i < count; ++i) EXPECT_LT(table[i - 1], table[i]);
  EXPECT_EQ(isMersennePrime(31), 1);
  EXPECT_EQ(isMersennePrime(43112609), 1);
  EXPECT_EQ(isMersennePrime(8191), 0);
  EXPECT_EQ(isMersennePrime(11), 0);  // 2^11 - 1 = 23 * 89
}

TEST_F(PrimeFunctionsTest, Powers) {
  // ipow returns a double. A negative base gives -1 whatever the exponent, exponent 0 gives 1, and
  // overflow gives infinity.
  EXPECT_EQ(ipow(2, 10), 1024.0);
  EXPECT_EQ(ipow(-2, 3), -1);
  EXPECT_EQ(ipow(-2, 2), -1);
  EXPECT_EQ(ipow(1, 1000000), 1);
  EXPECT_EQ(ipow(7, 0), 1);
  EXPECT_EQ(ipow(0, 5), 0);
  EXPECT_TRUE(std::isinf(ipow(10, INT_MAX)));
  // llPow returns -1 once the result leaves the signed 64-bit range: 2^63 fails while 3^39 fits.
  // It also returns -1 for a negative base and 1 for a negative exponent.
  EXPECT_EQ(llPow(2, 62), 4611686018427387904LL);
  EXPECT_EQ(llPow(2, 63), -1);
  EXPECT_EQ(llPow(3, 39), 4052555153018976267LL);
  EXPECT_EQ(llPow(3, 41), -1);  // wraps to a positive value in 64 bits
  EXPECT_EQ(llPow(-3, 2), -1);
  EXPECT_EQ(llPow(0, 3), 0);
  EXPECT_EQ(llPow(5, -1), 1);
  EXPECT_EQ(longLongAbs(-5), 5);
  EXPECT_EQ(longLongAbs(LLONG_MAX), LLONG_MAX);
  // |LLONG_MIN| cannot be represented, so -1 is returned.
  EXPECT_EQ(longLongAbs(LLONG_MIN), -1);
}

}  // namespace
}  // namespace zet_numbers_test
