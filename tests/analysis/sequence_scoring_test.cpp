// Scoring under a learned submatrix: the escape estimator on a hand-computed example, the
// probabilities after a context (never zero, summing to at most 1 over the alphabet), MIDI files,
// the refusals, and the context walk against the lookups from the root (bit for bit, pruned
// models and a damaged block included).
#include <bit>
#include <cmath>
#include <cstdint>

#include "corpus/corpus_test_util.h"
#include "model/internal/reference_walks.h"
#include "zetmatrix/flat/flat_functions.h"

using namespace corpus_test;

namespace {

// The library's messages are off while it lives (the test's own failures still show).
struct QuietLibrary {
  int level = zetGetGlobalDebugLevel();
  QuietLibrary() { zetSetGlobalDebugLevel(-1); }
  ~QuietLibrary() { zetSetGlobalDebugLevel(level); }
};
char* c(const std::string& text) { return const_cast<char*>(text.c_str()); }
}  // namespace

namespace {

// "abacab" learned as text with phrases of at most 3 items into submatrix 0. The counters this
// gives (write count w, with successor s):
//   root s=6;  a w=3 s=3, b w=2 s=1, c w=1 s=1
//   ab w=2 s=1, ac w=1, ba w=1, ca w=1;  aba w=1, bac w=1, aca w=1, cab w=1 s=0
MediumPtr abacab() {
  MediumPtr m(createAndInitMatrixMedium());
  m->setMaxNumberOfMatrices(4);
  m->setCurrentMatrixID(0);
  EXPECT_EQ(m->setDefaultMatrixPropertiesForANSIText(nullptr), 1);
  EXPECT_EQ(m->setMaxPhraseLengthForUpdateWithSequence(3), 1);
  int text[] = {'a', 'b', 'a', 'c', 'a', 'b'};
  EXPECT_EQ(m->updateMatrixWithLongANSISequence(text, 6), 1);
  return m;
}

// The write count and the count with successor of one stored vector.
std::pair<int, int> countsOf(ZetMatrixMedium* m, std::vector<int> vector) {
  int exists = 0, written = 0, withSuccessor = 0, withoutPredecessor = 0;
  m->readMatrixData(vector.data(), static_cast<int>(vector.size()), &exists, &written, &withSuccessor,
                    &withoutPredecessor);
  return {written, withSuccessor};
}

std::vector<int> bytes(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }

}  // namespace

TEST(ScoreOriginalSequence, EscapeEstimatorGivesTheHandComputedProbabilities) {
  MediumPtr m = abacab();
  // The counters the hand computation below stands on.
  ASSERT_EQ(m->getMediumElement(0)->getWriteCountWithSuccessor(), 6);
  ASSERT_EQ(countsOf(m.get(), bytes("a")), std::make_pair(3, 3));
  ASSERT_EQ(countsOf(m.get(), bytes("ab")), std::make_pair(2, 1));
  ASSERT_EQ(countsOf(m.get(), bytes("b")), std::make_pair(2, 1));
  ASSERT_EQ(countsOf(m.get(), bytes("c")), std::make_pair(1, 1));

  std::vector<int> text = bytes("abcd");
  double log2p[4] = {};
  double sum = 1;
  ASSERT_EQ(m->scoreOriginalSequence(text.data(), 4, log2p, 4, &sum), 4);
  // P(x | K) = w(Kx) / (T + d), escape d / (T + d), below the root 1/256 of the escaped mass.
  const double expected[4] = {
      3.0 / 9,                   // a after nothing: root T=6, d=3 (a, b, c), w(a)=3
      2.0 / 5,                   // b after a: T=3, d=2 (ab, ac), w(ab)=2
      1.0 / 2 * 1.0 / 2 * 1.0 / 9,  // c after ab: escape (T=1, d=1), after b: escape (T=1, d=1), root w(c)=1
      1.0 / 2 * 3.0 / 9 / 256,   // d after c (bc was never written): escape, root escape, a new byte
  };
  double expectedSum = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(log2p[i], std::log2(expected[i]), 1e-12) << "item " << i;
    expectedSum += std::log2(expected[i]);
  }
  EXPECT_NEAR(sum, expectedSum, 1e-12);
}

