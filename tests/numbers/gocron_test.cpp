// Gödel numbers of codes in both directions, and the process-wide parameters behind them.
#include <cstring>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

// Fixture for the code-number tests: it reuses NumbersTest's reset of the process-wide parameters
// and adds one call that every conversion here appears to depend on.
class GocronTest : public NumbersTest {
 protected:
  // NumbersTest::SetUp has just called deinitPrimes, so initPrimes(0, 600000) runs fresh for each
  // test; a null result stops the test before any conversion runs.
  void SetUp() override {
    NumbersTest::SetUp();
    int count = 0;
    ASSERT_NE(initPrimes(0, 600000, &count), nullptr);
  }
  // Turns a null result into "(null)" through freeString, so refused inputs compare as a plain
  // string; freeString also releases the returned buffer.
  static std::string decode(int type, long long gocron) {
    // Starts at -1 so that a decode returning text without setting the length fails the check
    // below.
    int length = -1;
    char* code = gocronToOcron(type, gocron, &length);
    if (code != nullptr) {
      EXPECT_EQ(length, static_cast<int>(std::strlen(code)));
    }
    return freeString(code);
  }
  // Passes the string's size as the length, so an empty string reaches the encoder as length 0
  // rather than being skipped.
  static long long encode(int type, const std::string& code) {
    return ocronToGocron(type, code.c_str(), static_cast<int>(code.size()));
  }
};

TEST_F(GocronTest, ExamplesBothWays) {
  struct Case {
    int type;
    const char* code;
    long long gocron;
  };
  const Case cases[] = {{3, "2P", 7},  {4, "2P22^*", 2476}, {5, "22Q", 64}, {6, "P*", 2},   {4, "2", 2},
                        {4, "2P", 9},  {4, "22^", 43},      {4, "22", 10},  {7, "22^", 24}, {7, "2P", 7}};
  // Each case is checked in both directions, so an encoding and its decoding cannot drift apart
  // unnoticed.
  for (const Case& c : cases) {
    EXPECT_EQ(encode(c.type, c.code), c.gocron) << c.code;
    EXPECT_EQ(decode(c.type, c.gocron), c.code) << c.gocron;
  }
  // Zero decodes to a one-symbol code that differs by type: "*" for types 4 and 6, "^" for type 7.
  EXPECT_EQ(decode(4, 0), "*");
  EXPECT_EQ(decode(6, 0), "*");
  EXPECT_EQ(decode(7, 0), "^");
}

TEST_F(GocronTest, EveryNumberSurvivesTheRoundTrip) {
  for (int type = 3; type <= 6; ++type) {
    // Type 6 starts at 1 while the others start at 2, because intToGocron(3, 1) has no code (see
    // below).
    for (int n = type == 6 ? 1 : 2; n <= 2000; ++n) {
      const long long gocron = intToLongLongGocron(type, n);
      ASSERT_GE(gocron, 0) << type << " " << n;
      ASSERT_EQ(gocronToInt(type, gocron), n) << type << " " << n;
      // The int form must agree with the long long form up to 2147483647 and give -1 above it.
      ASSERT_EQ(intToGocron(type, n), gocron > 2147483647LL ? -1 : gocron) << type << " " << n;
      ASSERT_EQ(gocronToLongLong(type, gocron), n) << type << " " << n;
    }
  }
  // Type 7 takes part over '2', 'P' and '^': codes of prime powers go round, products have no number.
  for (int n : {2, 3, 4, 5, 8, 9, 25, 27, 32, 81, 125, 343}) {
    const long long gocron = intToLongLongGocron(7, n);
    ASSERT_GE(gocron, 0) << n;
    EXPECT_EQ(gocronToLongLong(7, gocron), n) << n;
  }
  EXPECT_EQ(intToLongLongGocron(7, 6), -1);  // "2P2*"
}

TEST_F(GocronTest, LimitsOfTheIntAndLongForms) {
  const long long large = intToLongLongGocron(4, 30030);  // a code of 24 letters
  ASSERT_GT(large, 2147483647LL);
  EXPECT_EQ(intToGocron(4, 30030), -1);
  EXPECT_EQ(gocronToLongLong(4, large), 30030);
  EXPECT_EQ(intToLongLongGocron(4, 2147483646), -1);  // its code is too long for 64 bits
  // "22PPPP^" encodes 2^31, one past the int range, so only the long long decoder gets the number
  // back.
  const long long twoTo31 = encode(4, "22PPPP^");
  EXPECT_EQ(gocronToLongLong(4, twoTo31), 2147483648LL);
  EXPECT_EQ(gocronToInt(4, twoTo31), -1);
  EXPECT_EQ(intToGocron(3, 1), -1);  // no code
  // Forty '2's need a weight of 4^39 times 2, more than 64 bits hold, so the encoder refuses with
  // -1.
  EXPECT_EQ(encode(4, std::string(40, '2')), -1);  // 4^39 * 2 leaves 64 bits
}

TEST_F(GocronTest, RefusedInputs) {
  EXPECT_EQ(encode(8, "2P"), -1);
  EXPECT_EQ(encode(4, ""), -1);
  EXPECT_EQ(encode(4, "2x"), -1);
  EXPECT_EQ(encode(7, "2P2*"), -1);
  EXPECT_EQ(ocronToGocron(4, nullptr, 3), -1);
  EXPECT_EQ(decode(2, 5), "(null)");
  EXPECT_EQ(decode(4, -1), "(null)");
  // The change of base is process-wide; TearDown restores the defaults for the next test.
  gocronParametersTag p = *getGlobalGocronParameters();
  p.gocronNumberBase = 1;
  setGlobalGocronParameters(&p);
  EXPECT_EQ(decode(4, 5), "(null)");
  // With base 1 decoding is refused, yet encoding still sums a weight of 1 per character: "222"
  // gives 6.
  EXPECT_EQ(encode(4, "222"), 6);  // base 1: every weight is 1
}

