// The 32-bit counters of a model never wrap: a merge, a training run or a single write that could
// carry one of them past its largest value is refused with a message that names the submatrix and
// the counter, and the model stays as it was, record for record. Up to the largest value, everything
// is still accepted.
#include <climits>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/captured_output.h"
#include "text_corpus_test_util.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/storage/factories.h"

namespace {

using text_corpus_test::c;
using text_corpus_test::FullLevel;
using text_corpus_test::MediumLevel;
using text_corpus_test::ScratchDir;

constexpr long long kLargest = INT_MAX;

// The library's messages are off while it lives (the test's own failures still show).
struct QuietLibrary {
  int level = zetGetGlobalDebugLevel();
  QuietLibrary() { zetSetGlobalDebugLevel(-1); }
  ~QuietLibrary() { zetSetGlobalDebugLevel(level); }
};

constexpr int kMaxPhrase = 4;
const std::vector<int> kSequence = {1, 2, 3, 1, 2, 4, 1, 2, 3, 5, 2, 3};

// Integer items, one value each, phrases of up to kMaxPhrase items, start and end of the
// sequence counted.
void preparePlain(ZetMatrixMedium* m) {
  m->setIsPhraseMatrix(1);
  m->setCoordinateDimension(1);
  m->setPreProcessingType(0);
  m->setMaxPhraseLengthForUpdateWithSequence(kMaxPhrase);
  m->setUseStartOfSequence(1);
  m->setUseEndOfSequence(1);
}

// The entry that counts the run as an update of the submatrix and of the file.
int learn(ZetMatrixMedium* m, std::vector<int> items) {
  return m->updateMatrixWithLongINTSequenceExt(items.data(), static_cast<int>(items.size()), 0, 1, 0, 0);
}

// A matrix of the level that has learned kSequence once, released at scope end.
template <class Level>
struct Learned {
  typename Level::Matrix* m = Level::create();
  Learned() {
    preparePlain(m);
    EXPECT_EQ(learn(m, kSequence), 1);
  }
  ~Learned() { Level::destroy(m); }
  Learned(const Learned&) = delete;
  Learned& operator=(const Learned&) = delete;
};

// Everything a refusal must leave as it was: every element record in the block (its position,
// counters, value and links), the counters of every submatrix record and the file header's. (Not
// the saved bytes: a save stamps the records with the time.)
std::vector<long long> stateOf(ZetMatrixBase* m) {
  std::vector<long long> state;
  ZetMatrixBaseElement** block = m->getMatrixData();
  const bool medium = dynamic_cast<ZetMatrixMedium*>(m) != nullptr;
  for (int p = 0; p <= m->getMatrixStackPointer() && p < m->getMatrixBlockSize(); ++p) {
    const ZetMatrixBaseElement* e = block[p];
    if (e == nullptr) continue;
    const long long value = e->getValue();  // records are packed: no reference to the field
    state.insert(state.end(), {p, e->getWriteCount(), value, e->getIndexInDimension(),
                               e->getOffsetToNextElementInDimension(), e->getOffsetToPreviousElementInDimension(),
                               e->getOffsetToElementInNextDimension(), e->getOffsetToElementInPrevDimension()});
    if (medium) {
      const auto* counted = static_cast<const ZetMatrixMediumElement*>(e);
      state.insert(state.end(), {counted->getWriteCountWithSuccessor(), counted->getWriteCountWithoutPredecessor()});
    }
  }
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixBaseInfo* info = m->getMatrixInfoArray()[id];
    if (info == nullptr) continue;
    state.insert(state.end(), {id, info->getNumberOfWriteCounts(), info->getNumberOfWriteEvents(),
                               info->getNumberOfWriteElements(), info->getNumberOfMatrixElements(),
                               info->getNumberOfEndElements(), info->getNumberOfDeleteEvents(),
                               info->getCurrentDimension()});
    if (!medium) continue;
    auto* record = static_cast<ZetMatrixMediumInfo*>(m->getMatrixInfoArray()[id]);
    state.insert(state.end(), {record->getNumberOfStartElements(), record->getTotalLengthOfAllUpdateSequences(),
                               record->getLengthOfUpdateSequence(), record->getUpdateIndex(),
                               record->getHasBeenChanged()});
    int depths = 0;
    const int* perDepth = record->getWriteElementsInDimension(&depths);
    for (int d = 0; perDepth != nullptr && d < depths; ++d) state.push_back(perDepth[d]);
  }
  ZetMatrixFileHeader* header = m->getMatrixFileHeader();
  state.insert(state.end(), {header->getNumberOfMatrixUpdates(), header->getNumberOfAppendedUpdates(),
                             m->getMatrixStackPointer()});
  return state;
}

