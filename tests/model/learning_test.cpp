// Learning: phrase counts against a brute-force count, the block layout against plain writes
// from the root, the documented edge cases and the training run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "model_test_util.h"

namespace {

struct Expected {
  int writeCount = 0, withSuccessor = 0, withoutPredecessor = 0;
};
using PhraseCounts = std::map<std::vector<int>, Expected>;

// The brute-force count of every phrase of 1 ... L items of one sequence (no preprocessing).
void countPhrases(const std::vector<int>& seq, int c, int maxPhrase, bool useStart, bool useEnd, PhraseCounts& counts) {
  const int n = static_cast<int>(seq.size()) / c;
  // Phrases longer than the sequence cannot occur: with 3 items and L = 8 only lengths 1 to 3 are
  // cut.
  const int longest = std::min(n, maxPhrase);
  for (int k = 1; k <= longest; ++k)
    for (int s = 0; s + k <= n; ++s) {
      std::vector<int> phrase(seq.begin() + s * c, seq.begin() + (s + k) * c);
      Expected& e = counts[phrase];
      ++e.writeCount;
      // With end marks, an occurrence that ends at the last item has no successor. For {a, b, c}
      // these are c, bc and abc. Without end marks every occurrence counts as having one.
      if (!(useEnd && s + k == n)) ++e.withSuccessor;
      // Only the one-item phrase at position 0 counts as having no predecessor. Longer phrases
      // that also start at position 0 do not.
      if (useStart && k == 1 && s == 0) ++e.withoutPredecessor;
    }
}

struct RandomCase {
  int coordinates, maxPhrase, alphabet, sequences, maxLength;
  bool useStart, useEnd;
};

class LearningRandomized : public testing::TestWithParam<RandomCase> {};

// Learns random sequences into one matrix and checks each stored phrase's counters and value
// against countPhrases. It also checks the totals and the root's counters.
TEST_P(LearningRandomized, EveryPhraseCounterMatchesABruteForceCount) {
  const RandomCase rc = GetParam();
  unsigned seed = 20240611;
  // An unsigned integer in ZET_TEST_SEED replaces the fixed seed, so a run can use other
  // sequences.
  if (const char* s = std::getenv("ZET_TEST_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::mt19937 random(seed);
  MediumPtr m = newMedium();
  preparePlain(m.get(), rc.coordinates, rc.maxPhrase);
  m->setUseStartOfSequence(rc.useStart);
  m->setUseEndOfSequence(rc.useEnd);
  PhraseCounts expected;
  int rootWrites = 0, rootSuccessors = 0;
  long long phrases = 0;
  for (int q = 0; q < rc.sequences; ++q) {
    // Sequence lengths run from 1 to maxLength items, so single-item sequences occur too.
    const int n = 1 + static_cast<int>(random() % rc.maxLength);
    std::vector<int> seq(static_cast<size_t>(n) * rc.coordinates);
    // Values are shifted down by a third of the alphabet so that negative indices are learned as
    // well. With alphabet 6 they run from -2 to 3.
    for (int& v : seq) v = static_cast<int>(random() % rc.alphabet) - rc.alphabet / 3;
    ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(seq.data(), static_cast<int>(seq.size()), 0, rc.coordinates, 0, 0));
    countPhrases(seq, rc.coordinates, rc.maxPhrase, rc.useStart, rc.useEnd, expected);
    ++rootWrites;
    // Each learned sequence adds one write to the root and one successor per item. Learning {a, b,
    // c} twice gives 2 and 6, as the three-item test below expects.
    rootSuccessors += n;
    const int longest = std::min(n, rc.maxPhrase);
    // This is the sum over k = 1 ... longest of (n - k + 1) occurrences. For n = 3 and longest = 3
    // it gives 9 - 3 = 6, the six phrases of the three-item test.
    phrases += static_cast<long long>(n) * longest - static_cast<long long>(longest) * (longest - 1) / 2;
  }
  for (const auto& [phrase, e] : expected) {
    std::vector<int> v = phrase;
    int existence = 0, wc = 0, wcs = 0, wcp = 0;
    const long long value = m->readMatrixData(v.data(), static_cast<int>(v.size()), &existence, &wc, &wcs, &wcp);
    // The test takes an existence of at least 2 to mean the phrase is stored with writes.
    ASSERT_GE(existence, 2);
    EXPECT_EQ(e.writeCount, wc);
    EXPECT_EQ(e.withSuccessor, wcs);
    EXPECT_EQ(e.withoutPredecessor, wcp);
    // The stored value equals the length of the index vector, that is items times coordinates.
    EXPECT_EQ(static_cast<long long>(v.size()), value);
  }
  // Elements with writes must equal the distinct phrases, and write counts must equal all phrase
  // occurrences summed.
  EXPECT_EQ(static_cast<int>(expected.size()), m->getNumberOfWriteElements());
  EXPECT_EQ(phrases, m->getNumberOfWriteCounts());
  const ZetMatrixMediumElement* root = m->getMediumElement(0);
  EXPECT_EQ(rootWrites, root->getWriteCount());
  EXPECT_EQ(rootSuccessors, root->getWriteCountWithSuccessor());
}

// The last case has L = 1, so only single items are cut and the root alone has children.
INSTANTIATE_TEST_SUITE_P(Cases, LearningRandomized,
                         testing::Values(RandomCase{1, 8, 4, 30, 40, true, true},
                                         RandomCase{1, 64, 200, 20, 120, true, false},
                                         RandomCase{2, 5, 6, 25, 30, false, true},
                                         RandomCase{3, 3, 500, 10, 60, true, true},
                                         RandomCase{1, 1, 10, 10, 20, true, true}));

// The phrase walk that starts from the prefix's element must leave the block exactly as walking
// every phrase from the root does: same elements at the same positions with the same counters.
TEST(Learning, ShortcutWalkLeavesTheBlockOfPlainWrites) {
  std::mt19937 random(7);
  std::vector<int> seq(3000);
  for (int& v : seq) v = static_cast<int>(random() % 60);
  const int maxPhrase = 12;
  MediumPtr learned = newMedium(), plain = newMedium();
  // Search method 3 scans from the matrix's own lowest free position, so the layout does not
  // depend on the search position that all matrices of the process share.
  for (ZetMatrixMedium* m : {learned.get(), plain.get()}) {
    preparePlain(m, 1, maxPhrase);
    m->setMemorySearchMethod(3);
  }
  ASSERT_EQ(1, learned->updateMatrixWithCombinedSequence(seq.data(), 3000, 0, 1, 0, 0));
  const int n = 3000;
  for (int k = 1; k <= maxPhrase; ++k)
    for (int s = 0; s + k <= n; ++s)
      ASSERT_EQ(1, plain->writeMatrixData(seq.data() + s, k, k, k == 1 && s == 0, s + k == n));
  ASSERT_EQ(learned->getMatrixBlockSize(), plain->getMatrixBlockSize());
  ASSERT_EQ(learned->getMatrixStackPointer(), plain->getMatrixStackPointer());
  for (int p = 4; p <= learned->getMatrixStackPointer(); ++p) {
    const ZetMatrixMediumElement* a = learned->getMediumElement(p);
    const ZetMatrixMediumElement* b = plain->getMediumElement(p);
    ASSERT_EQ(a == nullptr, b == nullptr) << "position " << p;
    if (a == nullptr) continue;
    // memcmp compares whole elements, so links and offsets must match as well as counters.
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(ZetMatrixMediumElement))) << "position " << p;
  }
}

