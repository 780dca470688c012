// Number-code preprocessing (types 1010 ... 1020): each code carries back what it promises to.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/model_test_util.h"
#include "zetmatrix/flat/flat_functions.h"
#include "zetmatrix/numbers/gocron.h"
#include "zetmatrix/numbers/primes.h"

namespace {

constexpr int kTableLimit = 2000000;

class NumberCodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int count = 0;
    ASSERT_NE(nullptr, initPrimes(0, kTableLimit, &count));
    setGlobalGocronParametersToDefaults();
  }
  static void TearDownTestSuite() { deinitPrimes(); }

  void use(int type, int ocronType = 4) {
    m = newMedium();
    m->setCoordinateDimension(1);
    m->setPreProcessingType(type);
    m->setOcronType(ocronType);
  }

  // Forward over the whole series, then back over the whole preprocessed sequence.
  std::vector<int> roundTrip(std::vector<int> values) {
    int length = 0;
    int* pre = m->getPreProcessedSequenceFromOriginalSequence(values.data(), static_cast<int>(values.size()), &length);
    if (pre == nullptr) return {};
    int backLength = 0;
    int* back = m->getOriginalSequenceFromPreProcessedSequence(pre, length, 0, nullptr, 0, &backLength, 0);
    std::vector<int> result(back, back + backLength);
    std::free(pre);
    std::free(back);
    return result;
  }

  MediumPtr m;
};

int largestTablePrime() {
  int maxPrime = 0;
  getPrimeNumbers(nullptr, &maxPrime);
  return maxPrime;
}

// The prime before the table's last: the last is out of reach of the ocron evaluators, whose 'P'
// needs a table holding more primes than its argument.
int secondLargestTablePrime() {
  int count = 0;
  getPrimeNumbers(&count, nullptr);
  return nthPrime(count - 1);
}

std::vector<int> primes() { return {2, 3, 5, 7, 11, 13, 97, 7919, 104729, secondLargestTablePrime()}; }
std::vector<int> squares() {
  std::vector<int> v;
  for (int i = 2; i <= 40; i += 3) v.push_back(i * i);
  v.push_back(1414 * 1414);  // just below the table's limit
  return v;
}
std::vector<int> randomWalk(int low, int high) {
  std::mt19937 random(1234);
  std::vector<int> v;
  int x = (low + high) / 2;
  for (int i = 0; i < 60; ++i) {
    x += static_cast<int>(random() % 201) - 100;
    if (x < low) x = low;
    if (x > high) x = high;
    v.push_back(x);
  }
  return v;
}
std::vector<int> nonPrimes(std::vector<int> v) {
  std::vector<int> kept;
  for (int x : v)
    if (isPrime(x) == 0) kept.push_back(x);
  return kept;
}

// Codes whose forward direction takes every positive value (within the table) and whose inverse
// gives each one back.
struct OneToOne {
  int type, ocronType;
};

TEST_F(NumberCodes, CodesOfEveryValueComeBack) {
  const OneToOne cases[] = {{1010, 3}, {1010, 4}, {1010, 5}, {1012, 6}, {1014, 7},
                            {1011, 4}, {1011, 5}, {1013, 6}, {1015, 7}};
  for (const OneToOne& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " ocron " + std::to_string(c.ocronType));
    use(c.type, c.ocronType);
    EXPECT_EQ(1, m->isValidOcronType(c.ocronType));
    // Gödel numbers must fit in 31 bits, so their series stay smaller; type 7 Gödel numbers exist
    // only for codes without '*' (prime powers and primes of such ranks).
    const bool godel = c.type % 2 == 1;
    std::vector<std::vector<int>> series = {godel ? std::vector<int>{2, 3, 5, 7, 11, 13, 97} : primes(),
                                            godel ? std::vector<int>{4, 9, 16, 25, 36, 49, 64, 81} : squares(),
                                            randomWalk(2, godel ? 300 : 1000000)};
    for (auto& values : series) {
      if (godel) std::erase_if(values, [&](int v) { return intToGocron(c.ocronType, v) < 0; });
      ASSERT_GE(values.size(), 3u);
      EXPECT_EQ(values, roundTrip(values));
    }
  }
}