TEST(ScoreOriginalSequence, EveryByteAfterAContextIsPossibleAndTheyAddUpToAtMostOne) {
  MediumPtr m = abacab();
  for (const std::string context : {"", "a", "ab", "ba", "cab", "abac", "zz", "bb"}) {
    std::vector<int> text = bytes(context);
    text.push_back(0);
    const int last = static_cast<int>(text.size()) - 1;
    std::vector<double> log2p(text.size());
    double total = 0;
    for (int x = 0; x < 256; ++x) {
      text.back() = x;
      ASSERT_EQ(m->scoreOriginalSequence(text.data(), last + 1, log2p.data(), last + 1, nullptr), last + 1);
      ASSERT_TRUE(std::isfinite(log2p[last])) << "byte " << x << " after '" << context << "'";
      const double p = std::exp2(log2p[last]);
      EXPECT_GT(p, 0.0) << "byte " << x << " after '" << context << "'";
      total += p;
    }
    EXPECT_LE(total, 1.0 + 1e-9) << "after '" << context << "'";
    EXPECT_GT(total, 0.5) << "after '" << context << "': most of the mass is on the learned bytes";
  }
}

TEST(ScoreOriginalSequence, OnlyTheFirstCapacityItemsAreWrittenAndTheSumCoversAll) {
  MediumPtr m = abacab();
  std::vector<int> text = bytes("abacabx");
  double all[7] = {};
  double allSum = 0;
  ASSERT_EQ(m->scoreOriginalSequence(text.data(), 7, all, 7, &allSum), 7);
  double some[7] = {7, 7, 7, 7, 7, 7, 7};  // 7 is no log2-probability
  double someSum = 0;
  ASSERT_EQ(m->scoreOriginalSequence(text.data(), 7, some, 3, &someSum), 7);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(some[i], all[i]);
  for (int i = 3; i < 7; ++i) EXPECT_EQ(some[i], 7.0) << "item " << i << " is beyond the capacity";
  EXPECT_EQ(someSum, allSum);
  double onlySum = 0;
  EXPECT_EQ(m->scoreOriginalSequence(text.data(), 7, nullptr, 0, &onlySum), 7);
  EXPECT_EQ(onlySum, allSum);
  // The learned text is more probable than the same bytes in another order.
  std::vector<int> shuffled = bytes("bcaabax");
  double shuffledSum = 0;
  ASSERT_EQ(m->scoreOriginalSequence(shuffled.data(), 7, nullptr, 0, &shuffledSum), 7);
  EXPECT_GT(allSum, shuffledSum);
}

TEST(ScoreOriginalSequence, BadInputIsRefusedWithItsCode) {
  MediumPtr text = abacab();
  MediumPtr music = musicMatrix(1003, 4);
  ASSERT_EQ(music->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr), 1);
  int notes[] = {60, 0, 4, 62, 4, 4, 64, 8, 4, 65, 12, 4};
  ASSERT_EQ(music->updateMatrixWithLongMIDISequence(notes, 4), 1);
  int values[] = {'a', 'b', 'c', 'd'};
  struct Case {
    const char* what;
    ZetMatrixMedium* matrix;
    int submatrix;
    int* sequence;
    int length;
    int expected;
  };
  const Case cases[] = {
      {"a null sequence", text.get(), 0, nullptr, 4, 0},
      {"an empty sequence", text.get(), 0, values, 0, 0},
      {"a negative length", text.get(), 0, values, -3, 0},
      {"an empty submatrix", text.get(), 1, values, 4, -1},
      {"two values are not whole items of three", music.get(), 0, notes, 2, -2},
      {"seven values are not whole items of three", music.get(), 0, notes, 7, -2},
  };
  for (const Case& k : cases) {
    k.matrix->setCurrentMatrixID(k.submatrix);
    ASSERT_EQ(k.matrix->getCurrentMatrixID(), k.submatrix) << k.what;
    double sum = 99;
    QuietLibrary quiet;
    EXPECT_EQ(k.matrix->scoreOriginalSequence(k.sequence, k.length, nullptr, 0, &sum), k.expected) << k.what;
    EXPECT_EQ(sum, 0.0) << k.what << ": no sum from a refused or empty sequence";
  }
  EXPECT_EQ(s_scoreOriginalSequence_Medium(nullptr, values, 4, nullptr, 0, nullptr), -1) << "no matrix";
  // Whole MIDI items score, with the large alphabet for the items never seen (leaps of five
  // octaves were never learned).
  music->setCurrentMatrixID(0);
  int unseen[] = {30, 0, 4, 90, 4, 4, 20, 8, 4};
  double log2p[3] = {0, 0, 0};
  const int scored = music->scoreOriginalSequence(unseen, 9, log2p, 3, nullptr);
  ASSERT_GE(scored, 1);
  ASSERT_LE(scored, 3);
  const double lowest = *std::min_element(log2p, log2p + scored);
  EXPECT_TRUE(std::isfinite(lowest));
  EXPECT_LT(lowest, -20.0) << "an unseen item shares the escaped mass with 2^20 possible items";
}