TEST(Learning, ThreeItemsCutSixPhrasesWithStartAndEndMarks) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 1);
  std::vector<int> abc = {'a', 'b', 'c'};
  int phrases = 0, existing = 0;
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequenceDebug(abc.data(), 3, 0, 1, 0, 0, &phrases, &existing, nullptr,
                                                        nullptr, nullptr));
  EXPECT_EQ(6, phrases);
  // On a fresh matrix none of the six phrases exists beforehand.
  EXPECT_EQ(0, existing);
  EXPECT_EQ((Counters{2, 1, 1, 1, 1}), countersOf(m.get(), {'a'}));
  EXPECT_EQ((Counters{2, 1, 1, 0, 1}), countersOf(m.get(), {'b'}));
  EXPECT_EQ((Counters{3, 1, 0, 0, 1}), countersOf(m.get(), {'c'}));
  EXPECT_EQ((Counters{2, 1, 1, 0, 2}), countersOf(m.get(), {'a', 'b'}));
  EXPECT_EQ((Counters{3, 1, 0, 0, 2}), countersOf(m.get(), {'b', 'c'}));
  EXPECT_EQ((Counters{3, 1, 0, 0, 3}), countersOf(m.get(), {'a', 'b', 'c'}));
  // Only the first item of a sequence counts as a start element.
  EXPECT_EQ(1, m->getNumberOfStartElements());

  // Learned again: every phrase exists and every counter doubles.
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequenceDebug(abc.data(), 3, 0, 1, 0, 0, &phrases, &existing, nullptr,
                                                        nullptr, nullptr));
  // The second learning finds all six phrases already stored, and the start element count stays 1.
  EXPECT_EQ(6, existing);
  EXPECT_EQ((Counters{2, 2, 2, 2, 1}), countersOf(m.get(), {'a'}));
  EXPECT_EQ((Counters{3, 2, 0, 0, 3}), countersOf(m.get(), {'a', 'b', 'c'}));
  EXPECT_EQ(2, m->getMediumElement(0)->getWriteCount());
  // Two sequences of 3 items give 6 successor writes at the root.
  EXPECT_EQ(6, m->getMediumElement(0)->getWriteCountWithSuccessor());
  EXPECT_EQ(1, m->getNumberOfStartElements());
}

