// The learning walk (phrases reached from their prefix's element, later starts fetched ahead)
// against the plain walk (every phrase from the root, the reference walks): on texts, a tune set and
// integer series, at several phrase lengths, with and without the determined-phrase skip, both
// must store the same phrases with the same counters, skip and post-write the same phrases, and
// print the same messages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "model/internal/reference_walks.h"
#include "model_test_util.h"

namespace {

struct Stored {
  int writeCount, withSuccessor, withoutPredecessor;
  long long value;
  bool operator==(const Stored&) const = default;
};
using TreeDump = std::map<std::vector<int>, Stored>;

// Every element below the current submatrix's root with its index vector and counters, read from
// the block's links: independent of where the elements lie.
void dumpBelow(ZetMatrixMedium* m, int position, std::vector<int>& path, TreeDump& out) {
  const ZetMatrixMediumElement* e = m->getMediumElement(position);
  if (e->getOffsetToElementInNextDimension() == 0) return;
  int member = position + e->getOffsetToElementInNextDimension();
  while (true) {
    const ZetMatrixMediumElement* child = m->getMediumElement(member);
    path.push_back(child->getIndexInDimension());
    out[path] = {child->getWriteCount(), child->getWriteCountWithSuccessor(), child->getWriteCountWithoutPredecessor(),
                 child->getValue()};
    dumpBelow(m, member, path, out);
    path.pop_back();
    if (child->getOffsetToNextElementInDimension() == 0) break;
    member += child->getOffsetToNextElementInDimension();
  }
}

TreeDump dumpSubmatrix(ZetMatrixMedium* m) {
  TreeDump out;
  std::vector<int> path;
  if (m->getMediumElement(m->getCurrentMatrixID()) != nullptr) dumpBelow(m, m->getCurrentMatrixID(), path, out);
  return out;
}

struct InfoCounts {
  long long elements, writeElements, writeCounts, writeEvents, startElements, endElements;
  bool operator==(const InfoCounts&) const = default;
};
InfoCounts infoCounts(ZetMatrixMedium* m) {
  ZetMatrixMediumInfo* i = m->getMatrixMediumInfo();
  return {i->getNumberOfMatrixElements(), i->getNumberOfWriteElements(), i->getNumberOfWriteCounts(),
          i->getNumberOfWriteEvents(), i->getNumberOfStartElements(), i->getNumberOfEndElements()};
}

// What one learning call reports: the result, the phrase counts, and the signed length table
// (negative: skipped as determined and never post-written).
struct LearnReport {
  int result = 0, phrases = 0, existing = 0;
  std::vector<int> signedLengths;
  std::string messages;
  bool operator==(const LearnReport&) const = default;
};

// messageLevel 8 lists every phrase; 1 only the post-writes.
LearnReport learn(ZetMatrixMedium* m, std::vector<int> seq, int type, int c, int preprocessing, int messageLevel) {
  LearnReport r;
  int *lengths = nullptr, *signedLengths = nullptr, **phrases = nullptr;
  {
    CapturedOutput output(messageLevel);
    r.result = m->updateMatrixWithCombinedSequenceDebug(seq.data(), static_cast<int>(seq.size()), type, c,
                                                        preprocessing, 0, &r.phrases, &r.existing, &lengths,
                                                        &signedLengths, &phrases);
    r.messages = output.take();
  }
  if (signedLengths != nullptr) r.signedLengths.assign(signedLengths, signedLengths + r.phrases);
  for (int i = 0; phrases != nullptr && i < r.phrases; ++i) s_Free(phrases[i]);
  s_Free(phrases);
  s_Free(lengths);
  s_Free(signedLengths);
  return r;
}

std::vector<int> readBytes(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > limit) bytes.resize(limit);
  return std::vector<int>(bytes.begin(), bytes.end());
}

