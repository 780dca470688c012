// Quaternion arithmetic and the exploratory product search with its debug file.
#include <cmath>
#include <climits>
#include <random>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

using QuaternionTest = NumbersTest;

// Compares only the four components, because the fifth field of the expected constants does not
// follow from the product.
bool sameComponents(const quaternionTag& a, const quaternionTag& b) {
  return a.r == b.r && a.i == b.i && a.j == b.j && a.k == b.k;
}

TEST_F(QuaternionTest, UnitProductsFollowHamilton) {
  quaternionTag one = {1, 0, 0, 0, 1}, i = {0, 1, 0, 0, 1}, j = {0, 0, 1, 0, 1}, k = {0, 0, 0, 1, 1};
  // ji gives -k while ij gives k, so the test checks that the product does not commute.
  const quaternionTag minusOne = {-1, 0, 0, 0, 0}, minusK = {0, 0, 0, -1, 0};
  EXPECT_TRUE(sameComponents(qMult(&i, &j), k));
  EXPECT_TRUE(sameComponents(qMult(&j, &i), minusK));
  EXPECT_TRUE(sameComponents(qMult(&j, &k), i));
  EXPECT_TRUE(sameComponents(qMult(&k, &i), j));
  EXPECT_TRUE(sameComponents(qMult(&i, &i), minusOne));
  EXPECT_TRUE(sameComponents(qMult(&one, &k), k));
}

// Algebraic identities on random quaternions, in all three number types.
TEST_F(QuaternionTest, IdentitiesHoldInEveryForm) {
  std::mt19937 random(3);
  // Components lie in [-20, 20], so squared magnitudes stay at or below 1600 and their products
  // stay well inside the int range.
  auto small = [&] { return static_cast<int>(random() % 41) - 20; };
  for (int round = 0; round < 500; ++round) {
    // The fifth field, the norm, is filled with a random value here, not the sum of squares.
    quaternionTag a = {small(), small(), small(), small(), small()};
    quaternionTag b = {small(), small(), small(), small(), small()};
    const quaternionTag product = qMult(&a, &b);
    // The product's norm field is the product of the factors' norm fields, random as they are.
    // qqAbs, in contrast, is taken from the components.
    EXPECT_EQ(product.norm, a.norm * b.norm);
    EXPECT_EQ(qqAbs(const_cast<quaternionTag*>(&product)), qqAbs(&a) * qqAbs(&b));  // the norm is multiplicative
    // The long long and double forms, built from the same components, must give the same results
    // as the int form.
    lQuaternionTag la = {a.r, a.i, a.j, a.k}, lb = {b.r, b.i, b.j, b.k};
    const lQuaternionTag lproduct = lqMult(&la, &lb);
    EXPECT_EQ(lproduct.r, product.r);
    EXPECT_EQ(lproduct.k, product.k);
    dQuaternionTag da = dqAssign(&a), db = dqAssign(&b);
    const dQuaternionTag dproduct = dqMult(&da, &db);
    EXPECT_EQ(dproduct.i, product.i);
    EXPECT_EQ(dproduct.norm, static_cast<double>(product.norm));

    const quaternionTag sum = qAdd(&a, &b);
    const quaternionTag difference = qSubtract(&a, &b);
    EXPECT_EQ(sum.j, a.j + b.j);
    EXPECT_EQ(difference.k, a.k - b.k);
    // qAdd and qSubtract recompute the norm field from the resulting components instead of
    // combining the operands' fields.
    EXPECT_EQ(sum.norm, sum.r * sum.r + sum.i * sum.i + sum.j * sum.j + sum.k * sum.k);
    EXPECT_EQ(difference.norm, qqAbs(const_cast<quaternionTag*>(&difference)));
    const lQuaternionTag lsum = lqAdd(&la, &lb);
    EXPECT_EQ(lsum.i, sum.i);
    const dQuaternionTag dsum = dqAdd(&da, &db), ddifference = dqSubtract(&da, &db);
    EXPECT_EQ(dsum.norm, static_cast<double>(sum.norm));
    EXPECT_EQ(ddifference.r, difference.r);

    const quaternionTag conjugate = qConjug(&a);
    EXPECT_EQ(conjugate.r, a.r);
    EXPECT_EQ(conjugate.i, -a.i);
    EXPECT_EQ(conjugate.norm, a.norm);
    const dQuaternionTag dconjugate = dqConjug(&da);
    EXPECT_EQ(dconjugate.j, -a.j);
    EXPECT_DOUBLE_EQ(qAbs(&a), std::sqrt(static_cast<double>(qqAbs(&a))));
    EXPECT_DOUBLE_EQ(dqAbs(&da), qAbs(&a));
    EXPECT_EQ(dqqAbs(&da), qqAbs(&a));

    // Division and inversion are skipped when all four components of b are zero.
    if (qqAbs(&b) == 0) continue;
    // (a / b) * b == a, and b^-1 * b == 1.
    dQuaternionTag quotient = qDiv(&a, &b);
    const dQuaternionTag back = dqMult(&quotient, &db);
    // Multiplying the quotient back by b must recover a to within rounding.
    EXPECT_NEAR(back.r, a.r, 1e-9);
    EXPECT_NEAR(back.i, a.i, 1e-9);
    EXPECT_NEAR(back.j, a.j, 1e-9);
    EXPECT_NEAR(back.k, a.k, 1e-9);
    dQuaternionTag dquotient = dqDiv(&da, &db);
    EXPECT_NEAR(dquotient.k, quotient.k, 1e-12);
    dQuaternionTag inverse = qInverse(&b);
    // The inverse's norm field is b's norm field divided by b's squared magnitude. For b = (1, 1,
    // 0, 0) with a norm field of 5, it is 5 / 2 = 2.5.
    EXPECT_NEAR(inverse.norm, b.norm / static_cast<double>(qqAbs(&b)), 1e-12);
    const dQuaternionTag unit = dqMult(&inverse, &db);
    EXPECT_NEAR(unit.r, 1, 1e-12);
    EXPECT_NEAR(unit.j, 0, 1e-12);
    // dqNorm scales the copy to unit length in place, returns the magnitude it had before, and
    // sets the norm field to 1.
    dQuaternionTag normed = db;
    EXPECT_DOUBLE_EQ(dqNorm(&normed), dqAbs(&db));
    EXPECT_NEAR(dqAbs(&normed), 1, 1e-12);
    EXPECT_EQ(normed.norm, 1);
  }
}

