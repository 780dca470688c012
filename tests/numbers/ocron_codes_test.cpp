// Generation of ocron codes and their evaluation back to the number.
#include <cstring>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

// Each test starts with the prime table from initPrimes(0, 600000), and the later cases depend on
// that bound: 1000003 has a rank beyond the table, 700000 is beyond the sieve, and messages quote
// 49098 entries.
class OcronCodesTest : public NumbersTest {
 protected:
  void SetUp() override {
    NumbersTest::SetUp();
    int count = 0;
    ASSERT_NE(initPrimes(0, 600000, &count), nullptr);
  }
  // Calls intToOcron, sending check and depth to locals when the caller passes null. It checks
  // that the reported length matches strlen and that capacity leaves room for the terminator.
  // freeString then turns the text into a std::string, so a missing code comes back as "(null)".
  static std::string code(int type, int number, int* check = nullptr, int* depth = nullptr) {
    int length = -1, capacity = -1, ignoredCheck = 0, ignoredDepth = 0;
    char* text = intToOcron(type, &length, &capacity, number, check ? check : &ignoredCheck,
                            depth ? depth : &ignoredDepth);
    if (text != nullptr) {
      EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
      EXPECT_GT(capacity, length);
    }
    return freeString(text);
  }
};

// Traced from the cases: P maps n to the n-th prime (2P = 3, 2PP = 5) and ^ is a power (22P^ = 2^3
// = 8). Type 6 has no digit and starts from 1, so "*" is 1, "P" is 2 and "PPP*" is 3*3 = 9. In
// type 5, 22Q = 5 and 22PQ = 11.
TEST_F(OcronCodesTest, ExamplesOfEveryType) {
  struct Case {
    int type, number;
    const char* code;
  };
  const Case cases[] = {
      {3, 2, "2"},      {3, 3, "2P"},       {3, 4, "22*"},   {3, 5, "2PP"},   {3, 12, "2P2*2*"},
      {4, 8, "22P^"},   {4, 12, "2P22^*"},  {4, 4, "22^"},   {4, 3, "2P"},    {5, 5, "22Q"},
      {5, 11, "22PQ"},   {5, 3, "2P"},       {5, 12, "2P22^*"}, {6, 1, "*"},   {6, 2, "P"},
      {6, 3, "PP"},     {6, 4, "P*"},       {6, 9, "PPP*"},   {7, 12, "2P22^*"}, {7, 8, "22P^"},
  };
  for (const Case& c : cases) {
    int check = 0;
    EXPECT_EQ(code(c.type, c.number, &check), c.code) << "type " << c.type << " number " << c.number;
    // The check value is the generator's own evaluation of the code it produced, so it must return
    // the input number.
    EXPECT_EQ(check, c.number) << "type " << c.type << " number " << c.number;
  }
}

TEST_F(OcronCodesTest, EveryNumberEvaluatesBackToItselfInEveryType) {
  for (int type = 3; type <= 7; ++type) {
    // Type 6 starts at 1 because "*" encodes 1 there; in the other types 1 has no code.
    for (int n = type == 6 ? 1 : 2; n <= 3000; ++n) {
      int check = 0;
      const std::string text = code(type, n, &check);
      ASSERT_NE(text, "(null)") << type << " " << n;
      ASSERT_EQ(check, n) << "type " << type << " code " << text;
      // The evaluators take a writable char* and may cut the string at the end symbol, so they get
      // a mutable copy.
      std::string copy = text;
      int depth = 0;
      ASSERT_EQ(ocronToLongLong(type, copy.data(), static_cast<int>(copy.size()), &depth), n);
      ASSERT_EQ(ocronToint(type, copy.data(), static_cast<int>(copy.size()), &depth), n);
    }
  }
  // Large inputs, including 2^30 and a value just below INT_MAX, are checked only through the
  // generator's check value, and only for types 3 to 5.
  for (int n : {2147483646, 1073741824, 999999, 510510}) {
    for (int type = 3; type <= 5; ++type) {
      int check = 0;
      code(type, n, &check);
      EXPECT_EQ(check, n) << type << " " << n;
    }
  }
}