// The messages of a learning call, less the block growth reports when the layout depends on the
// free-position search state that all matrices of the process share (every method but 3): the
// two matrices learn in turn, so their blocks grow at different phrases.
std::string withoutLayoutMessages(const std::string& messages, int searchMethod) {
  if (searchMethod == 3) return messages;
  std::string kept;
  size_t begin = 0;
  while (begin < messages.size()) {
    size_t end = messages.find('\n', begin);
    end = end == std::string::npos ? messages.size() : end + 1;
    if (messages.compare(begin, 21, "Memory-block enlarged") != 0) kept.append(messages, begin, end - begin);
    begin = end;
  }
  return kept;
}

struct Case {
  const char* name;
  int maxPhrase;
  bool skipDetermined;
  int searchMethod;  // 3 makes the layout independent of the search state shared by all matrices
};

class LearningWalk : public testing::TestWithParam<Case> {
 protected:
  // Learns each sequence into a fast and a plain matrix and compares every report, and at the
  // end the stored trees, the record counters and (with search method 3) the whole block.
  void compare(const std::vector<std::vector<int>>& sequences, int type, int c, int preprocessing) {
    const Case k = GetParam();
    MediumPtr fast = newMedium(), plain = newMedium();
    for (ZetMatrixMedium* m : {fast.get(), plain.get()}) {
      preparePlain(m, c, k.maxPhrase, preprocessing);
      m->setMatrixType(type);
      m->setIncludeOverdeterminedRules(k.skipDetermined ? 0 : 1);
      m->setMemorySearchMethod(k.searchMethod);
    }
    int skipped = 0, postWritten = 0;
    for (const std::vector<int>& seq : sequences) {
      // The phrase list of long phrases would be hundreds of megabytes: up to L = 16 only.
      const int messageLevel = k.maxPhrase <= 16 ? 8 : 1;
      const LearnReport a = learn(fast.get(), seq, type, c, preprocessing, messageLevel);
      LearnReport b;
      {
        zet::ReferenceWalks reference;
        b = learn(plain.get(), seq, type, c, preprocessing, messageLevel);
      }
      ASSERT_EQ(1, b.result);
      ASSERT_EQ(a.result, b.result);
      EXPECT_EQ(a.phrases, b.phrases);
      EXPECT_EQ(a.existing, b.existing);
      EXPECT_TRUE(a.signedLengths == b.signedLengths);
      EXPECT_TRUE(withoutLayoutMessages(a.messages, k.searchMethod) ==
                  withoutLayoutMessages(b.messages, k.searchMethod));
      for (int l : b.signedLengths) skipped += l < 0;
      for (size_t pos = 0; pos + 1 < b.messages.size();) {
        pos = b.messages.find("will be post-written", pos);
        if (pos == std::string::npos) break;
        ++postWritten;
        ++pos;
      }
    }
    // The cases with the skip must exercise it: phrases left skipped and phrases post-written.
    if (k.skipDetermined && k.maxPhrase >= 4) {
      EXPECT_GT(skipped, 0);
      EXPECT_GT(postWritten, 0);
    }
    const TreeDump stored = dumpSubmatrix(plain.get());
    EXPECT_GT(stored.size(), 0u);
    EXPECT_TRUE(dumpSubmatrix(fast.get()) == stored);
    EXPECT_TRUE(infoCounts(fast.get()) == infoCounts(plain.get()));
    if (k.searchMethod == 3) {
      ASSERT_EQ(fast->getMatrixStackPointer(), plain->getMatrixStackPointer());
      for (int p = 0; p <= plain->getMatrixStackPointer(); ++p) {
        const ZetMatrixMediumElement* x = fast->getMediumElement(p);
        const ZetMatrixMediumElement* y = plain->getMediumElement(p);
        ASSERT_EQ(x == nullptr, y == nullptr) << "position " << p;
        if (x == nullptr) continue;
        ASSERT_EQ(0, std::memcmp(x, y, sizeof(ZetMatrixMediumElement))) << "position " << p;
      }
    }
  }
};