// A new matrix of the level read from the file at path (null when it is refused).
template <class Level>
typename Level::Matrix* loaded(const std::string& path) {
  if constexpr (std::is_same_v<typename Level::Matrix, ZetMatrix>)
    return createAndInitMatrixWithFile(c(path), -1);
  else
    return createAndInitMatrixMediumWithFile(c(path), -1);
}

// The element of the index vector {1}, which kSequence writes three times.
ZetMatrixMediumElement* elementOfOne(ZetMatrixMedium* m) {
  int one = 1;
  int existence = 0;
  m->readMatrixData(&one, 1, &existence, nullptr);
  EXPECT_GE(existence, 2);
  return m->getMediumElement(m->getMatrixPtr()[1] + one);
}

ZetMatrixMediumElement* rootOf(ZetMatrixMedium* m) { return m->getMediumElement(m->getCurrentMatrixID()); }

// One counter of submatrix 0, read and set through the matrix's own interface. Setting the
// record's write counts moves the element {1} with it, so that the sum over the elements keeps
// agreeing with the record.
struct Counter {
  const char* name;  // as the refusal names it
  std::function<long long(ZetMatrixMedium*)> read;
  std::function<void(ZetMatrixMedium*, int)> set;
};

const Counter kWriteCounts{"numberOfWriteCounts", [](ZetMatrixMedium* m) { return m->getNumberOfWriteCounts(); },
                           [](ZetMatrixMedium* m, int value) {
                             elementOfOne(m)->_writeCount += value - m->getNumberOfWriteCounts();
                             m->getMatrixMediumInfo()->setNumberOfWriteCounts(value);
                           }};
const Counter kWriteEvents{"numberOfWriteEvents", [](ZetMatrixMedium* m) { return m->getNumberOfWriteEvents(); },
                           [](ZetMatrixMedium* m, int value) { m->getMatrixMediumInfo()->setNumberOfWriteEvents(value); }};
const Counter kWriteElements{"numberOfWriteElements",
                             [](ZetMatrixMedium* m) { return m->getNumberOfWriteElements(); },
                             [](ZetMatrixMedium* m, int value) { m->getMatrixMediumInfo()->setNumberOfWriteElements(value); }};
const Counter kStartElements{"numberOfStartElements",
                             [](ZetMatrixMedium* m) { return m->getNumberOfStartElements(); },
                             [](ZetMatrixMedium* m, int value) { m->setNumberOfStartElements(value); }};
const Counter kDeleteEvents{"numberOfDeleteEvents", [](ZetMatrixMedium* m) { return m->getNumberOfDeleteEvents(); },
                            [](ZetMatrixMedium* m, int value) { m->getMatrixMediumInfo()->setNumberOfDeleteEvents(value); }};
const Counter kUpdateLength{"totalLengthOfAllUpdateSequences",
                            [](ZetMatrixMedium* m) { return m->getTotalLengthOfAllUpdateSequences(); },
                            [](ZetMatrixMedium* m, int value) { m->setTotalLengthOfAllUpdateSequences(value); }};
const Counter kRootWrites{"the root's writeCount", [](ZetMatrixMedium* m) { return rootOf(m)->_writeCount; },
                          [](ZetMatrixMedium* m, int value) { rootOf(m)->_writeCount = value; }};
const Counter kRootSuccessors{"the root's writeCountWithSuccessor",
                              [](ZetMatrixMedium* m) { return rootOf(m)->_writeCountWithSuccessor; },
                              [](ZetMatrixMedium* m, int value) { rootOf(m)->_writeCountWithSuccessor = value; }};
const Counter kRootStarts{"the root's writeCountWithoutPredecessor",
                          [](ZetMatrixMedium* m) { return rootOf(m)->_writeCountWithoutPredecessor; },
                          [](ZetMatrixMedium* m, int value) { rootOf(m)->_writeCountWithoutPredecessor = value; }};
const Counter kElementWrites{"an element's writeCount", [](ZetMatrixMedium* m) { return elementOfOne(m)->_writeCount; },
                             [](ZetMatrixMedium* m, int value) { elementOfOne(m)->_writeCount = value; }};
const Counter kElementSuccessors{"an element's writeCountWithSuccessor",
                                 [](ZetMatrixMedium* m) { return elementOfOne(m)->_writeCountWithSuccessor; },
                                 [](ZetMatrixMedium* m, int value) { elementOfOne(m)->_writeCountWithSuccessor = value; }};