TEST_F(OcronCodesTest, NumbersWithoutCode) {
  EXPECT_EQ(code(3, 1), "(null)");
  EXPECT_EQ(code(4, 0), "(null)");
  EXPECT_EQ(code(6, 0), "(null)");
  // The type is rejected before any of the null out-pointers is used.
  std::string messages = captureMessages([] { EXPECT_EQ(intToOcron(8, nullptr, nullptr, 5, nullptr, nullptr), nullptr); });
  EXPECT_NE(messages.find("err intToOcron(): illegal ocron type 8"), std::string::npos);
  // 1000003 is prime but its rank lies beyond the table of 600000: no code rather than a wrong one.
  messages = captureMessages([] { EXPECT_EQ(code(4, 1000003 * 2), "(null)"); });
  EXPECT_NE(messages.find("rank of the prime 1000003 lies beyond the prime table"), std::string::npos);
  // 700000 lies beyond the sieved range, so isPrime answers -1 and the type-6 generator gives up
  // instead of emitting a code.
  messages = captureMessages([] { EXPECT_EQ(code(6, 700000), "(null)"); });
  EXPECT_NE(messages.find("err intToOcron6(): isPrime() failed with negative value"), std::string::npos);

  // The global parameters are copied, changed and written back as a whole. Any ocronAlgorithm
  // other than 0 makes the generator refuse.
  gocronParametersTag p = *getGlobalGocronParameters();
  p.ocronAlgorithm = 1;
  setGlobalGocronParameters(&p);
  messages = captureMessages([] { EXPECT_EQ(code(4, 12), "(null)"); });
  EXPECT_NE(messages.find("err intToOcron(): sorry, currently only ocron algorithm 0 (recursive) is implemented"),
            std::string::npos);
}

TEST_F(OcronCodesTest, GeneratorsAppendToTheCallersBufferAndGrowIt) {
  int length = 0, capacity = 0;
  // A null buffer makes the generator allocate one. The 6 characters plus terminator are given
  // capacity 16 here.
  char* buffer = intToOcron3(nullptr, &length, &capacity, 12);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "2P2*2*");
  EXPECT_EQ(capacity, 16);
  // The returned pointer is reassigned after every call because growing the buffer may move it.
  // Five codes of 4 characters raise the length from 6 to 26.
  for (int i = 0; i < 5; ++i) buffer = intToOcron4(buffer, &length, &capacity, 8);
  EXPECT_STREQ(buffer, "2P2*2*22P^22P^22P^22P^22P^");
  EXPECT_EQ(length, 26);
  EXPECT_GE(capacity, 27);
  // Number 1 has no type-5 code, so the buffer and length stay as they were.
  buffer = intToOcron5(buffer, &length, &capacity, 1);  // no code: unchanged
  EXPECT_EQ(length, 26);
  buffer = intToOcron6(buffer, &length, &capacity, 4);
  buffer = intToOcron7(buffer, &length, &capacity, 3);
  buffer = intToOcron_X(buffer, &length, &capacity, 5);
  // The appended codes are "P*" for 4 (type 6), "2P" for 3 (type 7) and "22Q" for 5.
  EXPECT_STREQ(buffer, "2P2*2*22P^22P^22P^22P^22P^*P*2P22Q");
  s_Free(buffer);
  EXPECT_EQ(intToOcron3(nullptr, &length, &capacity, 1), nullptr);
  // A null length pointer yields null even for a number that has a code.
  EXPECT_EQ(intToOcron3(nullptr, nullptr, &capacity, 5), nullptr);
}

TEST_F(OcronCodesTest, EvaluationStopsAtTheEndSymbolAndCutsTheString) {
  std::string text = "2P\n22";
  int depth = 0;
  // Evaluation stops at the newline and writes a terminator there, so only "2P" = 3 is read. Depth
  // is the highest stack height reached: 1 here, since P replaces the 2.
  EXPECT_EQ(ocron4ToLongLong(text.data(), static_cast<int>(text.size()), &depth), 3);
  EXPECT_STREQ(text.c_str(), "2P");
  EXPECT_EQ(depth, 1);
  // With ';' as end symbol, "22*;2" is evaluated only up to "22*", giving 4.
  gocronParametersTag p = *getGlobalGocronParameters();
  p.ocronEndSymbol = ';';
  setGlobalGocronParameters(&p);
  EXPECT_EQ(evaluate(ocron3ToLongLong, "22*;2"), 4);
}

