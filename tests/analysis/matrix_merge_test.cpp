// Merging the counters of matrices learned apart: two halves of a corpus merged are the whole (at
// the medium and the full level), counters add up, a submatrix of one side only is carried over,
// and every refusal names its reason and leaves both matrices as they were (a damaged block whose
// child links loop included).
#include <cstring>
#include <fstream>

#include "corpus/corpus_test_util.h"
#include "corpus/text_corpus_test_util.h"
#include "zetmatrix/flat/flat_functions.h"

namespace {

// The library's messages are off while it lives (the test's own failures still show).
struct QuietLibrary {
  int level = zetGetGlobalDebugLevel();
  QuietLibrary() { zetSetGlobalDebugLevel(-1); }
  ~QuietLibrary() { zetSetGlobalDebugLevel(level); }
};

using text_corpus_test::c;
using text_corpus_test::FullLevel;
using text_corpus_test::MatrixOf;
using text_corpus_test::MediumLevel;
using text_corpus_test::Snapshot;
using text_corpus_test::snapshotOf;

std::string textFixture(const std::string& name) { return text_corpus_test::fixture(name); }

// Learns a text file into the matrix's text submatrix (the language guessed from the file).
template <class Matrix>
void learnText(Matrix* m, const std::string& path) {
  int bytes = 0;
  ASSERT_EQ(m->updateMatrixWithANSIFile(c(path), &bytes, 0), 1) << path;
  ASSERT_GT(bytes, 0) << path;
}

// The counters of a snapshot, each multiplied by `factor` (the values stay).
Snapshot scaled(Snapshot s, int factor) {
  for (auto& [where, counters] : s) {
    auto& [written, value, withSuccessor, withoutPredecessor] = counters;
    written *= factor;
    withSuccessor *= factor;
    withoutPredecessor *= factor;
  }
  return s;
}

// What the submatrix records count, per submatrix with elements.
std::map<int, std::tuple<int, long long, int>> recordCounters(ZetMatrixMedium* m) {
  std::map<int, std::tuple<int, long long, int>> counters;
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    if (info == nullptr || info->isEmpty()) continue;
    counters[id] = {info->getNumberOfWriteElements(), info->getNumberOfWriteCounts(),
                    info->getNumberOfStartElements()};
  }
  return counters;
}

// The tunes, learned at one level: the whole corpus, or its first two or its last three tunes.
template <class Level>
struct MusicMatrix {
  typename Level::Matrix* m = Level::create();
  MusicMatrix(const corpus_test::TempDir& dir, size_t from, size_t to) {
    static const char* tunes[] = {"daramud.mid", "demo.mid", "dergasn.mid", "drums.mid", "temperament.mid"};
    corpus_test::prepareForMusic(m, 1003, 16);
    for (size_t i = from; i < to; ++i) {
      const std::string path = dir.copy(corpus_test::fixture(std::string("midi-music/") + tunes[i]), tunes[i]);
      int notes = 0;
      m->updateMatrixWithMIDIFile(c(path), &notes);
    }
  }
  ~MusicMatrix() { Level::destroy(m); }
};

template <class Level>
class MergeLevels : public testing::Test {};
using Levels = testing::Types<MediumLevel, FullLevel>;
TYPED_TEST_SUITE(MergeLevels, Levels);

TYPED_TEST(MergeLevels, TwoHalvesMergedAreTheWhole) {
  QuietLibrary quiet;
  corpus_test::TempDir dir;
  MusicMatrix<TypeParam> whole(dir, 0, 5), first(dir, 0, 2), second(dir, 2, 5);
  const Snapshot secondBefore = snapshotOf(second.m);
  char reason[128] = "untouched";
  ASSERT_EQ(first.m->mergeMatrix(second.m, reason, sizeof reason), 1) << reason;
  EXPECT_STREQ(reason, "");
  // Submatrices new in the second half are carried over in the order the whole created them.
  ASSERT_GE(recordCounters(whole.m).size(), 3u);
  EXPECT_EQ(snapshotOf(first.m), snapshotOf(whole.m));
  EXPECT_EQ(recordCounters(first.m), recordCounters(whole.m));
  EXPECT_EQ(snapshotOf(second.m), secondBefore) << "the merged-in matrix is only read";
}