TEST(ScoreMIDIFile, ALearnedTuneScoresBetterThanAnotherAndBadFilesAreRefused) {
  TempDir dir;
  const std::string learned = dir.copy(fixture("midi-music/dergasn.mid"), "dergasn.mid");
  const std::string other = dir.copy(fixture("midi-music/daramud.mid"), "daramud.mid");
  MediumPtr m = musicMatrix(1003, 8);
  int notes = 0;
  QuietLibrary quiet;
  ASSERT_EQ(m->updateMatrixWithMIDIFile(c(learned), &notes), 1);
  ASSERT_GT(notes, 0);
  // The submatrix that learned the most of the tune.
  int best = -1, bestElements = 0;
  for (const auto& [id, print] : fingerprint(m.get()))
    if (static_cast<int>(print.vectors.size()) > bestElements) best = id, bestElements = static_cast<int>(print.vectors.size());
  ASSERT_GE(best, 0);
  m->setCurrentMatrixID(best);

  double learnedSum = 0, otherSum = 0;
  int learnedItems = 0, otherItems = 0;
  ASSERT_EQ(m->scoreMIDIFile(c(learned), &learnedSum, &learnedItems), 1);
  ASSERT_EQ(m->scoreMIDIFile(c(other), &otherSum, &otherItems), 1);
  ASSERT_GT(learnedItems, 0);
  ASSERT_GT(otherItems, 0);
  EXPECT_TRUE(std::isfinite(learnedSum) && learnedSum < 0);
  EXPECT_GT(learnedSum / learnedItems, otherSum / otherItems) << "bits per note of the learned tune vs another";

  const std::vector<unsigned char> whole = readBytes(learned);
  dir.write("truncated.mid", std::vector<unsigned char>(whole.begin(), whole.begin() + whole.size() / 2));
  dir.write("text.mid", std::string("these are no MIDI bytes at all"));
  for (const std::string name : {"missing.mid", "truncated.mid", "text.mid"}) {
    double sum = 5;
    int items = 5;
    EXPECT_EQ(m->scoreMIDIFile(c(dir.file(name)), &sum, &items), 0) << name;
  }
  EXPECT_EQ(m->scoreMIDIFile(nullptr, nullptr, nullptr), 0) << "no path";
  // Without a MIDI submatrix: an empty one, and a text one.
  m->setCurrentMatrixID(7);
  EXPECT_EQ(m->scoreMIDIFile(c(learned), nullptr, nullptr), -1) << "an empty submatrix";
  MediumPtr text = abacab();
  EXPECT_EQ(text->scoreMIDIFile(c(learned), nullptr, nullptr), -1) << "a text submatrix";
}

// ---- the context walk against the lookups from the root ----

namespace {

std::vector<int> fileBytes(const std::string& path, size_t limit) {
  const std::vector<unsigned char> raw = readBytes(path);
  return std::vector<int>(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min(raw.size(), limit)));
}

