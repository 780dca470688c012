// Integer logarithms, the logarithmic type-4 evaluation and the type-7 evaluation built on them.
#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

// These tests read values below 100000, so a table built by initPrimes(0, 100000) is enough.
class OcronLogarithmTest : public NumbersTest {
 protected:
  void SetUp() override {
    NumbersTest::SetUp();
    int count = 0;
    ASSERT_NE(initPrimes(0, 100000, &count), nullptr);
  }
};

TEST_F(OcronLogarithmTest, IntegerLogarithmsAreExactOrZero) {
  // Each of these functions gives an exponent only when the value is an exact power of the base;
  // otherwise it gives 0. The value 0 and base 1 also give 0. The power and product forms work
  // with logarithms: 8^5 = 2^15 and 8*16 = 2^7, while 9^5 and 8*10 give 0.
  EXPECT_EQ(longLogFromValueWithBase(1024, 2), 10);
  EXPECT_EQ(longLogFromValueWithBase(1000, 10), 3);
  EXPECT_EQ(longLogFromValueWithBase(4052555153018976267LL, 3), 39);
  EXPECT_EQ(longLogFromValueWithBase(1025, 2), 0);
  EXPECT_EQ(longLogFromValueWithBase((1LL << 62) + 1, 2), 0);  // the quotient alone would say 62
  EXPECT_EQ(longLogFromValueWithBase(0, 2), 0);
  EXPECT_EQ(longLogFromValueWithBase(8, 1), 0);
  EXPECT_EQ(longLogFromPowerWithBase(8, 5, 2), 15);
  EXPECT_EQ(longLogFromPowerWithBase(9, 5, 2), 0);
  EXPECT_EQ(longLogFromProductWithBase(8, 16, 2), 7);
  EXPECT_EQ(longLogFromProductWithBase(8, 10, 2), 0);
}

// A value beyond 64 bits comes back as its exponent with logBase 2: "222P2*^^" is 2^64, so it
// gives 64. Applying ^3 gives 192, and a product of two such powers adds the exponents to 128.
TEST_F(OcronLogarithmTest, LogarithmicEvaluationCarriesPowersOfTwoBeyond64Bits) {
  struct Case {
    const char* code;
    long long value;
    int logBase;
    const char* message;
  };
  // Failures give -13 to -15 with logBase 0. The cases include P on a logarithmic value,
  // multiplying 2^64 by 3 (a different base), and 3^64 (no base-2 logarithm).
  const Case cases[] = {
      {"2P22^*", 12, 0, ""},
      {"222P2*^^", 64, 2, ""},                // 2^64
      {"222PP^^222PP^^*", 64, 2, ""},         // 2^32 * 2^32
      {"222P2*^^2P^", 192, 2, ""},            // (2^64)^3
      {"222P2*^^222P2*^^*", 128, 2, ""},      // 2^64 * 2^64, both logarithmic
      {"222P2*^^P", -13, 0, "ocron4ToLogLongLong: cannot apply P-Operator to logarithmic value..."},
      {"222P2*^^2P*", -14, 0,
       "ocron4ToLogLongLong: long long overflow (logarithmic representation not possible, different base values) "
       "'*' 64 * 3"},
      {"2P2PP2P*2*^2P2PP2P*2*^*", -14, 0,
       "ocron4ToLogLongLong: long long overflow (lo logarithm found)'*' 205891132094649 * 205891132094649"},
      {"2P22P2*^^", -15, 0, "ocron4ToLogLongLong: long long overflow '^' (no logarithm found) 3 ^ 64"},
      {"2222P2*^^^", -15, 0,
       "ocron4ToLogLongLong: long long multiplication Pow overflow (logarithmic representation not possible, "
       "different base values) '*' 2 * 64"},
      {"22", -13, 0, "ocron4ToLogLongLong: illegal ocronStackPtr on return : 2"},
  };
  for (const Case& c : cases) {
    std::string text = c.code;
    // logBase starts at -1, so the check confirms that every path writes it.
    int depth = 0, logBase = -1;
    long long value = 0;
    std::string messages = captureMessages(
        [&] { value = ocron4ToLogLongLong(text.data(), static_cast<int>(text.size()), &depth, &logBase); });
    EXPECT_EQ(value, c.value) << c.code;
    EXPECT_EQ(logBase, c.logBase) << c.code;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.code << " printed: " << messages;
  }
}

// Type 7 returns the plain value with logBase 0 when it fits. It returns an exponent of two with
// logBase 2 when that is the only reading, and 0 when no reading works. The int form must agree on
// every case.
TEST_F(OcronLogarithmTest, TypeSevenFallsBackOnExponentsOfTwo) {
  struct Case {
    const char* code;
    long long value;
    int logBase;
  };
  const Case cases[] = {
      {"2P22^*", 12, 0},        // a plain code
      {"2^2", 4, 0},            // 2 2 ^ 2 ^ = 16 = 2^4
      {"2P2", 0, 0},            // 2 3 2 ^ = 9: not a power of 2
      {"2^22P2*^", 128, 2},     // 2 2 ^ 2 2 P 2 * ^ ^ = 4^64, logarithmically 128
      {"*22", 3, 0},            // 2 2 * 2 2 ^ ^ = 4^4 = 2^(2^3)
      {"P", 0, 0},              // no reading works
  };
  for (const Case& c : cases) {
    std::string text = c.code;
    int depth = 0, logBase = -1;
    EXPECT_EQ(ocron7ToLongLong(text.data(), static_cast<int>(text.size()), &depth, &logBase), c.value) << c.code;
    EXPECT_EQ(logBase, c.logBase) << c.code;
    // The text is restored because the previous evaluation may have written into it.
    text = c.code;
    EXPECT_EQ(ocron7ToInt(text.data(), static_cast<int>(text.size()), &depth), c.value) << c.code;
  }
  std::string text = "2Q";
  int depth = 0, logBase = 0;
  // An illegal character gives -4. Passing length 3 for a 2-character string gives -3.
  std::string messages = captureMessages([&] { EXPECT_EQ(ocron7ToLongLong(text.data(), 2, &depth, &logBase), -4); });
  EXPECT_NE(messages.find("ocron7ToLongLong: illegal char found in virtual ocron: Q"), std::string::npos);
  messages = captureMessages([&] { EXPECT_EQ(ocron7ToLongLong(text.data(), 3, &depth, &logBase), -3); });
  EXPECT_NE(messages.find("ocron7ToLongLong: strlen(ocronString) 2 != lengthOfOcron: 3"), std::string::npos);
}

}  // namespace
}  // namespace zet_numbers_test