TEST_F(NumberCodes, PrimeCountingComesBackWhereItIsOneToOne) {
  int count = 0;
  getPrimeNumbers(&count, nullptr);
  const int lastNonPrime = largestTablePrime() - 1;
  use(1017);  // primePi: only primes come back as they were
  EXPECT_EQ(primes(), roundTrip(primes()));
  const std::vector<int> walk = randomWalk(2, 1000000);
  const std::vector<int> back = roundTrip(walk);
  ASSERT_EQ(walk.size(), back.size());
  for (size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(back[i], nthPrime(primePi(walk[i])));
    if (isPrime(walk[i]) == 1) {
      EXPECT_EQ(walk[i], back[i]);
    }
  }
  use(1018);  // nthPrime: every index of the table comes back
  std::vector<int> indices = {1, 2, 3, 100, count - 1, count};
  EXPECT_EQ(indices, roundTrip(indices));
  use(1019);  // notPrimePi: only non-primes come back
  const std::vector<int> composite = nonPrimes(squares());
  EXPECT_EQ(composite, roundTrip(composite));
  EXPECT_EQ(nonPrimes(walk), roundTrip(nonPrimes(walk)));
  std::vector<int> edge = {0, 1, 4, lastNonPrime};
  EXPECT_EQ(edge, roundTrip(edge));
  use(1020);  // nthNotPrime: every rank comes back
  std::vector<int> ranks = {0, 1, 2, 3, 1000, notPrimePi(lastNonPrime)};
  EXPECT_EQ(ranks, roundTrip(ranks));
  EXPECT_EQ(randomWalk(0, 1000000), roundTrip(randomWalk(0, 1000000)));
}

TEST_F(NumberCodes, GodelNumbersOfCodesComeBack) {
  use(1016, 4);  // originals are Gödel numbers; the learned items are the values they code
  std::vector<int> godel;
  for (int v : {2, 3, 12, 97, 1000, 65536}) godel.push_back(intToGocron(4, v));
  int length = 0;
  int* pre = m->getPreProcessedSequenceFromOriginalSequence(godel.data(), static_cast<int>(godel.size()), &length);
  ASSERT_NE(nullptr, pre);
  EXPECT_EQ((std::vector<int>{2, 3, 12, 97, 1000, 65536}), std::vector<int>(pre, pre + length));
  std::free(pre);
  EXPECT_EQ(godel, roundTrip(godel));
  // The 64-bit forward gives the same values.
  std::vector<long long> wide(godel.begin(), godel.end());
  long long* pre64 = m->getLongLongPreProcessedSequenceFromOriginalSequence(wide.data(), 6, &length);
  ASSERT_NE(nullptr, pre64);
  EXPECT_EQ(65536, pre64[5]);
  std::free(pre64);
}

TEST_F(NumberCodes, ValuesACodeCannotCarryAreRefused) {
  struct Refusal {
    int type, ocronType, value;
  };
  const Refusal cases[] = {
      {1010, 4, 1},                    // no code below 2
      {1010, 4, -5},                   //
      {1010, 4, largestTablePrime()},  // its rank is the table's count: 'P' cannot reach it
      {1011, 3, 1 << 20},              // a Gödel number beyond 31 bits
      {1016, 4, 0},                    // Gödel number 0 codes no value
      {1017, 4, -1},                   //
      {1017, 4, kTableLimit + 1000},   // above the sieved range
      {1018, 4, 0},                    // there is no 0-th prime
      {1018, 4, INT_MAX},              //
      {1019, 4, -3},                   //
      {1020, 4, kTableLimit},          // its non-prime lies beyond the table
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value));
    use(c.type, c.ocronType);
    CapturedOutput out(0);
    std::vector<int> values = {5, c.value, 7};
    int length = 9;
    EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(values.data(), 3, &length));
    EXPECT_EQ(0, length);
    const std::string text = out.text();
    EXPECT_TRUE(text.find("cannot be carried by preprocessing type " + std::to_string(c.type)) != std::string::npos ||
                text.find("have an ocron code of type") != std::string::npos)
        << text;
  }
}