// The gaps between consecutive primes from the first prime at or above `from`, `count` of them.
std::vector<int> primeGaps(int from, int count) {
  std::vector<int> gaps;
  auto prime = [](int x) {
    if (x < 2) return false;
    for (int d = 2; d * d <= x; ++d)
      if (x % d == 0) return false;
    return true;
  };
  int last = -1;
  for (int x = from; static_cast<int>(gaps.size()) < count; ++x) {
    if (!prime(x)) continue;
    if (last >= 0) gaps.push_back(x - last);
    last = x;
  }
  return gaps;
}

// Scores `sequence` with the context walk and with the lookups from the root on the same matrix:
// the same result, the same value for every item and the same sum, bit for bit, and the same
// messages.
void expectBothWalksAgree(ZetMatrixMedium* m, std::vector<int> sequence, const std::string& where) {
  const int length = static_cast<int>(sequence.size());
  struct Run {
    int result = 0;
    std::vector<double> values;
    double sum = 1.0;
    std::string messages;
  } walk, reference;
  walk.values.assign(sequence.size(), 7.0);
  reference.values.assign(sequence.size(), 7.0);
  for (Run* run : {&walk, &reference}) {
    zet::ReferenceWalks walks(run == &reference);
    CapturedOutput out(0);
    run->result = m->scoreOriginalSequence(sequence.data(), length, run->values.data(), length, &run->sum);
    run->messages = out.text();
  }
  EXPECT_EQ(walk.result, reference.result) << where;
  EXPECT_GT(walk.result, 0) << where;
  EXPECT_EQ(walk.messages, reference.messages) << where;
  EXPECT_EQ(std::bit_cast<uint64_t>(walk.sum), std::bit_cast<uint64_t>(reference.sum)) << where;
  for (size_t i = 0; i < sequence.size(); ++i)
    if (std::bit_cast<uint64_t>(walk.values[i]) != std::bit_cast<uint64_t>(reference.values[i])) {
      ADD_FAILURE() << where << ": item " << i << ": " << walk.values[i] << " vs " << reference.values[i];
      break;
    }
}

}  // namespace

// Text and integer series at several phrase lengths, on what was learned and on what was not,
// before and after pruning (which leaves contexts with successors counted but none written).
TEST(ScoreOriginalSequence, ContextWalkGivesTheLookupsFromTheRootBitForBit) {
  const std::vector<int> book = fileBytes(std::string(ZET_TEST_DATA_DIR) + "/model/en-tom-sawyer.txt", 30000);
  const std::vector<std::pair<std::string, std::vector<int>>> texts = {
      {"learned text", std::vector<int>(book.begin(), book.begin() + 6000)},
      {"other English", fileBytes(fixture("text/en-tom-sawyer-2.txt"), 1 << 20)},
      {"German", fileBytes(fixture("text/de-grimm-maerchen-1.txt"), 1 << 20)},
  };
  const std::vector<int> gaps = primeGaps(2, 4000), laterGaps = primeGaps(1000000, 1500);
  for (int phrase : {2, 5, 16, 64}) {
    for (bool integers : {false, true}) {
      MediumPtr m(createAndInitMatrixMedium());
      std::vector<std::pair<std::string, std::vector<int>>> scored;
      if (integers) {
        ASSERT_EQ(m->setDefaultMatrixPropertiesForIntegerSeries(nullptr), 1);
        ASSERT_EQ(m->setMaxPhraseLengthForUpdateWithSequence(phrase), 1);
        std::vector<int> learned = gaps;
        ASSERT_EQ(m->updateMatrixWithCombinedSequence(learned.data(), static_cast<int>(learned.size()), 2, 1, 1, 0), 1);
        scored = {{"learned gaps", std::vector<int>(gaps.begin(), gaps.begin() + 1500)}, {"later gaps", laterGaps}};
      } else {
        ASSERT_EQ(m->setDefaultMatrixPropertiesForANSIText(nullptr), 1);
        ASSERT_EQ(m->setMaxPhraseLengthForUpdateWithSequence(phrase), 1);
        std::vector<int> learned = book;
        ASSERT_EQ(m->updateMatrixWithLongANSISequence(learned.data(), static_cast<int>(learned.size())), 1);
        scored = texts;
      }
      for (int pruned = 0; pruned <= 2; ++pruned) {
        QuietLibrary quiet;
        if (pruned == 1) {
          ASSERT_GT(m->removeLongElements(std::max(1, phrase / 2)), 0);
        } else if (pruned == 2) {
          ASSERT_EQ(m->removeOverDeterminedElements(), 1);
        }
        for (const auto& [name, sequence] : scored)
          expectBothWalksAgree(m.get(), sequence, name + " L=" + std::to_string(phrase) + " pruned " + std::to_string(pruned));
      }
    }
  }
}