TYPED_TEST(MergeLevels, AMatrixMergedWithItsTwinHasEveryCounterDoubled) {
  QuietLibrary quiet;
  corpus_test::TempDir dir;
  MusicMatrix<TypeParam> m(dir, 1, 4), twin(dir, 1, 4);
  const Snapshot once = snapshotOf(m.m);
  const auto records = recordCounters(m.m);
  ASSERT_EQ(m.m->mergeMatrix(twin.m, nullptr, 0), 1);
  EXPECT_EQ(snapshotOf(m.m), scaled(once, 2));
  const auto doubled = recordCounters(m.m);
  ASSERT_EQ(doubled.size(), records.size());
  for (const auto& [id, counters] : records) {
    EXPECT_EQ(std::get<0>(doubled.at(id)), std::get<0>(counters)) << "no new elements in submatrix " << id;
    EXPECT_EQ(std::get<1>(doubled.at(id)), 2 * std::get<1>(counters)) << "write counts of submatrix " << id;
    EXPECT_EQ(std::get<2>(doubled.at(id)), std::get<2>(counters)) << "start elements of submatrix " << id;
  }
}

// Text at the medium level (a full matrix that learns text keeps symbols, which merging refuses).
TEST(MergeMatrix, TextHalvesMergedAreTheWhole) {
  QuietLibrary quiet;
  MatrixOf<MediumLevel> whole, first, second;
  for (auto* m : {whole.m, first.m, second.m}) m->setGlobalMaxPhraseLengthForUpdateWithSequence(6);
  learnText(whole.m, textFixture("en-tom-sawyer-1.txt"));
  learnText(whole.m, textFixture("en-tom-sawyer-2.txt"));
  learnText(first.m, textFixture("en-tom-sawyer-1.txt"));
  learnText(second.m, textFixture("en-tom-sawyer-2.txt"));
  ASSERT_EQ(first->mergeMatrix(second.m, nullptr, 0), 1);
  EXPECT_EQ(snapshotOf(first.m), snapshotOf(whole.m));
  EXPECT_EQ(recordCounters(first.m), recordCounters(whole.m));

  MatrixOf<FullLevel> fullText, fullOther;
  learnText(fullText.m, textFixture("en-tom-sawyer-1.txt"));
  learnText(fullOther.m, textFixture("en-tom-sawyer-2.txt"));
  char reason[128] = "";
  EXPECT_EQ(fullText->mergeMatrix(fullOther.m, reason, sizeof reason), -5);
  EXPECT_STREQ(reason, "matrices holding symbols cannot be merged");
}

// Phrases longer than any the target ever held grow its per-length counts during the merge (the
// counts array is reallocated by the write); the merge must count into the grown array.
TEST(MergeMatrix, PhrasesLongerThanTheTargetEverHeldAreCountedPerLength) {
  QuietLibrary quiet;
  corpus_test::TempDir dir;
  const std::string shortText = dir.file("short.txt");
  std::ofstream(shortText) << "the end.\n";
  MatrixOf<MediumLevel> whole, first, second;
  for (auto* m : {whole.m, first.m, second.m}) m->setGlobalMaxPhraseLengthForUpdateWithSequence(24);
  // The short text's language must be the long one's, so that both land in one submatrix.
  for (auto* m : {whole.m, first.m, second.m}) m->setGlobalLanguage(2);
  learnText(whole.m, shortText);
  learnText(whole.m, textFixture("en-tom-sawyer-1.txt"));
  learnText(first.m, shortText);
  learnText(second.m, textFixture("en-tom-sawyer-1.txt"));
  ASSERT_EQ(first->mergeMatrix(second.m, nullptr, 0), 1);
  EXPECT_EQ(snapshotOf(first.m), snapshotOf(whole.m));
  int dimsMerged = 0, dimsWhole = 0;
  const int* merged = first->getMatrixMediumInfo(0)->getWriteElementsInDimension(&dimsMerged);
  const int* wholeCounts = whole->getMatrixMediumInfo(0)->getWriteElementsInDimension(&dimsWhole);
  ASSERT_EQ(dimsMerged, dimsWhole);
  ASSERT_GT(dimsWhole, 9) << "the long text reaches lengths the short one never did";
  EXPECT_EQ(std::vector<int>(merged, merged + dimsMerged), std::vector<int>(wholeCounts, wholeCounts + dimsWhole));
}

}  // namespace