TEST_F(NumberCodes, OcronTypeMustSuitThePreprocessingType) {
  use(1010);
  EXPECT_EQ(0, m->isValidOcronType(6));
  EXPECT_EQ(1, m->isValidOcronType(5));
  use(1012);
  EXPECT_EQ(1, m->isValidOcronType(6));
  EXPECT_EQ(0, m->isValidOcronType(4));
  use(1017);
  EXPECT_EQ(1, m->isValidOcronType(7));
  EXPECT_EQ(0, m->isValidOcronType(2));
  // An unsuitable type is reported by the inverse, which still converts.
  use(1011, 6);
  CapturedOutput out(0);
  int item = 2;  // Gödel number 2 of type 6 is "P*": the first non-prime after 2 ... = 4
  ASSERT_NE(nullptr, m->getNextOriginalObjexFromPreProcessedObjex(&item));
  EXPECT_EQ(gocronToInt(6, 2), item);
  EXPECT_NE(std::string::npos, out.text().find("illegal ocrontype 6 for   normal Gocrons\n"));
}

TEST_F(NumberCodes, CodesNeedOneCoordinateAndAnExample) {
  use(1017);
  std::vector<int> values = {2, 3, 5, 7};
  int length = 0;
  int* pre = m->getPreProcessedSequenceFromOriginalSequence(values.data(), 4, &length);
  ASSERT_NE(nullptr, pre);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), std::vector<int>(pre, pre + length));
  std::free(pre);
  int item = 4;
  ASSERT_NE(nullptr, m->getNextOriginalObjexFromPreProcessedObjex(&item));
  EXPECT_EQ(7, item);
  for (int type = 1010; type <= 1020; ++type) {
    use(type);
    m->setCoordinateDimension(2);
    CapturedOutput out(0);
    EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(values.data(), 4, &length)) << type;
    int pair[2] = {4, 4};
    EXPECT_EQ(nullptr, m->getNextOriginalObjexFromPreProcessedObjex(pair)) << type;
  }
}

TEST_F(NumberCodes, GlobalCodeParametersGoIntoAnEmptySubmatrixOnly) {
  use(1010);
  gocronParametersTag p = {5, 59, 0, 0, 7, 0, 1, 2, 3, 4};
  EXPECT_EQ(1, m->applyGlobalGocronParametersToMatrix(&p));
  EXPECT_EQ(5, m->getOcronType());
  EXPECT_EQ(59, m->getOcronEndSymbol());
  EXPECT_EQ(7, m->getGocronNumberBase());
  EXPECT_EQ(1, s_applyGlobalGocronParametersToMatrix_Medium(m.get(), &p));
  EXPECT_EQ(0, m->applyGlobalGocronParametersToMatrix(nullptr));
  // Once the submatrix learned, the code parameters stay.
  m->setIsPhraseMatrix(1);
  std::vector<int> values = {2, 3, 4};
  ASSERT_GT(m->updateMatrixWithCombinedSequence(values.data(), 3, m->getMatrixType(), 1, 1010, 0), 0);
  gocronParametersTag other = {3, 10, 0, 0, 0, 0, 1, 2, 3, 4};
  CapturedOutput out(0);
  EXPECT_EQ(0, m->applyGlobalGocronParametersToMatrix(&other));
  EXPECT_EQ(5, m->getOcronType());
  EXPECT_EQ(59, m->getOcronEndSymbol());
}

}  // namespace