const Counter kElementStarts{
    "an element's writeCountWithoutPredecessor",
    [](ZetMatrixMedium* m) { return elementOfOne(m)->_writeCountWithoutPredecessor; },
    [](ZetMatrixMedium* m, int value) { elementOfOne(m)->_writeCountWithoutPredecessor = value; }};
const Counter kUpdateIndex{"updateIndex", [](ZetMatrixMedium* m) { return m->getMatrixMediumInfo()->getUpdateIndex(); },
                           [](ZetMatrixMedium* m, int value) { m->getMatrixMediumInfo()->setUpdateIndex(value); }};
const Counter kFileUpdates{"the file's numberOfMatrixUpdates",
                           [](ZetMatrixMedium* m) { return m->getMatrixFileHeader()->getNumberOfMatrixUpdates(); },
                           [](ZetMatrixMedium* m, int value) { m->getMatrixFileHeader()->setNumberOfMatrixUpdates(value); }};

template <class Level>
class CounterRange : public testing::Test {};
using Levels = testing::Types<MediumLevel, FullLevel>;
TYPED_TEST_SUITE(CounterRange, Levels);

// ---- merging ----

// What `zetmatrix merge d.zmx d.zmx` does over and over: the model merged with a copy of itself
// read from its file doubles every counter, until the merge that would carry the write counts past
// their range, which is refused and changes nothing.
TYPED_TEST(CounterRange, MergingAModelWithItsOwnCopyStopsBeforeTheWriteCountsWrap) {
  QuietLibrary quiet;
  ScratchDir dir;
  Learned<TypeParam> model;
  ZetMatrixMedium* m = model.m;
  const long long learnedWrites = m->getNumberOfWriteCounts();
  ASSERT_GT(learnedWrites, 0);
  int doublings = 0;
  for (;;) {
    ASSERT_LT(doublings, 40) << "the write counts never ran out of range";
    ASSERT_EQ(m->saveMatrixToDisk(c(dir.file("state.zmx"))), 1);
    const std::vector<long long> before = stateOf(m);
    typename TypeParam::Matrix* copy = loaded<TypeParam>(dir.file("state.zmx"));
    ASSERT_NE(copy, nullptr) << "after " << doublings << " merges";
    const long long writes = m->getNumberOfWriteCounts();
    char reason[512] = "";
    const int result = m->mergeMatrix(copy, reason, sizeof reason);
    TypeParam::destroy(copy);
    if (result == 1) {
      ++doublings;
      EXPECT_EQ(m->getNumberOfWriteCounts(), 2 * writes);
      EXPECT_EQ(m->getNumberOfWriteCounts(), learnedWrites << doublings) << "after " << doublings << " merges";
      continue;
    }
    EXPECT_EQ(result, -7) << reason;
    EXPECT_GT(2 * writes, kLargest) << "refused although the sum fits: " << reason;
    const std::string text = reason;
    EXPECT_NE(text.find("submatrix 0: numberOfWriteCounts would reach " + std::to_string(2 * writes)),
              std::string::npos)
        << text;
    EXPECT_TRUE(stateOf(m) == before) << "a refused merge changed the model";
    break;
  }
  EXPECT_EQ(learnedWrites << doublings, m->getNumberOfWriteCounts());
  EXPECT_NE(m->performMatrixConsistencyTest(nullptr, nullptr, 0), 0);
  EXPECT_NE(m->performMatrixLinearTest(nullptr, nullptr, 0), 0);
}

// Every counter the merge adds to, raised through the interface on both sides: a sum of exactly
// the largest value is merged, one more is refused by name with this matrix unchanged.
TYPED_TEST(CounterRange, EachCounterAMergeAddsToIsCheckedUpToItsLargestValue) {
  QuietLibrary quiet;
  const Counter* counters[] = {&kWriteCounts,   &kWriteEvents,      &kDeleteEvents,   &kUpdateLength,
                               &kRootWrites,    &kRootSuccessors,   &kRootStarts,     &kElementWrites,
                               &kElementSuccessors, &kElementStarts};
  for (const Counter* counter : counters) {
    SCOPED_TRACE(counter->name);
    const int half = static_cast<int>(kLargest / 2);
    {
      Learned<TypeParam> own, other;
      counter->set(own.m, half);
      counter->set(other.m, half + 1);
      char reason[512] = "";
      ASSERT_EQ(own.m->mergeMatrix(other.m, reason, sizeof reason), 1) << reason;
      EXPECT_EQ(counter->read(own.m), kLargest);
    }
    Learned<TypeParam> own, other;
    counter->set(own.m, half + 1);
    counter->set(other.m, half + 1);
    const std::vector<long long> before = stateOf(own.m);
    char reason[512] = "";
    EXPECT_EQ(own.m->mergeMatrix(other.m, reason, sizeof reason), -7);
    EXPECT_NE(std::string(reason).find(std::string("submatrix 0: ") + counter->name + " would reach " +
                                       std::to_string(2LL * (half + 1))),
              std::string::npos)
        << reason;
    EXPECT_TRUE(stateOf(own.m) == before) << "the refusal changed the model";
  }
}

