// The prime table: what initPrimes and initFirstNPrimes build, and what they refuse.
#include <algorithm>
#include <climits>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

using PrimeSieveTest = NumbersTest;

// Copies the global table through getPrimeNumbers, giving an empty vector when no table exists.
// The count it reports leaves out the closing 0 entry, so only primes end up in the vector.
std::vector<int> tableAsVector() {
  int count = 0, largest = 0;
  int* table = getPrimeNumbers(&count, &largest);
  if (table == nullptr) return {};
  return std::vector<int>(table, table + count);
}

TEST_F(PrimeSieveTest, TableEqualsPlainSieveForRangesAcrossSegmentBoundaries) {
  // Four segments cover 4 * 295680 = 1182720 numbers, so the range up to 1300000 reaches into a
  // fifth segment.
  const int limit = 1300000;  // beyond four segments of 295680 numbers
  const std::vector<int> reference = referencePrimes(limit);
  struct Range {
    unsigned from, upTo;
  };
  // Boundaries of blocks (2310), of segments (295680) and of the small-prime table.
  const Range ranges[] = {{0, 5000},       {0, 295679},    {0, 295680},     {0, 295681}, {0, 1300000},
                          {2, 9000},       {3, 9000},      {2309, 2400},    {2310, 2400}, {2311, 2400},
                          {295000, 591400}, {600000, 1300000}, {1299000, 1300000}};
  for (const Range& r : ranges) {
    int count = -1;
    int* table = initPrimes(r.from, r.upTo, &count);
    ASSERT_NE(table, nullptr) << r.from << ".." << r.upTo;
    std::vector<int> expected;
    // An upper bound below 5000 is raised to 5000, so the expected primes are filtered the same
    // way. For example, {2310, 2400} expects every prime from 2310 up to 4999.
    const int upTo = std::max(static_cast<int>(r.upTo), 5000);  // smaller bounds are raised
    for (int p : reference)
      if (p >= static_cast<int>(r.from) && p <= upTo) expected.push_back(p);
    EXPECT_EQ(tableAsVector(), expected) << r.from << ".." << r.upTo;
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    // The globals must agree with what the call returned, and the table holds count + 1 entries,
    // the last being 0.
    EXPECT_EQ(globalNumberOfPrimes, count);
    EXPECT_EQ(globalMaxPrime, expected.empty() ? 0 : expected.back());
    EXPECT_EQ(table[count], 0) << "the table ends with a 0 entry";
  }
}

// An upper bound of 100 is raised to 5000. There are 669 primes below 5000, and the largest is
// 4999.
TEST_F(PrimeSieveTest, SmallUpperBoundIsRaisedTo5000) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 100, &count), nullptr);
  EXPECT_EQ(count, 669);
  int largest = 0;
  // getPrimeNumbers accepts a null count pointer and still fills the largest prime.
  getPrimeNumbers(nullptr, &largest);
  EXPECT_EQ(largest, 4999);
}

// The first call builds the table up to 10000, which holds 1229 primes. None of the refused calls
// may replace that table, change its count or write to the count argument.
TEST_F(PrimeSieveTest, RefusedRangesChangeNothing) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 10000, &count), nullptr);
  int* before = globalPrimeNumbers;
  int untouched = -7;
  EXPECT_EQ(initPrimes(5000, 5000, &untouched), nullptr);  // empty after raising to 5000
  EXPECT_EQ(initPrimes(4999, 100, &untouched), nullptr);   // one number wide
  // Here the lower bound 9000 lies above the raised upper bound of 5000, so the call is refused
  // with a message rather than silently.
  std::string messages = captureMessages([&] { EXPECT_EQ(initPrimes(9000, 100, &untouched), nullptr); });
  EXPECT_NE(messages.find("initPrimes: lower bound 9000 lies above the upper bound 5000"), std::string::npos);
  EXPECT_EQ(untouched, -7);
  EXPECT_EQ(globalPrimeNumbers, before);
  EXPECT_EQ(globalNumberOfPrimes, 1229);
}

TEST_F(PrimeSieveTest, FirstNPrimesKeepsExactlyN) {
  // A request below 500 is raised to 500, and the 500th prime is 3571.
  ASSERT_NE(initFirstNPrimes(10), nullptr);  // raised to 500
  EXPECT_EQ(globalNumberOfPrimes, 500);
  EXPECT_EQ(globalMaxPrime, 3571);
  for (int n : {501, 1000, 78498, 100000}) {
    std::string messages = captureMessages([&] { ASSERT_NE(initFirstNPrimes(n), nullptr); });
    // The reference runs up to the 100000th prime, so reference[n - 1] exists for every n in the
    // loop, including 100000.
    const std::vector<int> reference = referencePrimes(1299709);  // the 100000th prime
    ASSERT_EQ(globalNumberOfPrimes, n);
    EXPECT_EQ(globalMaxPrime, reference[n - 1]);
    EXPECT_EQ(tableAsVector(), std::vector<int>(reference.begin(), reference.begin() + n));
    // The message names both n and the n-th prime, which is the largest entry kept.
    EXPECT_NE(messages.find(std::to_string(n) + " prime numbers initialized up to " +
                            std::to_string(reference[n - 1])),
              std::string::npos);
  }
}

TEST_F(PrimeSieveTest, FirstNPrimesBeyondTheIntRangeIsRefused) {
  // INT_MAX primes cannot be counted in an int, so the call returns null and prints the reason.
  std::string messages = captureMessages([] { EXPECT_EQ(initFirstNPrimes(INT_MAX), nullptr); });
  EXPECT_NE(messages.find("initFirstNPrimes: the first 2147483647 primes exceed the int range"), std::string::npos);
}

TEST_F(PrimeSieveTest, DeinitReleasesTheTable) {
  int count = 0;
  ASSERT_NE(initPrimes(0, 20000, &count), nullptr);
  // After deinitPrimes, the getter returns null with both outputs zeroed. The lookups isPrime and
  // numberOfPrimesUpto return -1 instead of reading a freed table.
  deinitPrimes();
  int largest = -1;
  EXPECT_EQ(getPrimeNumbers(&count, &largest), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(isPrime(7), -1);
  EXPECT_EQ(numberOfPrimesUpto(100), -1);
}

TEST_F(PrimeSieveTest, UpperBoundAboveIntRangeIsLoweredToTheLargestInt) {
  // Only the top of the range: the sieve starts at the segment of `from`.
  int count = 0;
  // 4294967295 lies above INT_MAX and is lowered to INT_MAX. Starting near the top keeps the sieve
  // to a single segment, and its last prime is INT_MAX itself.
  ASSERT_NE(initPrimes(2147483000u, 4294967295u, &count), nullptr);
  ASSERT_GT(count, 0);
  EXPECT_EQ(globalMaxPrime, INT_MAX);  // 2^31 - 1 is prime
}

}  // namespace
}  // namespace zet_numbers_test