// Every result code of the three stack evaluators, with its message.
TEST_F(OcronCodesTest, ResultCodesAndMessagesOfTheStackEvaluators) {
  // Each case pairs an evaluator and a code with the negative result code and a message fragment.
  // The same failure gets a different number in each evaluator: a leftover stack on return is -11,
  // -13 and -15 for types 3, 4 and 5.
  struct Case {
    long long (*evaluator)(char*, int, int*);
    const char* code;
    long long expected;
    const char* message;
  };
  // Traced examples: "2PPPPPPPPP" runs 2→3→5→11→31→127→709→5381→52711, and the ninth P needs the
  // 52711th prime from a 49098-entry table. In "222P2*^^" the stack goes 2 2 6, then 2 64, then
  // 2^64, which overflows.
  const Case cases[] = {
      {ocron3ToLongLong, "2P2", -11, "ocron3ToInt: illegal ocronStackPtr on return : 2"},
      {ocron3ToLongLong, "2*", -8, "ocron3ToInt: illegal ocronStackPtr for operator '*' 1"},
      {ocron3ToLongLong, "P", -7, "ocron3ToInt: illegal ocron stack value 0! "},
      {ocron3ToLongLong, "2^", -4, "ocron3ToLongLong: illegal char found in virtual ocron: ^"},
      {ocron3ToLongLong, "2PPPPPPPPP", -6, "ocron3ToInt: number of preInitialized primes (49098) too small for 52711! "},
      {ocron4ToLongLong, "2^", -10, "ocron4ToInt: illegal ocronStackPtr for operator '^' 1"},
      {ocron4ToLongLong, "22", -13, "ocron4ToInt: illegal ocronStackPtr on return : 2"},
      {ocron4ToLongLong, "222P2*^^", -11, "ocron4ToInt: long long overflow '^' 2 ^ 64"},
      {ocron4ToLongLong, "222PP^^222PP^^*", -9, "ocron4ToInt: long long overflow '*' 4294967296 * 4294967296"},
      {ocron4ToLongLong, "2Q", -4, "ocron4ToLongLong: illegal char found in virtual ocron: Q"},
      {ocron5ToLongLong, "2*", -10, "ocron5ToInt: illegal ocronStackPtr for operator '*' 1"},
      {ocron5ToLongLong, "2^", -12, "ocron5ToInt: illegal ocronStackPtr for operator '^' 1"},
      {ocron5ToLongLong, "2Q", -8, "ocron5ToInt: illegal ocronStackPtr for operator '*' 1"},
      {ocron5ToLongLong, "22P^22P^Q", -9, "ocron5ToInt: number of preInitialized primes (49098) too small"},
      {ocron5ToLongLong, "22", -15, "ocron5ToInt: illegal ocronStackPtr on return : 2"},
      {ocron5ToLongLong, "222P2*^^", -13, "ocron5ToInt: long long overflow '^' 2 ^ 64"},
      {ocron5ToLongLong, "222PP^^222PP^^*", -11, "ocron5ToInt: long long overflow '*' 4294967296 * 4294967296"},
  };
  for (const Case& c : cases) {
    long long result = 0;
    std::string messages = captureMessages([&] { result = evaluate(c.evaluator, c.code); });
    EXPECT_EQ(result, c.expected) << c.code;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.code << " printed: " << messages;
  }
}