TEST(Learning, DebugTablesListEveryPhraseInOrder) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 1, 2);
  std::vector<int> seq = {1, 2, 3, 4, 5};
  int phrases = 0, existing = 0;
  int *lengths = nullptr, *signedLengths = nullptr, **copies = nullptr;
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequenceDebug(seq.data(), 5, 0, 1, 0, 0, &phrases, &existing, &lengths,
                                                        &signedLengths, &copies));
  // With L = 2 and 5 items there are 5 one-item phrases plus 4 two-item phrases.
  ASSERT_EQ(9, phrases);
  ASSERT_NE(nullptr, copies);
  for (int i = 0; i < 9; ++i) {
    // Entries 0 to 4 are the single items in order and entries 5 to 8 are the pairs. For example,
    // i = 6 gives k = 2, s = 1, so the phrase is {2, 3}.
    const int k = i < 5 ? 1 : 2, s = i < 5 ? i : i - 5;
    EXPECT_EQ(k, lengths[i]);
    EXPECT_EQ(k, signedLengths[i]);
    for (int j = 0; j < k; ++j) EXPECT_EQ(seq[s + j], copies[i][j]);
    // Each phrase copy and each table is freed by the caller with s_Free.
    s_Free(copies[i]);
  }
  s_Free(copies);
  s_Free(lengths);
  s_Free(signedLengths);
}

TEST(Learning, DeterminedPhrasesAreSkippedAndShortPhrasesNever) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 1, 8);
  m->setIncludeOverdeterminedRules(0);
  // The second half repeats 1 ... 7 and then ends in 9 instead of 8. Long phrases inside the
  // repeat are determined by their shorter parts.
  std::vector<int> seq = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 9};
  int phrases = 0, existing = 0;
  int *lengths = nullptr, *signedLengths = nullptr, **copies = nullptr;
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequenceDebug(seq.data(), 16, 0, 1, 0, 0, &phrases, &existing, &lengths,
                                                        &signedLengths, &copies));
  int skipped = 0;
  for (int i = 0; i < phrases; ++i) {
    // Phrases of one or two items are never skipped.
    if (lengths[i] <= 2) {
      EXPECT_GT(signedLengths[i], 0) << "phrase " << i;
    }
    if (signedLengths[i] < 0) {
      ++skipped;
      // A skipped phrase has its length negated in the signed table.
      EXPECT_EQ(-lengths[i], signedLengths[i]);
      EXPECT_LT(m->existMatrixData(copies[i], lengths[i]), 2) << "a skipped phrase is not stored with writes";
    } else {
      EXPECT_GE(m->existMatrixData(copies[i], lengths[i]), 2) << "phrase " << i;
    }
    s_Free(copies[i]);
  }
  EXPECT_GT(skipped, 0);
  s_Free(copies);
  s_Free(lengths);
  s_Free(signedLengths);
}