// The check follows the plan to the submatrix that receives the counters: here the other
// matrix's submatrix 0 is carried over into submatrix 1, and merged into it the second time.
TEST(CounterRangeMerge, TheCheckFollowsThePlanToTheSubmatrixThatReceivesTheCounters) {
  QuietLibrary quiet;
  Learned<MediumLevel> own, other;
  own.m->setLanguage(5);
  other.m->setLanguage(7);  // a different kind: it matches none of this matrix's submatrices
  kRootSuccessors.set(other.m, INT_MAX);
  ASSERT_EQ(own.m->mergeMatrix(other.m, nullptr, 0), 1) << "an empty submatrix takes the largest value";
  ASSERT_EQ(own.m->getMatrixMediumInfo(1)->getLanguage(), 7);
  EXPECT_EQ(own.m->getMediumElement(1)->_writeCountWithSuccessor, INT_MAX);
  const std::vector<long long> before = stateOf(own.m);
  char reason[512] = "";
  EXPECT_EQ(own.m->mergeMatrix(other.m, reason, sizeof reason), -7);
  EXPECT_NE(std::string(reason).find("submatrix 1: the root's writeCountWithSuccessor would reach 4294967294 (2147483647 "
                                     "here + 2147483647 from submatrix 0 of the other matrix)"),
            std::string::npos)
      << reason;
  EXPECT_TRUE(stateOf(own.m) == before) << "the refusal changed the model";
}

// ---- learning ----

// Every counter a training run adds to, and how much a run of n items with phrases of up to P
// items may add at most: n x min(n, P) writes, 1 run at the root and n items as its successors,
// 1 start element, 1 update of the submatrix and of the file. With exactly that room left the run
// is learned; with one less it is refused, and nothing changes.
struct LearningCase {
  const Counter* counter;
  long long room;  // what the next run of kSequence may need
};