TEST(MergeMatrix, ASubmatrixOfTheOtherSideOnlyIsCarriedOverWithItsSettings) {
  using namespace corpus_test;
  QuietLibrary quiet;
  MediumPtr music = musicMatrix(1003, 4);
  ASSERT_EQ(music->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr), 1);
  int notes[] = {60, 0, 4, 62, 4, 4, 64, 8, 4, 65, 12, 4, 64, 16, 4};
  ASSERT_EQ(music->updateMatrixWithLongMIDISequence(notes, 5), 1);
  MediumPtr text(createAndInitMatrixMedium());
  text->setMaxNumberOfMatrices(4);
  text->setCurrentMatrixID(2);
  ASSERT_EQ(text->setDefaultMatrixPropertiesForANSIText(nullptr), 1);
  ASSERT_EQ(text->setMaxPhraseLengthForUpdateWithSequence(4), 1);
  text->setLanguage(2);
  int bytes[] = {'d', 'a', 's', ' ', 'i', 's', 't', ' ', 'd', 'a', 's'};
  ASSERT_EQ(text->updateMatrixWithLongANSISequence(bytes, 11), 1);

  const MatrixPrint textPrint = fingerprint(text.get());
  ASSERT_EQ(textPrint.size(), 1u);
  const MatrixPrint musicPrint = fingerprint(music.get());
  ASSERT_EQ(music->mergeMatrix(text.get(), nullptr, 0), 1);
  const MatrixPrint merged = fingerprint(music.get());
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged.at(0), musicPrint.at(0)) << "the music submatrix is untouched";
  EXPECT_EQ(merged.at(1), textPrint.at(2)) << "the text submatrix goes to the first free one, counters and kind";
  const ZetMatrixMediumInfo* carried = music->getMatrixMediumInfo(1);
  EXPECT_EQ(carried->getLanguage(), 2);
  EXPECT_EQ(carried->getMaxPhraseLengthForUpdateWithSequence(), 4);
  EXPECT_EQ(carried->getPreProcessingType(), text->getMatrixMediumInfo(2)->getPreProcessingType());
  // The carried submatrix generates and scores like the original.
  music->setCurrentMatrixID(1);
  text->setCurrentMatrixID(2);
  double mergedSum = 0, originalSum = 1;
  EXPECT_EQ(music->scoreOriginalSequence(bytes, 11, nullptr, 0, &mergedSum), 11);
  EXPECT_EQ(text->scoreOriginalSequence(bytes, 11, nullptr, 0, &originalSum), 11);
  EXPECT_EQ(mergedSum, originalSum);
}