// The tunes learned into the submatrices of a music matrix, each tune scored under each of them.
TEST(ScoreOriginalSequence, ContextWalkGivesTheLookupsFromTheRootOnTunes) {
  const char* tunes[] = {"dergasn.mid", "daramud.mid", "demo.mid", "temperament.mid"};
  for (int phrase : {4, 64}) {
    MediumPtr m = musicMatrix(1003, 8);
    m->setGlobalMaxPhraseLengthForUpdateWithSequence(phrase);
    QuietLibrary quiet;
    for (const char* tune : tunes) {
      int notes = 0;
      ASSERT_EQ(m->updateMatrixWithMIDIFile(c(fixture(std::string("midi-music/") + tune)), &notes), 1) << tune;
    }
    int compared = 0;
    for (const auto& [id, print] : fingerprint(m.get())) {
      m->setCurrentMatrixID(id);
      for (const char* tune : tunes) {
        double sum[2] = {1, 2};
        int items[2] = {-1, -2};
        for (int incremental : {1, 0}) {
          zet::ReferenceWalks walks(incremental == 0);
          ASSERT_EQ(m->scoreMIDIFile(c(fixture(std::string("midi-music/") + tune)), &sum[incremental], &items[incremental]),
                    1);
        }
        EXPECT_EQ(items[0], items[1]) << tune << " under " << id;
        EXPECT_EQ(std::bit_cast<uint64_t>(sum[0]), std::bit_cast<uint64_t>(sum[1])) << tune << " under " << id;
        ++compared;
      }
      // Item by item on a made-up melody of (note, time, duration) triples.
      std::vector<int> triples;
      for (int i = 0; i < 300; ++i) {
        const int step[] = {0, 2, 4, 5, 7, 5, 4, 2, 0, -3};
        triples.insert(triples.end(), {60 + step[i % 10] + (i / 40) % 3, i * 480, 480});
      }
      expectBothWalksAgree(m.get(), triples, "melody under " + std::to_string(id) + " L=" + std::to_string(phrase));
    }
    EXPECT_GE(compared, 4) << "L=" << phrase;
  }
}

// A damaged block: the context walk leaves the item to the lookups from the root, so the values
// and the messages about the damage are theirs.
TEST(ScoreOriginalSequence, ADamagedBlockGivesTheMessagesOfTheLookupsFromTheRoot) {
  MediumPtr m = abacab();
  std::vector<int> a = bytes("a");
  const int h = m->getMatrixHandleFromElementVector(a.data(), 1);
  ASSERT_GE(h, 0);
  ZetMatrixBaseElement* e = m->getMatrixData()[h];
  const int kept = e->_writeCount;
  e->_writeCount = -1;  // a context with a write count no learning gives
  std::vector<int> text = bytes("xabacabab");
  std::string messages;
  {
    CapturedOutput out(0);
    zet::ReferenceWalks reference;
    double sum = 0;
    m->scoreOriginalSequence(text.data(), static_cast<int>(text.size()), nullptr, 0, &sum);
    messages = out.text();
  }
  EXPECT_NE(messages.find("unexpected writeCount"), std::string::npos) << messages;
  expectBothWalksAgree(m.get(), text, "damaged");
  e->_writeCount = kept;
}