TYPED_TEST(CounterRange, ATrainingRunIsRefusedUnlessEveryCounterHasRoomForItsWorstCase) {
  QuietLibrary quiet;
  const long long n = static_cast<long long>(kSequence.size());
  const LearningCase cases[] = {
      {&kWriteCounts, n * kMaxPhrase},  {&kWriteEvents, n * kMaxPhrase}, {&kWriteElements, n * kMaxPhrase},
      {&kStartElements, 1},             {&kRootWrites, 1},               {&kRootSuccessors, n},
      {&kUpdateIndex, 1},               {&kFileUpdates, 1},
  };
  for (const LearningCase& k : cases) {
    SCOPED_TRACE(k.counter->name);
    {
      Learned<TypeParam> model;
      k.counter->set(model.m, static_cast<int>(kLargest - k.room));
      ASSERT_EQ(learn(model.m, kSequence), 1);
      EXPECT_LE(k.counter->read(model.m), kLargest);
      EXPECT_GE(k.counter->read(model.m), kLargest - k.room);
    }
    Learned<TypeParam> model;
    k.counter->set(model.m, static_cast<int>(kLargest - k.room + 1));
    const std::vector<long long> before = stateOf(model.m);
    std::string printed;
    {
      CapturedOutput output(0);
      EXPECT_EQ(learn(model.m, kSequence), 0);
      printed = output.text();
    }
    EXPECT_NE(printed.find(std::string("refused: a training run of ") + std::to_string(n) + " items could carry " +
                           k.counter->name + " of submatrix 0"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(stateOf(model.m) == before) << "the refusal changed the model";
  }
}

// The entry without the update count refuses the same way, as does learning with the sequence
// recorded in the update record, whose total length is a sum of its own: a refused run does not
// record its sequence either.
TYPED_TEST(CounterRange, TheOtherLearningEntriesRefuseWithoutChangingAnything) {
  QuietLibrary quiet;
  std::vector<int> items = kSequence;
  const int n = static_cast<int>(items.size());
  {
    Learned<TypeParam> model;
    kWriteCounts.set(model.m, INT_MAX - n * kMaxPhrase + 1);
    const std::vector<long long> before = stateOf(model.m);
    ZetMatrixMedium* medium = model.m;
    EXPECT_EQ(medium->updateMatrixWithCombinedSequence(items.data(), n, 0, 1, 0, 0), 0);
    EXPECT_TRUE(stateOf(model.m) == before) << "the refusal changed the model";
  }
  for (const Counter* counter : {&kUpdateLength, &kWriteCounts}) {
    SCOPED_TRACE(counter->name);
    Learned<TypeParam> model;
    model.m->setAddUpdateInfo(1);
    ASSERT_EQ(learn(model.m, kSequence), 1);
    const long long recorded = model.m->getTotalLengthOfAllUpdateSequences();
    ASSERT_EQ(recorded, n) << "the run was recorded";
    const long long room = counter == &kUpdateLength ? n : n * kMaxPhrase;
    counter->set(model.m, static_cast<int>(kLargest - room + 1));
    const std::vector<long long> before = stateOf(model.m);
    EXPECT_EQ(learn(model.m, kSequence), 0);
    EXPECT_TRUE(stateOf(model.m) == before) << "the refusal changed the model";
    counter->set(model.m, static_cast<int>(kLargest - room));
    EXPECT_EQ(learn(model.m, kSequence), 1);
  }
}

// ---- single writes ----

// A single write of every level adds 1 to its submatrix's write counts, write events and (for a
// new element) written elements: at the largest value it is refused before the walk creates any
// element, one below it is written.
TEST(CounterRangeWrite, ASingleWriteOfEveryLevelNeedsRoomForOneMore) {
  QuietLibrary quiet;
  using Set = void (ZetMatrixBaseInfo::*)(int);
  const std::pair<const char*, Set> counters[] = {{"numberOfWriteCounts", &ZetMatrixBaseInfo::setNumberOfWriteCounts},
                                                  {"numberOfWriteEvents", &ZetMatrixBaseInfo::setNumberOfWriteEvents},
                                                  {"numberOfWriteElements", &ZetMatrixBaseInfo::setNumberOfWriteElements}};
  struct Level {
    const char* name;
    std::function<ZetMatrixBase*()> create;
    std::function<void(ZetMatrixBase*)> destroy;
    std::function<int(ZetMatrixBase*, std::vector<int>)> write;
  };
  const Level levels[] = {
      {"basic", [] { return createAndInitMatrixBase(); }, [](ZetMatrixBase* m) { deleteMatrixBase(m); },
       [](ZetMatrixBase* m, std::vector<int> v) { return m->writeMatrixData(v.data(), static_cast<int>(v.size()), 9); }},
      {"medium", [] { return createAndInitMatrixMedium(); },
       [](ZetMatrixBase* m) { deleteMatrixMedium(static_cast<ZetMatrixMedium*>(m)); },
       [](ZetMatrixBase* m, std::vector<int> v) {
         return static_cast<ZetMatrixMedium*>(m)->writeMatrixData(v.data(), static_cast<int>(v.size()), 9, 1, 0);
       }},
      {"full", [] { return createAndInitMatrix(); }, [](ZetMatrixBase* m) { deleteMatrix(static_cast<ZetMatrix*>(m)); },
       [](ZetMatrixBase* m, std::vector<int> v) {
         return static_cast<ZetMatrix*>(m)->writeMatrixData(v.data(), static_cast<int>(v.size()), 9, 1, 0, 0);
       }},
  };
  for (const Level& level : levels) {
    for (const auto& [name, set] : counters) {
      SCOPED_TRACE(std::string(level.name) + " level, " + name);
      ZetMatrixBase* m = level.create();
      ASSERT_EQ(level.write(m, {4, 5}), 1);
      (m->getMatrixInfo()->*set)(INT_MAX);
      const std::vector<long long> before = stateOf(m);
      std::string printed;
      {
        CapturedOutput output(0);
        EXPECT_EQ(level.write(m, {4, 6, 7}), 0);
        printed = output.text();
      }
      EXPECT_NE(printed.find(std::string("refused: ") + name + " of submatrix 0 is at its largest value"),
                std::string::npos)
          << printed;
      EXPECT_TRUE(stateOf(m) == before) << "the refusal changed the model";
      (m->getMatrixInfo()->*set)(INT_MAX - 1);
      EXPECT_EQ(level.write(m, {4, 6, 7}), 1);
      level.destroy(m);
    }
  }
}

}  // namespace