TEST_F(OcronCodesTest, MalformedArgumentsOfEveryEvaluator) {
  long long (*evaluators[])(char*, int, int*) = {ocron3ToLongLong, ocron4ToLongLong, ocron5ToLongLong,
                                                 ocron6ToLongLong};
  const char* names[] = {"ocron3ToInt", "ocron4ToInt", "ocron5ToInt", "ocron6ToInt"};
  // Per evaluator, length 0 gives -1, a null string -2, a length different from strlen -3 and a
  // missing prime table -4. The table is rebuilt with the fixture's bound so the next evaluator
  // starts from the same state.
  for (int e = 0; e < 4; ++e) {
    char text[] = "2P";
    int depth = 0;
    EXPECT_EQ(evaluators[e](text, 0, &depth), -1);
    EXPECT_EQ(evaluators[e](nullptr, 2, &depth), -2);
    std::string messages = captureMessages([&] { EXPECT_EQ(evaluators[e](text, 5, &depth), -3); });
    EXPECT_NE(messages.find(std::string(names[e]) + ": strlen(ocronString) 2 != lengthOfOcron: 5"), std::string::npos);
    deinitPrimes();
    messages = captureMessages([&] { EXPECT_EQ(evaluators[e](text, 2, &depth), -4); });
    EXPECT_NE(messages.find(std::string(names[e]) + ": primeNumbers not initialized! "), std::string::npos);
    int count = 0;
    initPrimes(0, 600000, &count);
  }
  int depth = 0, logBase = 0;
  EXPECT_EQ(ocron7ToLongLong(nullptr, 3, &depth, &logBase), -2);
  EXPECT_EQ(ocronToLongLong(2, nullptr, 0, &depth), -1);
  EXPECT_EQ(ocronToint(9, nullptr, 0, &depth), -1);
}

// In type 6, * squares and P takes the n-th prime, starting from 1. So "*P*" is 1→2→4 and "PPPPP"
// is 1→2→3→5→11→31.
TEST_F(OcronCodesTest, TypeSixChains) {
  EXPECT_EQ(evaluate(ocron6ToLongLong, "*"), 1);
  EXPECT_EQ(evaluate(ocron6ToLongLong, "P*"), 4);
  EXPECT_EQ(evaluate(ocron6ToLongLong, "*P*"), 4);
  EXPECT_EQ(evaluate(ocron6ToLongLong, "PPPPP"), 31);
  std::string messages = captureMessages([] { EXPECT_EQ(evaluate(ocron6ToLongLong, "P2"), -4); });
  EXPECT_NE(messages.find("ocron6ToLongLong: illegal char found in virtual ocron: 2"), std::string::npos);
  EXPECT_EQ(evaluate(ocron6ToLongLong, "PPPPPPPPP"), 52711);
  EXPECT_EQ(evaluate(ocron6ToLongLong, "PPPPPPPPPP"), -1);  // the 52711th prime lies beyond the table
}

TEST_F(OcronCodesTest, DeepCodesDoNotOverflowTheStack) {
  // 62 and 300 values on the stack before the products fold them: beyond a fixed 128-entry stack.
  const std::string text = "2" + std::string(61, '2') + std::string(61, '*');  // 2^62
  int depth = 0;
  EXPECT_EQ(evaluate(ocron4ToLongLong, text, &depth), 4611686018427387904LL);
  EXPECT_EQ(depth, 62);
  // 300 twos are pushed before any of the 299 products runs, so depth reaches 300 even though the
  // folding overflows.
  std::string deep(300, '2');
  deep += std::string(299, '*');
  long long result = 0;
  std::string messages = captureMessages([&] { result = evaluate(ocron3ToLongLong, deep, &depth); });
  EXPECT_EQ(result, -9);  // 2^300 overflows, reported, not a corrupted stack
  EXPECT_EQ(depth, 300);
}

TEST_F(OcronCodesTest, IntFormsMapLargeValuesToMinusOne) {
  // P applied four times turns 2 into 31 (2→3→5→11→31), so the code is 2^31, one above INT_MAX.
  // The text is reassigned before each call because evaluation may write into it.
  std::string text = "22PPPP^";  // 2^31
  EXPECT_EQ(ocron4ToLongLong(text.data(), 7, nullptr), 2147483648LL);
  text = "22PPPP^";
  EXPECT_EQ(ocron4ToInt(text.data(), 7, nullptr), -1);
  text = "22PPPP^";
  EXPECT_EQ(ocron5ToInt(text.data(), 7, nullptr), -1);
  text = "22*";
  EXPECT_EQ(ocron3ToInt(text.data(), 3, nullptr), 4);
  text = "P*";
  EXPECT_EQ(ocron6ToInt(text.data(), 2, nullptr), 4);
}

}  // namespace
}  // namespace zet_numbers_test
