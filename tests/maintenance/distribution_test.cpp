// Pruning must not change what is generated. On a model learned from a page of a novel, the
// distribution that generation draws the next item from (successor probabilities and the
// stop probability of each successor, at the kernel the library places for a context: its
// longest stored suffix with successors) is compared for every context stored before pruning.
#include <cmath>

#include "maintenance/maintenance_test_util.h"

namespace {

struct Draw {
  double probability;
  double stop;
};
using Distribution = std::map<int, Draw>;

Distribution nextItemDistribution(ZetMatrixMedium* m, const std::vector<int>& context) {
  std::vector<int> copy = context;
  m->initializeKernelSequenceWithPreProcessedSequence(copy.data(), static_cast<int>(copy.size()));
  int count = 0;
  int* successors = m->getSuccessorHandlesFromKernelHandle(&count);
  double total = 0;
  for (int i = 0; i < count; ++i) total += m->getMediumElement(successors[i])->_writeCount;
  Distribution d;
  for (int i = 0; i < count; ++i) {
    const ZetMatrixMediumElement* e = m->getMediumElement(successors[i]);
    d[e->_indexInDimension] = {e->_writeCount / total,
                               static_cast<double>(e->_writeCount - e->_writeCountWithSuccessor) / e->_writeCount};
  }
  s_Free(successors);
  return d;
}

std::map<std::vector<int>, Distribution> allDistributions(ZetMatrixMedium* m,
                                                          const std::map<std::vector<int>, StoredPhrase>& contexts) {
  std::map<std::vector<int>, Distribution> result;
  for (const auto& [context, stored] : contexts) result[context] = nextItemDistribution(m, context);
  return result;
}

// The first context whose distribution differs, or an empty string.
std::string firstDifference(const std::map<std::vector<int>, Distribution>& before,
                            const std::map<std::vector<int>, Distribution>& after) {
  for (const auto& [context, d] : before) {
    const Distribution& e = after.at(context);
    bool same = d.size() == e.size();
    for (const auto& [item, draw] : d) {
      auto it = e.find(item);
      same = same && it != e.end() && std::fabs(it->second.probability - draw.probability) <= 1e-9 &&
             std::fabs(it->second.stop - draw.stop) <= 1e-9;
    }
    if (!same) return std::string(context.begin(), context.end());
  }
  return "";
}

class PruningOnText : public testing::TestWithParam<int> {};

TEST_P(PruningOnText, OverdeterminedRemovalKeepsEveryDistribution) {
  MediumMatrix m(createAndInitMatrixMedium());
  learnText(m.get(), readFixture("en-tom-sawyer-4k.txt"), GetParam());
  expectSelfTestsPass(m.get());
  const auto contexts = storedPhrases(m.get());
  const auto before = allDistributions(m.get(), contexts);
  const int elements = m->getNumberOfMatrixElements();

  EXPECT_EQ(1, m->removeOverDeterminedElements());
  EXPECT_LT(m->getNumberOfMatrixElements(), elements);  // the model did shrink
  expectSelfTestsPass(m.get());
  EXPECT_EQ("", firstDifference(before, allDistributions(m.get(), contexts)));
}

TEST_P(PruningOnText, RemoveLongElementsCutsAboveTheLimitOnly) {
  MediumMatrix m(createAndInitMatrixMedium());
  learnText(m.get(), readFixture("en-tom-sawyer-4k.txt"), GetParam());
  const auto before = storedPhrases(m.get());
  const int limit = GetParam() / 2;
  int longer = 0;
  for (const auto& [phrase, stored] : before) longer += static_cast<int>(phrase.size()) > limit;
  EXPECT_EQ(longer, m->removeLongElements(limit));
  const auto after = storedPhrases(m.get());
  for (const auto& [phrase, stored] : after) EXPECT_LE(static_cast<int>(phrase.size()), limit);
  for (const auto& [phrase, stored] : before) {
    if (static_cast<int>(phrase.size()) > limit) continue;
    auto it = after.find(phrase);
    ASSERT_NE(it, after.end());
    EXPECT_EQ(it->second.handle, stored.handle);
    EXPECT_EQ(it->second.writeCount, stored.writeCount);
    EXPECT_EQ(it->second.withSuccessor, stored.withSuccessor);
    EXPECT_EQ(it->second.withoutPredecessor, stored.withoutPredecessor);
    EXPECT_EQ(it->second.value, stored.value);
  }
  expectSelfTestsPass(m.get());
  // Overdetermined removal after the cut keeps the self-tests passing as well.
  EXPECT_EQ(1, m->removeOverDeterminedElements());
  expectSelfTestsPass(m.get());
}

INSTANTIATE_TEST_SUITE_P(PhraseLengths, PruningOnText, testing::Values(4, 8),
                         [](const testing::TestParamInfo<int>& info) { return "L" + std::to_string(info.param); });

}  // namespace