TEST_F(QuaternionTest, ZeroInverseAndOverflowAreHarmless) {
  quaternionTag zero = {0, 0, 0, 0, 0};
  // Inverting zero divides by a zero magnitude, which gives a non-finite result rather than a
  // trap.
  const dQuaternionTag inverse = qInverse(&zero);
  EXPECT_FALSE(std::isfinite(inverse.r));
  quaternionTag big = {INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX};
  const quaternionTag product = qMult(&big, &big);  // wraps, no undefined behaviour
  // The expected norm is computed in unsigned arithmetic: (2^31 - 1)^2 = 2^62 - 2^32 + 1, which
  // leaves 1 modulo 2^32.
  EXPECT_EQ(product.norm, static_cast<int>(static_cast<unsigned>(INT_MAX) * static_cast<unsigned>(INT_MAX)));
  // (2^63 - 1)^2 wraps to 1 in 64 bits; the sanitizer build checks that no signed overflow happens.
  lQuaternionTag lbig = {LLONG_MAX, 0, 0, 0};
  EXPECT_EQ(lqMult(&lbig, &lbig).r, 1);
  // qAbs works in double, so the components' squares do not wrap: the result is sqrt(3 * (2^31 -
  // 1)^2 + 2^62).
  EXPECT_EQ(qAbs(&big), std::sqrt(3.0 * INT_MAX * static_cast<double>(INT_MAX) +
                                  static_cast<double>(INT_MIN) * INT_MIN));
  // A null operand yields a zero product, and dqNorm of null returns 0.
  EXPECT_EQ(qMult(nullptr, &big).r, 0);
  EXPECT_EQ(dqNorm(nullptr), 0);
}

TEST_F(QuaternionTest, PrintBestQ) {
  quaternionTag q = {1, 2, 3, 4, 0}, f = {0, 1, 0, -1, 0}, r = {5, 6, 7, 8, 0};
  // A null first argument sends the report to the captured messages.
  std::string printed = captureMessages([&] { printBestQ(nullptr, q, f, r); });
  const std::string dashes(39, '-');
  // The three norms use only the imaginary parts: q gives 4 + 9 + 16 = 29, f gives 1 + 0 + 1 = 2,
  // r gives 36 + 49 + 64 = 149, and the total is 29 + 2 + 149 = 180.
  EXPECT_EQ(printed, dashes + "\n(1)   (0)   (5)\n(2) * (1) = (6)\n(3)   (0)   (7)\n(4)   (-1)   (8)\n"
                              "qNorm: 29\nqNormFact: 2\nqNormResult: 149\nqNormTotal: 180\n" +
                         dashes + "\n");
}

TEST_F(QuaternionTest, SearchWritesTheDebugFile) {
  ScopedTempDirectory directory;
  // With a single item there is no transition to search, so the file holds only the header that
  // echoes the parameters.
  const std::string header = "getQuaternionSequenceFromIntegerSequence()\n" + std::string(42, '=') +
                             "\nlengthOfSequence: 1\nstartIndex: 0\niterationRange (+/-): 2\n\n";
  int one[] = {7};
  EXPECT_EQ(getQuaternionSequenceFromIntegerSequence(one, 1, 0, 2), 0);
  EXPECT_EQ(readWholeFile("QuaternionDebug.txt"), header);

  // Range 0: only q = (x, 0, 0, 0), f = 0, a solution exactly when the next item is 0.
  int steps[] = {5, 0, 3};
  // Range 0 forces q = (5, 0, 0, 0) and f = 0, whose product is 0. The step 5 to 0 therefore has
  // one solution, and the step 0 to 3 has none.
  std::string printed = captureMessages([&] { EXPECT_EQ(getQuaternionSequenceFromIntegerSequence(steps, 3, 0, 0), 0); });
  const std::string file = readWholeFile("QuaternionDebug.txt");
  EXPECT_NE(file.find("transition from item[0] = 5 to item [1] = 0:\nfinal numberof Solutions: 1\n"), std::string::npos);
  EXPECT_NE(file.find("transition from item[1] = 0 to item [2] = 3:\nfinal numberof Solutions: 0\n"), std::string::npos);
  EXPECT_NE(printed.find("final numberof Solutions: 1\n\n"), std::string::npos);
}