TEST(Learning, SettingsCheckOverwritesAnEmptySubmatrixAndRefusesAFilledOne) {
  MediumPtr m = newMedium();
  std::vector<int> seq = {5, 6, 7};
  {
    CapturedOutput out(0);
    // The medium is not prepared, so its phrase flag starts as 0. The empty matrix accepts the
    // call and takes over the settings, as the messages report.
    ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(seq.data(), 3, 2, 1, 0, 0));
    EXPECT_NE(std::string::npos, out.text().find("actual setting for isPhraseMatrix is illegal 0\n"));
    EXPECT_NE(std::string::npos, out.text().find("value for matrixType overwritten, because matrix is empty."));
  }
  EXPECT_EQ(1, m->getIsPhraseMatrix());
  EXPECT_EQ(2, m->getMatrixType());
  const int written = m->getNumberOfWriteCounts();
  CapturedOutput out(0);
  // Once phrases are stored, a different coordinate count or matrix type is refused with 0. An
  // empty sequence is refused as well.
  EXPECT_EQ(0, m->updateMatrixWithCombinedSequence(seq.data(), 3, 2, 2, 0, 0));
  EXPECT_EQ(0, m->updateMatrixWithCombinedSequence(seq.data(), 3, 3, 1, 0, 0));
  EXPECT_EQ(0, m->updateMatrixWithCombinedSequence(nullptr, 0, 2, 1, 0, 0));
  EXPECT_NE(std::string::npos, out.text().find("actual coordinateDimension is illegal 1\n"));
  EXPECT_NE(std::string::npos, out.text().find("original Sequence is empty!"));
  // None of the refused calls wrote anything.
  EXPECT_EQ(written, m->getNumberOfWriteCounts());
}

TEST(Learning, TwoDimensionalSequenceInterleavesItsArrays) {
  MediumPtr m = newMedium();
  int notes[] = {60, 62}, durations[] = {4, 8};
  ASSERT_EQ(1, m->updateMatrixWith2DimSequence(1, 0, notes, durations, 2));
  EXPECT_EQ(2, m->getCoordinateDimension());
  EXPECT_EQ(1, countersOf(m.get(), {60, 4}).writeCount);
  EXPECT_EQ(1, countersOf(m.get(), {60, 4, 62, 8}).writeCount);
  // Items are (note, duration) pairs, so two notes in a row are never a phrase.
  EXPECT_EQ(0, countersOf(m.get(), {60, 62}).writeCount);
}

TEST(Learning, TrainingRunCountsUpdatesAndRecordsTheSequence) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 1);
  // This makes learning record the update sequence that the checks below read.
  m->setAddUpdateInfo(1);
  std::vector<int> seq = {0, 1, 2, 200};
  ASSERT_EQ(1, m->updateMatrixWithLongINTSequence(seq.data(), 4));
  EXPECT_EQ(1, m->getUpdateIndex());
  EXPECT_EQ(1, m->getHasBeenChanged());
  EXPECT_EQ(1, m->getNumberOfMatrixUpdates());
  EXPECT_EQ(1, m->getNumberOfAppendedUpdates());
  EXPECT_EQ(8, m->getLengthOfUpdateSequence());  // 4 items and 4 separators
  EXPECT_EQ(1, m->getSizeOfCoordDimension(0));   // 0 ... 200 fits one unsigned byte
  const unsigned char* packed = m->getUpdateSequence();
  // The items sit as single bytes at positions 0 to 3, and the bytes at positions 4 and 7 hold 10.
  EXPECT_EQ(200, packed[3]);
  EXPECT_EQ(10, packed[4]);
  EXPECT_EQ(10, packed[7]);
  // An empty sequence is refused and does not advance the update index.
  EXPECT_EQ(0, m->updateMatrixWithLongINTSequence(nullptr, 0));
  EXPECT_EQ(1, m->getUpdateIndex());
}

}  // namespace
