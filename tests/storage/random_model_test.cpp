// Randomized test: many writes and deletes on a matrix and on a std::map reference, compared after
// every batch (existence codes, write counts, values, counters and the block's invariants).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "matrix_test_support.h"

using namespace zet_test;

namespace {
struct Entry {
  int writeCount = 0;
  long long value = 0;
};

unsigned seedFromEnvironment() {
  const char* s = std::getenv("ZET_TEST_SEED");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 20261212u;
}

// Existence code the reference predicts: written leaf 3, written and continued 2, prefix only 1,
// absent <= 0.
int expectedCode(const std::map<std::vector<int>, Entry>& ref, const std::vector<int>& v) {
  auto it = ref.find(v);
  bool written = it != ref.end() && it->second.writeCount > 0;
  // Longer vectors that begin with v follow it directly in the map's order; entries deleted within
  // the running batch (write count 0) do not continue anything.
  bool continued = false;
  for (auto next = ref.upper_bound(v); next != ref.end() && next->first.size() > v.size() &&
                                       std::equal(v.begin(), v.end(), next->first.begin());
       ++next) {
    if (next->second.writeCount > 0) {
      continued = true;
      break;
    }
  }
  if (!written && !continued) return 0;
  if (!continued) return 3;
  return written ? 2 : 1;
}
}  // namespace

class RandomModel : public ::testing::TestWithParam<int> {};

TEST_P(RandomModel, MatchesAMapAfterEveryBatch) {
  const int method = GetParam();
  BaseMatrix m;
  zetSetGlobalDebugOutputDevice(0);  // relocation messages are expected here
  m->setMemorySearchMethod(method);
  std::mt19937 rng(seedFromEnvironment() + method);
  std::map<std::vector<int>, Entry> ref;
  std::vector<std::vector<int>> written;
  long long totalCounts = 0;
  const int batches = std::getenv("ZET_TEST_BATCHES") ? std::atoi(std::getenv("ZET_TEST_BATCHES")) : 30;
  const int batchSize = std::getenv("ZET_TEST_BATCH_SIZE") ? std::atoi(std::getenv("ZET_TEST_BATCH_SIZE")) : 300;
  for (int batch = 0; batch < batches; ++batch) {
    for (int op = 0; op < batchSize; ++op) {
      const bool del = !written.empty() && rng() % 4 == 0;
      if (del) {
        const std::vector<int> v = written[rng() % written.size()];
        const int keep = rng() % 2;
        const int code = expectedCode(ref, v);
        const int result = erase(m.get(), v, keep);
        auto it = ref.find(v);
        if (code == 3 || (code == 2 && !keep)) {
          ASSERT_EQ(result, 1);
          totalCounts -= it->second.writeCount;
          it->second = Entry{};
        } else if (code == 2) {
          ASSERT_EQ(result, 1);
        } else {
          ASSERT_LE(result, 0);
        }
      } else {
        std::vector<int> v(1 + rng() % 6);
        // Small alphabets make shared prefixes and competing fields common.
        for (int& x : v) x = static_cast<int>(rng() % 24) - (method == 2 ? 4 : 0);
        const long long value = static_cast<long long>(rng());
        ASSERT_EQ(write(m.get(), v, value), 1);
        Entry& e = ref[v];
        ++e.writeCount;
        e.value = value;
        ++totalCounts;
        written.push_back(v);
      }
    }
    // Drop reference entries whose write count fell to 0 and that are no prefix of anything.
    for (auto it = ref.begin(); it != ref.end();) {
      if (it->second.writeCount == 0) it = ref.erase(it);
      else ++it;
    }
    int writeElements = 0;
    for (const auto& [v, e] : ref) {
      int ex = 0, wc = 0;
      const long long value = m->readMatrixData(const_cast<int*>(v.data()), static_cast<int>(v.size()), &ex, &wc);
      ASSERT_EQ(ex, expectedCode(ref, v)) << "batch " << batch;
      ASSERT_EQ(wc, e.writeCount);
      ASSERT_EQ(value, e.value);
      ++writeElements;
    }
    for (const auto& v : written) {
      if (ref.count(v)) continue;
      ASSERT_LT(exist(m.get(), v), 2) << "deleted vector still written";
    }
    EXPECT_EQ(m->getNumberOfWriteElements(), writeElements);
    EXPECT_EQ(m->getNumberOfWriteCounts(), totalCounts);
    BlockCensus c;
    ASSERT_TRUE(verifyBlock(m.get(), &c)) << "batch " << batch;
    EXPECT_EQ(c.elements, m->getNumberOfMatrixElements());
    EXPECT_EQ(c.leaves, m->getNumberOfEndElements());
    EXPECT_EQ(c.writeElements, writeElements);
    EXPECT_EQ(c.writeCounts, totalCounts);
  }
}

INSTANTIATE_TEST_SUITE_P(MemorySearchMethods, RandomModel, ::testing::Values(0, 1, 2, 3));