// The solution count and the best cost against a direct count of the conditions.
TEST_F(QuaternionTest, SearchCountsEverySolution) {
  ScopedTempDirectory directory;
  // Brute force over q = (x, a, b, c) and f = (f0..f3), each in [-1, 1]: 3^7 = 2187 combinations.
  const int x = 2, y = 3, range = 1;
  long long expected = 0, bestCost = LLONG_MAX;
  for (int a = -range; a <= range; ++a)
    for (int b = -range; b <= range; ++b)
      for (int c = -range; c <= range; ++c)
        for (int f0 = -range; f0 <= range; ++f0)
          for (int f1 = -range; f1 <= range; ++f1)
            for (int f2 = -range; f2 <= range; ++f2)
              for (int f3 = -range; f3 <= range; ++f3) {
                // The four components of the product q * f, worked out by the same Hamilton rules
                // that qMult follows.
                const int real = x * f0 - a * f1 - b * f2 - c * f3;
                const int pi = x * f1 + a * f0 + b * f3 - c * f2;
                const int pj = x * f2 - a * f3 + b * f0 + c * f1;
                const int pk = x * f3 + a * f2 - b * f1 + c * f0;
                // A solution needs real part y and every imaginary part within the range.
                if (real != y || std::abs(pi) > range || std::abs(pj) > range || std::abs(pk) > range) continue;
                ++expected;
                // The cost sums the squares of the imaginary parts of q and f, which is the qNorm
                // plus qNormFact that printBestQ reports.
                bestCost = std::min<long long>(bestCost, a * a + b * b + c * c + f1 * f1 + f2 * f2 + f3 * f3);
              }
  ASSERT_GT(expected, 0);
  int steps[] = {x, y};
  std::string printed = captureMessages([&] { getQuaternionSequenceFromIntegerSequence(steps, 2, 0, range); });
  EXPECT_NE(printed.find("final numberof Solutions: " + std::to_string(expected) + "\n"), std::string::npos);
  // The reported triple is a product with real part y and the least cost.
  int q[4], f[4], r[4];
  // The best triple is printed right after the line of 39 dashes. Adding 40 skips the dashes and
  // their newline.
  const size_t at = printed.find(std::string(39, '-'));
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(printed.c_str() + at + 40, "(%d)   (%d)   (%d)\n(%d) * (%d) = (%d)\n(%d)   (%d)   (%d)\n(%d)   (%d)   (%d)",
                        &q[0], &f[0], &r[0], &q[1], &f[1], &r[1], &q[2], &f[2], &r[2], &q[3], &f[3], &r[3]),
            12);
  quaternionTag bq = {q[0], q[1], q[2], q[3], 0}, bf = {f[0], f[1], f[2], f[3], 0};
  const quaternionTag product = qMult(&bq, &bf);
  EXPECT_EQ(q[0], x);
  EXPECT_EQ(product.r, y);
  EXPECT_EQ(r[0], y);
  EXPECT_EQ(product.i, r[1]);
  // The reported triple must have the least cost among all the solutions counted above.
  EXPECT_EQ(q[1] * q[1] + q[2] * q[2] + q[3] * q[3] + f[1] * f[1] + f[2] * f[2] + f[3] * f[3], bestCost);
}

TEST_F(QuaternionTest, SearchReportsAFileItCannotCreate) {
  ScopedTempDirectory directory;
  // A directory under the debug file's name makes the open fail. The search then returns -1 and
  // names the path.
  std::filesystem::create_directory("QuaternionDebug.txt");  // a directory cannot be opened for writing
  int steps[] = {1, 2};
  std::string printed = captureMessages([&] { EXPECT_EQ(getQuaternionSequenceFromIntegerSequence(steps, 2, 0, 1), -1); });
  EXPECT_NE(printed.find("getQuaternionSequenceFromIntegerSequence: cannot create ./QuaternionDebug.txt"),
            std::string::npos);
  // A null sequence and a negative range are both refused with -1.
  EXPECT_EQ(getQuaternionSequenceFromIntegerSequence(nullptr, 2, 0, 1), -1);
  EXPECT_EQ(getQuaternionSequenceFromIntegerSequence(steps, 2, 0, -1), -1);
}

}  // namespace
}  // namespace zet_numbers_test