TEST_P(LearningWalk, CorpusTextsLearnTheSamePhrasesAsThePlainWalk) {
  // Texts learned one after the other: the later ones find many of their phrases stored. The
  // plain walk costs L steps per phrase, so the long lengths learn less text.
  const size_t bookBytes = GetParam().maxPhrase <= 16 ? 12000 : 3000;
  compare({readBytes(ZET_TEST_DATA_DIR "/symbols/de-grimm-page.txt", 4000),
           readBytes(ZET_TEST_DATA_DIR "/symbols/en-tom-sawyer-page.txt", 4000),
           readBytes(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", bookBytes)},
          3, 1, 1000);
}

TEST_P(LearningWalk, IntegerSeriesLearnTheSamePhrasesAsThePlainWalk) {
  // A random walk over a small range repeats its phrases often; a few series end the same way.
  std::mt19937 random(11);
  std::vector<std::vector<int>> series;
  for (int q = 0; q < 4; ++q) {
    std::vector<int> seq(1500);
    int v = 0;
    for (int& x : seq) x = v = (v + static_cast<int>(random() % 5) + 18) % 40;
    series.push_back(seq);
  }
  compare(series, 0, 1, 0);
}

TEST_P(LearningWalk, TuneSetOfTwoValueItemsLearnsTheSamePhrasesAsThePlainWalk) {
  // Tunes of (pitch, duration) items built from a few motifs, as a melody learner sees them.
  const std::vector<std::vector<int>> motifs = {{60, 4, 62, 4, 64, 8}, {64, 4, 62, 4, 60, 8}, {67, 2, 65, 2, 64, 4, 62, 4},
                                                {60, 8, 60, 8}, {72, 4, 71, 4, 69, 4, 67, 4}};
  std::mt19937 random(5);
  std::vector<std::vector<int>> tunes;
  for (int t = 0; t < 12; ++t) {
    std::vector<int> tune;
    const int transpose = static_cast<int>(random() % 5) - 2;
    for (int m = 0; m < 16; ++m) {
      const std::vector<int>& motif = motifs[random() % motifs.size()];
      for (size_t i = 0; i < motif.size(); i += 2) {
        tune.push_back(motif[i] + transpose);
        tune.push_back(motif[i + 1]);
      }
    }
    tunes.push_back(tune);
  }
  compare(tunes, 1, 2, 0);
}

// A run split by first values: three matrices learn the same texts, each writing the phrases that
// begin with its own values. Their trees are disjoint below the root, together they are the tree of
// learning everything, and the roots agree; the records' element counts add up. A share of a value
// no text holds learns no phrase but still counts the sequences at its root.
TEST(LearningShares, SharesOfTheFirstValuesTogetherHoldTheWholeTree) {
  const std::vector<std::vector<int>> texts = {readBytes(ZET_TEST_DATA_DIR "/symbols/de-grimm-page.txt", 4000),
                                               readBytes(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", 12000)};
  constexpr int kShares = 3;
  MediumPtr whole = newMedium();
  std::vector<MediumPtr> shares;
  for (int i = 0; i < kShares; ++i) shares.push_back(newMedium());
  for (int i = 0; i <= kShares; ++i) {
    ZetMatrixMedium* m = i < kShares ? shares[static_cast<size_t>(i)].get() : whole.get();
    preparePlain(m, 1, 8, 1000);
    m->setMatrixType(3);
    if (i == kShares) continue;
    std::vector<int> values;
    for (int v = i; v < 256; v += kShares) values.push_back(v);
    ASSERT_EQ(1, m->setLearnedFirstValues(values.data(), static_cast<int>(values.size())));
  }
  // Share 0 keeps the phrase tables (and so visits every start); the others visit only their own.
  for (std::vector<int> text : texts)
    for (int i = 0; i <= kShares; ++i) {
      ZetMatrixMedium* m = i < kShares ? shares[static_cast<size_t>(i)].get() : whole.get();
      if (i == 0 || i == kShares)
        ASSERT_EQ(1, learn(m, text, 3, 1, 1000, 0).result);
      else
        ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0));
    }

  const TreeDump expected = dumpSubmatrix(whole.get());
  TreeDump joined;
  InfoCounts sum{};
  const ZetMatrixMediumElement* wholeRoot = whole->getMediumElement(0);
  for (int i = 0; i < kShares; ++i) {
    ZetMatrixMedium* m = shares[static_cast<size_t>(i)].get();
    const TreeDump part = dumpSubmatrix(m);
    EXPECT_GT(part.size(), expected.size() / 10);
    for (const auto& [path, stored] : part) {
      ASSERT_EQ(i, path[0] % kShares) << "share " << i << " wrote a phrase of another share";
      ASSERT_TRUE(joined.emplace(path, stored).second);
    }
    const ZetMatrixMediumElement* root = m->getMediumElement(0);
    EXPECT_EQ(wholeRoot->getWriteCount(), root->getWriteCount());
    EXPECT_EQ(wholeRoot->getWriteCountWithSuccessor(), root->getWriteCountWithSuccessor());
    const InfoCounts c = infoCounts(m);
    sum = {sum.elements + c.elements, sum.writeElements + c.writeElements, sum.writeCounts + c.writeCounts,
           sum.writeEvents + c.writeEvents, sum.startElements + c.startElements, sum.endElements + c.endElements};
  }
  EXPECT_TRUE(joined == expected);
  MediumPtr none = newMedium();
  preparePlain(none.get(), 1, 8, 1000);
  none->setMatrixType(3);
  const int unused = 300;
  ASSERT_EQ(1, none->setLearnedFirstValues(&unused, 1));
  for (std::vector<int> text : texts)
    ASSERT_EQ(1, none->updateMatrixWithCombinedSequence(text.data(), static_cast<int>(text.size()), 3, 1, 1000, 0));
  EXPECT_TRUE(dumpSubmatrix(none.get()).empty());
  EXPECT_EQ(wholeRoot->getWriteCount(), none->getMediumElement(0)->getWriteCount());
  EXPECT_EQ(wholeRoot->getWriteCountWithSuccessor(), none->getMediumElement(0)->getWriteCountWithSuccessor());
  EXPECT_TRUE(sum == infoCounts(whole.get()));

  // The determined skip reads the phrases of other first values (a phrase's shorter suffixes): a
  // share that skips is refused before it writes anything.
  ZetMatrixMedium* m = shares[0].get();
  m->setIncludeOverdeterminedRules(0);
  const int elements = m->getNumberOfMatrixElements();
  const std::vector<int> text = readBytes(ZET_TEST_DATA_DIR "/symbols/en-tom-sawyer-page.txt", 4000);
  EXPECT_EQ(0, learn(m, text, 3, 1, 1000, 0).result);
  EXPECT_EQ(elements, m->getNumberOfMatrixElements());

  // Back to every phrase; a count without values is refused and changes nothing.
  const int one = 7;
  EXPECT_EQ(0, m->setLearnedFirstValues(nullptr, 2));
  EXPECT_EQ(0, m->setLearnedFirstValues(&one, -1));
  EXPECT_EQ(86u, m->getLearnedFirstValues().size());
  EXPECT_EQ(1, m->setLearnedFirstValues(nullptr, 0));
  EXPECT_TRUE(m->getLearnedFirstValues().empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, LearningWalk,
                         testing::Values(Case{"L3_skip", 3, true, 1}, Case{"L8_all", 8, false, 1},
                                         Case{"L8_skip", 8, true, 1}, Case{"L16_skip_layout", 16, true, 3},
                                         Case{"L16_all_layout", 16, false, 3}, Case{"L64_skip", 64, true, 1},
                                         Case{"L64_all", 64, false, 0}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