TEST(MergeMatrix, EveryRefusalNamesItsReasonAndChangesNothing) {
  using namespace corpus_test;
  QuietLibrary quiet;
  auto textMatrix = [](int phraseLength, int submatrices) {
    MediumPtr m(createAndInitMatrixMedium());
    m->setMaxNumberOfMatrices(submatrices);
    m->setCurrentMatrixID(0);
    m->setDefaultMatrixPropertiesForANSIText(nullptr);
    m->setMaxPhraseLengthForUpdateWithSequence(phraseLength);
    int bytes[] = {'a', 'b', 'a', 'c', 'a', 'b'};
    EXPECT_EQ(m->updateMatrixWithLongANSISequence(bytes, 6), 1);
    return m;
  };
  MediumPtr base = textMatrix(3, 4);
  MediumPtr longer = textMatrix(4, 4);
  // Every submatrix holds text of its own language: no room for anything else.
  MediumPtr crowded = textMatrix(3, 4);
  for (int id = 1; id < crowded->getMaxNumberOfMatrices(); ++id) {
    crowded->setCurrentMatrixID(id);
    crowded->setDefaultMatrixPropertiesForANSIText(nullptr);
    crowded->setLanguage(id);
    int bytes[] = {'a', 'b'};
    ASSERT_EQ(crowded->updateMatrixWithLongANSISequence(bytes, 2), 1);
  }
  MediumPtr music = musicMatrix(1003, 2);
  music->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr);
  int notes[] = {60, 0, 4, 62, 4, 4, 64, 8, 4};
  ASSERT_EQ(music->updateMatrixWithLongMIDISequence(notes, 3), 1);
  FullPtr full(createAndInitMatrix());
  full->setMaxNumberOfMatrices(2);
  FullPtr withSymbols(createAndInitMatrix());
  withSymbols->setMaxNumberOfMatrices(2);
  static_cast<ZetMatrixInfo*>(withSymbols->getMatrixInfoArray()[1])->setCurrentMatrixIDLevelDown(0);
  FullPtr plainFull(createAndInitMatrix());
  plainFull->setMaxNumberOfMatrices(2);
  // A damaged block: the child link of the leaf "aba" leads back to "a", so that following the
  // links descends forever. The merge must end and refuse.
  MediumPtr looped = textMatrix(3, 4);
  int aba[] = {'a', 'b', 'a'};
  const int leaf = looped->getMatrixHandleFromElementVector(aba, 3);
  const int a = looped->getMatrixHandleFromElementVector(aba, 1);
  ASSERT_GE(leaf, 0);
  ASSERT_GE(a, 0);
  ASSERT_EQ(looped->getMatrixData()[leaf]->_offsetToElementInNextDimension, 0);
  looped->getMatrixData()[leaf]->_offsetToElementInNextDimension = a - leaf;

  struct Case {
    const char* what;
    ZetMatrixMedium* into;
    ZetMatrixMedium* other;
    int expected;
    const char* reason;
  };
  const Case cases[] = {
      {"no other matrix", base.get(), nullptr, -1, "no matrix to merge"},
      {"the same matrix", base.get(), base.get(), -1, "cannot be merged into itself"},
      {"a full matrix into a medium one", base.get(), full.get(), -2, "different levels"},
      {"a medium matrix into a full one", full.get(), base.get(), -2, "different levels"},
      {"another phrase length", base.get(), longer.get(), -3, "different maximal phrase length"},
      {"no free submatrix for the music", crowded.get(), music.get(), -4, "no free submatrix"},
      {"a matrix holding symbols", plainFull.get(), withSymbols.get(), -5, "holding symbols"},
      {"a matrix whose child links loop", base.get(), looped.get(), -7, "child links form a loop"},
      {"into a matrix whose child links loop", looped.get(), base.get(), -7, "child links form a loop"},
  };
  for (const Case& k : cases) {
    const Snapshot into = snapshotOf(k.into);
    const auto records = recordCounters(k.into);
    const Snapshot other = k.other != nullptr ? snapshotOf(k.other) : Snapshot{};
    char reason[160] = "untouched";
    EXPECT_EQ(k.into->mergeMatrix(k.other, reason, sizeof reason), k.expected) << k.what;
    EXPECT_NE(std::string(reason).find(k.reason), std::string::npos) << k.what << ": " << reason;
    EXPECT_EQ(snapshotOf(k.into), into) << k.what;
    EXPECT_EQ(recordCounters(k.into), records) << k.what;
    if (k.other != nullptr) {
      EXPECT_EQ(snapshotOf(k.other), other) << k.what;
    }
  }
  looped->getMatrixData()[leaf]->_offsetToElementInNextDimension = 0;
  // A short reason buffer gets the start of the reason, terminated; the flat function refuses
  // without a matrix.
  char shortReason[8];
  std::memset(shortReason, 'x', sizeof shortReason);
  EXPECT_EQ(base->mergeMatrix(nullptr, shortReason, sizeof shortReason), -1);
  EXPECT_STREQ(shortReason, "no matr");
  EXPECT_EQ(s_mergeMatrix_Medium(nullptr, base.get(), nullptr, 0), -1);
}
