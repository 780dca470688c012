// Agreement with independent peers where they are installed: the prime table against the primesieve
// program, the number functions against PARI/GP. Each test skips with the reason when its tool is
// missing.
#include <random>
#include <sstream>

#include "numbers_test_support.h"

namespace zet_numbers_test {
namespace {

using PrimePeerTest = NumbersTest;

bool toolAvailable(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs a command and returns its standard output.
std::string runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

constexpr int kTableLimit = 10000000;

TEST_F(PrimePeerTest, TableUpTo1e7EqualsPrimesieve) {
  if (!toolAvailable("primesieve")) GTEST_SKIP() << "primesieve is not installed (Debian package primesieve-bin)";
  int count = 0;
  int* table = initPrimes(0, kTableLimit, &count);
  ASSERT_NE(table, nullptr);
  std::istringstream peer(runCommand("primesieve 1e7 --print"));
  int index = 0;
  long long prime = 0;
  while (peer >> prime) {
    ASSERT_LT(index, count) << "primesieve lists more primes than the table";
    ASSERT_EQ(table[index], prime) << "entry " << index;
    ++index;
  }
  EXPECT_EQ(index, count);
  EXPECT_EQ(count, 664579);
}

TEST_F(PrimePeerTest, NumberFunctionsAgreeWithPariGp) {
  if (!toolAvailable("gp")) GTEST_SKIP() << "PARI/GP is not installed (Debian package pari-gp)";
  int count = 0;
  ASSERT_NE(initPrimes(0, kTableLimit, &count), nullptr);
  const int nonPrimes = kTableLimit - count;

  // Samples across the whole range, with its ends; sigma also across the int range.
  std::mt19937 random(4242);
  std::vector<int> values = {1, 2, 3, 4, 5000, kTableLimit - 1, kTableLimit};
  std::vector<int> ranks = {1, 2, 500, count - 1, count};
  std::vector<int> nonPrimeRanks = {1, 2, 5, nonPrimes - 1, nonPrimes};
  std::vector<int> sigmaArguments = {1, 2, 360, 2095133040, 2147483647, 2147483646};
  for (int i = 0; i < 1500; ++i) {
    values.push_back(1 + static_cast<int>(random() % kTableLimit));
    ranks.push_back(1 + static_cast<int>(random() % count));
    nonPrimeRanks.push_back(1 + static_cast<int>(random() % nonPrimes));
    sigmaArguments.push_back(1 + static_cast<int>(random() % 2147483647u));
  }
  auto join = [](const std::vector<int>& v) {
    std::string text = "[";
    for (size_t i = 0; i < v.size(); ++i) text += (i ? "," : "") + std::to_string(v[i]);
    return text + "]";
  };
  // One gp process: its own prime list answers pi(x) and the n-th prime by search (gp's primepi is
  // slow at this size); a few direct primepi calls check that list too.
  ScopedTempDirectory directory;
  const std::string script =
      "default(parisizemax, 400000000);\n"
      "P = primes([1, " + std::to_string(kTableLimit) + "]);\n"
      "pp(a) = my(lo = 0, hi = #P); while(lo < hi, my(m = (lo + hi + 1) \\ 2); if(P[m] <= a, lo = m, hi = m - 1)); lo;\n"
      "nnp(n) = my(i = n); while(i - pp(i) < n, i = n + pp(i)); i;\n"
      "V = " + join(values) + "; R = " + join(ranks) + "; N = " + join(nonPrimeRanks) + "; S = " +
      join(sigmaArguments) + ";\n"
      "for(t = 1, #V, print(\"pi \", V[t], \" \", pp(V[t]), \" \", isprime(V[t])));\n"
      "for(t = 1, #R, print(\"prime \", R[t], \" \", P[R[t]]));\n"
      "for(t = 1, #N, print(\"nonprime \", N[t], \" \", nnp(N[t])));\n"
      "for(t = 1, #S, print(\"sigma \", S[t], \" \", sigma(S[t])));\n"
      "for(t = 1, 8, print(\"primepi \", V[t], \" \", primepi(V[t])));\n";
  writeWholeFile("check.gp", script);
  std::istringstream answers(runCommand("gp -q -f check.gp < /dev/null 2>/dev/null"));
  std::string kind;
  long long argument = 0, expected = 0;
  int checked = 0;
  while (answers >> kind >> argument >> expected) {
    const int a = static_cast<int>(argument);
    if (kind == "pi" || kind == "primepi") {
      ASSERT_EQ(primePi(a), expected) << kind << " " << a;
      if (kind == "pi") {
        long long prime = 0;
        answers >> prime;
        ASSERT_EQ(isPrime(a), prime) << a;
      }
    } else if (kind == "prime") {
      ASSERT_EQ(nthPrime(a), expected) << a;
    } else if (kind == "nonprime") {
      ASSERT_EQ(nthNotPrime(a), expected) << a;
    } else if (kind == "sigma") {
      ASSERT_EQ(sigma(a), expected > 2147483647LL ? -1 : expected) << a;
    } else {
      FAIL() << "unexpected gp output " << kind;
    }
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(values.size() + ranks.size() + nonPrimeRanks.size() + sigmaArguments.size()) + 8);
}

}  // namespace
}  // namespace zet_numbers_test