TEST_F(GocronTest, DigitsWithoutLetters) {
  gocronParametersTag p = *getGlobalGocronParameters();
  // With base 7 the weights no longer match the letters, so digit values without a letter come
  // back as '?'.
  p.gocronNumberBase = 7;
  setGlobalGocronParameters(&p);
  EXPECT_EQ(decode(4, 5 * 7 + 1), "?P");
  EXPECT_EQ(decode(3, 3 * 7 + 2), "?2");
  EXPECT_EQ(decode(6, 2 * 49 + 1 * 7 + 0), "P*");  // type 6 skips the digit 2
  EXPECT_EQ(decode(7, 3 * 7 + 0), "?^");
}

TEST_F(GocronTest, LengthAndLetterMasks) {
  // ocronToGocron1 returns -1 for an unknown letter, type 9, or a code of 64 characters.
  EXPECT_EQ(ocronToGocron1(4, "2", 1), 1);
  EXPECT_EQ(ocronToGocron1(4, "2P22^*", 6), 31);
  EXPECT_EQ(ocronToGocron1(4, "Q*", 2), 1);  // the first character is not examined
  EXPECT_EQ(ocronToGocron1(4, "2x", 2), -1);
  EXPECT_EQ(ocronToGocron1(9, "2P", 2), -1);
  EXPECT_EQ(ocronToGocron1(4, std::string(64, '2').c_str(), 64), -1);

  struct Case {
    int type;
    std::string code;
    long long masks[4];
  };
  const Case cases[] = {{4, "2", {1, 0, 0, 0}},         {4, "2P22^*", {6, 1, 16, 2}}, {3, "P", {0, 0, 0, 0}},
                        {4, "", {0, 0, 0, 0}},          {5, "2P22^*", {0, 0, 0, 0}},  {6, "P*", {0, 0, 0, 0}},
                        {7, "2Q", {-1, -1, -1, -1}},     {4, std::string(65, '2'), {-1, -1, -1, -1}},
                        {4, std::string(64, '2'), {(1LL << 62) - 1, 0, 0, 0}}};
  // Each result is a four-entry array owned by the caller and released with s_Free; refused input
  // fills all four entries with -1.
  for (const Case& c : cases) {
    long long* masks = ocronToLQGocron(c.type, c.code.c_str(), static_cast<int>(c.code.size()));
    ASSERT_NE(masks, nullptr);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(masks[m], c.masks[m]) << c.code << " mask " << m;
    s_Free(masks);
  }
}

TEST_F(GocronTest, ParameterSetterResetsIllegalValues) {
  // The fields are ocronType, ocronEndSymbol, ocronAlgorithm, gocronAlgorithm and
  // gocronNumberBase, in that order. Each illegal one is reset to its default with its own
  // message, while the legal end symbol 59 is kept.
  gocronParametersTag p = {11, 59, 12, -1, 257, 0, 1, 2, 3, 4};
  std::string messages = captureMessages([&] { EXPECT_EQ(setGlobalGocronParameters(&p), 1); });
  const gocronParametersTag* now = getGlobalGocronParameters();
  EXPECT_EQ(now->ocronType, 4);
  EXPECT_EQ(now->ocronEndSymbol, 59);
  EXPECT_EQ(now->ocronAlgorithm, 0);
  EXPECT_EQ(now->gocronAlgorithm, 0);
  EXPECT_EQ(now->gocronNumberBase, 0);
  EXPECT_NE(messages.find("err: setGlobalGocronParameters: illegal type 11, set to default"), std::string::npos);
  EXPECT_NE(messages.find("err: setGlobalGocronParameters: illegal ocron algorithm 12, set to default"),
            std::string::npos);
  EXPECT_NE(messages.find("err: setGlobalGocronParameters: illegal gocron algorithm -1, set to default"),
            std::string::npos);
  EXPECT_NE(messages.find("err: setGlobalGocronParameters: illegal gocron number base 257, set to default"),
            std::string::npos);
  gocronParametersTag valid = {6, 0, 10, 10, 256, 5, 6, 7, 8, 9};
  messages = captureMessages([&] { setGlobalGocronParameters(&valid); });
  EXPECT_EQ(messages, "");
  EXPECT_EQ(std::memcmp(getGlobalGocronParameters(), &valid, sizeof valid), 0);
  EXPECT_EQ(setGlobalGocronParameters(nullptr), 0);
  setGlobalGocronParametersToDefaults();
  const gocronParametersTag defaults = {4, 10, 0, 0, 0, 0, 1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(getGlobalGocronParameters(), &defaults, sizeof defaults), 0);
  const int defaultBase[] = {3, 4, 5, 2, 3};
  // With number base 0 the per-type base falls back to a fixed table; type 2, outside 3 to 7, gets
  // 0.
  for (int type = 3; type <= 7; ++type) EXPECT_EQ(getGocronNumberBase(type), defaultBase[type - 3]);
  EXPECT_EQ(getGocronNumberBase(2), 0);
}

}  // namespace
}  // namespace zet_numbers_test
