// Learning: the settings check, the phrase writes of one training sequence and the training run.
//
// Phrases are written shortest first (all of length 1 by start position, then all of length 2,
// ...), each with existence test, optional determination test and medium write. A phrase of
// length k is reached from the element of its prefix (the same start, length k - 1), whose
// position was recorded when the prefix was written one pass earlier: the walk then covers only
// the last item, so a write costs the same at every length. A recorded position is trusted only
// while the block still holds the prefix's element record there (field moves shift elements to
// other positions; records never move while allocated). After a move the element is looked up
// in the field of its recorded parent (or where the same moved element was found for an earlier
// start of the pass: a popular prefix serves many starts), and only when the parent has moved as
// well is the phrase walked from the root. A phrase that is stored already is counted where its
// existence test reached it. Either way the writes and field moves are exactly those of walking
// every phrase from the root, so counters and block layout do not depend on the shortcut.
//
// On a large matrix every step of a walk is a load from memory that depends on the one before.
// The starts of one pass are independent of each other until a write lands, so while one start
// is decided, the loads of the next few starts are issued ahead of time (FetchAhead); that only
// warms the cache, and every decision is still taken in start order on the block as it is.
//
// The reference walks (model/internal/reference_walks.h) switch both off: every phrase is walked
// from the root, the reference the tests compare the learned matrices with.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "model/medium_internal.h"
#include "model/internal/reference_walks.h"
#include "storage/internal/exist_walk.h"
#include "storage/internal/tree_walk.h"
#include "storage/internal/write_walk.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace {

long long firstPhraseNumberOfLength(int k, int n) {
  // Phrases of lengths 1 ... k - 1: sum over j of (n - j + 1).
  const long long shorter = k - 1;
  return shorter * n - shorter * (shorter - 1) / 2;
}

std::string phraseText(const int* phrase, int length) {
  std::string text;
  if (zetGetGlobalDebugLevel() > 7) {
    char number[16];
    for (int i = 0; i < length; ++i) {
      std::snprintf(number, sizeof number, "%d,", phrase[i]);
      text += number;
    }
  }
  return text;
}

// Working memory of one learning call, released on every exit.
struct PhraseTables {
  int* lengths = nullptr;
  int* signedLengths = nullptr;
  int** phrases = nullptr;
  long long count = 0;
  ~PhraseTables() {
    std::free(lengths);
    std::free(signedLengths);
    if (phrases != nullptr)
      for (long long i = 0; i < count; ++i) std::free(phrases[i]);
    std::free(phrases);
  }
};

}  // namespace

namespace {

using Info = ZetMatrixMediumInfo;

// One setting that learning needs a certain way. A wrong value is overwritten (with a message) while
// the submatrix is empty; on a submatrix with elements it stops learning, except where `fatal` is
// false, which only warns. Each row reads its value when its turn comes: correcting an earlier one
// may change it (a new coordinate dimension drops the large-index mode).
struct LearningSetting {
  const char* illegal;      // printed with the current value when it is wrong
  const char* overwritten;  // printed when the value is corrected on an empty submatrix
  bool fatal;
  int (*read)(Info*);
  bool (*isWrong)(int current, int wanted);
  bool (*correct)(Info*, int wanted);
};

bool differs(int current, int wanted) { return current != wanted; }
bool isSet(int current, int) { return current == 1; }

const LearningSetting kLearningSettings[] = {
    {"actual setting for isPhraseMatrix is illegal %d\n",
     "value for isPhraseMatrix overwritten, because matrix is empty. Can continue processing...\n", true,
     [](Info* i) { return i->getIsPhraseMatrix(); }, differs,
     [](Info* i, int) { i->setIsPhraseMatrix(1); return true; }},
    {"actual coordinateDimension is illegal %d\n",
     "value for coordinateDimension overwritten, because matrix is empty. Can continue processing...\n", true,
     [](Info* i) { return i->getCoordinateDimension(); }, differs,
     [](Info* i, int wanted) {
       if (i->getAllowLargeIndices() > 0) i->setAllowLargeIndices(0);
       return i->setCoordinateDimension(wanted) != 0;
     }},
    {"actual setting for preProcessingType is illegal %d\n",
     "value for preprocessingType overwritten, because matrix is empty. Can continue processing...\n", true,
     [](Info* i) { return i->getPreProcessingType(); }, differs,
     [](Info* i, int wanted) { i->setPreProcessingType(wanted); return true; }},
    {"actual setting for allowLargeIndices is illegal %d\n",
     "value for allowLargeIndices overwritten, because matrix is empty. Can continue processing...\n", true,
     [](Info* i) { return i->getAllowLargeIndices(); }, differs,
     [](Info* i, int wanted) { return i->setAllowLargeIndices(wanted) != 0; }},
    {"actual setting for memIsReadOnly is illegal %d\n",
     "value for memIsReadOnly overwritten, because matrix is empty. Can continue processing...\n", true,
     [](Info* i) { return i->getMemIsReadOnly(); }, isSet,
     [](Info* i, int) { i->setMemIsReadOnly(0); return true; }},
    {"warning: actual setting for isFinalized is illegal; %d\n",
     "value for isFinalized overwritten, because matrix is empty. Can continue processing...\n", false,
     [](Info* i) { return i->getIsFinalized(); }, isSet,
     [](Info* i, int) { i->setIsFinalized(0); return true; }},
    {"actual setting for matrixType is illegal %d\n",
     "value for matrixType overwritten, because matrix is empty. Can continue processing...\n", true,
     [](Info* i) { return i->getMatrixType(); }, differs,
     [](Info* i, int wanted) { i->setMatrixType(wanted); return true; }},
};

}  // namespace

int ZetMatrixMedium::checkSettingsForUpdateMatrixWithSequence(int coordinateDimension, int preProcessingType,
                                                              int allowLargeIndices, int matrixType) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return 0;
  const bool hasElements = info->getNumberOfMatrixElements() > 0;
  // The wanted value of each row of kLearningSettings, in its order.
  const int wanted[] = {1, coordinateDimension, preProcessingType, allowLargeIndices, 0, 0, matrixType};
  static_assert(std::size(wanted) == std::size(kLearningSettings));
  for (size_t k = 0; k < std::size(kLearningSettings); ++k) {
    const LearningSetting& setting = kLearningSettings[k];
    const int current = setting.read(info);
    if (!setting.isWrong(current, wanted[k])) continue;
    dbPrintf(0, setting.illegal, current);
    if (hasElements) {
      if (setting.fatal) return 0;
      continue;
    }
    dbPrintf(0, "%s", setting.overwritten);
    if (!setting.correct(info, wanted[k])) return 0;
  }
  return 1;
}

int ZetMatrixMedium::updateMatrixWithCombinedSequence(int* sequence, int length, int matrixType,
                                                      int coordinateDimension, int preProcessingType,
                                                      int allowLargeIndices) {
  return updateMatrixWithCombinedSequenceDebug(sequence, length, matrixType, coordinateDimension, preProcessingType,
                                               allowLargeIndices, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int ZetMatrixMedium::updateMatrixWithCombinedSequenceDebug(int* sequence, int length, int matrixType,
                                                           int coordinateDimension, int preProcessingType,
                                                           int allowLargeIndices, int* numberOfPhrases,
                                                           int* numberOfExistingPhrases, int** phraseLengths,
                                                           int** signedPhraseLengths, int*** phrases) {
  if (numberOfPhrases) *numberOfPhrases = 0;
  if (numberOfExistingPhrases) *numberOfExistingPhrases = 0;
  const bool wantTables = phraseLengths != nullptr && signedPhraseLengths != nullptr && phrases != nullptr;
  if (phraseLengths) *phraseLengths = nullptr;
  if (signedPhraseLengths) *signedPhraseLengths = nullptr;
  if (phrases) *phrases = nullptr;
  if (getMatrixMediumInfo() == nullptr) return 0;
  if (sequence == nullptr || length <= 0) {
    dbPrintf(0, "warning from updateMatrixWithCombinedSequence: original Sequence is empty!\n");
    return 0;
  }
  if (!checkSettingsForUpdateMatrixWithSequence(coordinateDimension, preProcessingType, allowLargeIndices, matrixType))
    return 0;
  return learnPhrases(sequence, length, coordinateDimension, numberOfPhrases, numberOfExistingPhrases,
                      wantTables ? phraseLengths : nullptr, wantTables ? signedPhraseLengths : nullptr,
                      wantTables ? phrases : nullptr);
}

namespace zet {

// Where records that a field move shifted were found again during one learning call. The prefix
// of many starts is one popular element; once its field has moved, every later start would find it
// through its parent (four loads in a row), while after the first one its position is known. An
// entry is a hint only: it counts when the block holds the record at that position.
class MovedRecords {
 public:
  // For a training sequence of n items: a slot per 32 items, at least 1024 and at most 32768
  // (512 KB; a pass over the whole German corpus text at L 16 finds about 55,000 different records
  // moved, most of them once). False when there is no memory for it: then nothing is noted and
  // nothing found.
  bool reserve(int n) {
    int bits = kMinSlotBits;
    while (bits < kMaxSlotBits && (size_t{1} << bits) * 32 < static_cast<size_t>(n)) ++bits;
    try {
      slots_.assign(size_t{1} << bits, Slot{});
    } catch (...) {
      return false;
    }
    shift_ = 64 - bits;
    return true;
  }
  // The position where record was last found, or -1.
  int find(const ZetMatrixBaseElement* record) const {
    if (slots_.empty()) return -1;
    const Slot& slot = slots_[slotOf(record)];
    return slot.record == record ? slot.position : -1;
  }
  void note(const ZetMatrixBaseElement* record, int position) {
    if (!slots_.empty()) slots_[slotOf(record)] = {record, position};
  }

 private:
  struct Slot {
    const ZetMatrixBaseElement* record = nullptr;
    int position = -1;
  };
  static constexpr int kMinSlotBits = 10;
  static constexpr int kMaxSlotBits = 15;
  size_t slotOf(const ZetMatrixBaseElement* record) const {
    // Records lie 8-byte aligned and close together: a multiplicative hash spreads neighbours.
    return static_cast<size_t>(((reinterpret_cast<uintptr_t>(record) >> 3) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::vector<Slot> slots_;
  int shift_ = 64;
};

// The working state of one learning call. Phrases are numbered by length, then start position.
struct LearningRun {
  int* processed = nullptr;  // the preprocessed sequence (owned, released with std::free)
  int n = 0;                 // its items
  int c = 0;                 // integers per item
  int phraseItems = 0;       // the longest phrase learned, in items
  long long total = 0;       // the number of phrases
  bool includeOverdetermined = false;
  bool useEnd = false;
  bool useStart = false;
  bool verbose = false;
  bool plain = false;  // every phrase from the root (the reference walk, see model/internal/reference_walks.h)
  // The first values of the phrases this run writes (sorted), or null for every phrase: a share
  // of a run split by first values (see setLearnedFirstValues).
  const std::vector<int>* firstValues = nullptr;
  // The starts whose phrases a share writes, ascending, when the run keeps no phrase tables (the
  // tables number every phrase, so a run that keeps them visits every start and skips the others').
  std::vector<int> shareStarts;
  int maxDim = 0;
  int existing = 0;  // phrases that were already there
  PhraseTables tables;
  // Where the phrase of each start position ended one pass earlier, the record found there, and
  // the position of that element's parent, through which the element is found again when a
  // field move has shifted it (the parent's field rarely moves in the same pass).
  std::vector<int> prefixPosition;
  std::vector<ZetMatrixBaseElement*> prefixRecord;
  std::vector<int> parentPosition;
  MovedRecords moved;  // where shifted prefix elements were found again

  ~LearningRun() { std::free(processed); }
  int* phraseAt(int start) const { return processed + static_cast<size_t>(start) * c; }
};

}  // namespace zet

namespace {

// The position of the element that the phrase of start s ended in one pass earlier (the prefix
// of the phrase now learned, whose last value is lastValue), or -1 when it is not known. The
// block must still hold that element's record at the recorded position, or, after a field move
// shifted it, at its index in the field below the recorded parent position. Records never move
// while allocated, so finding the record is what identifies the element, however it was found.
int prefixElementOf(ZetMatrixBaseElement* const* data, int blockSize, zet::LearningRun& run, int s, int lastValue) {
  const int p = run.prefixPosition[s];
  if (p < 0 || p >= blockSize) return -1;
  const ZetMatrixBaseElement* record = run.prefixRecord[s];
  if (data[p] == record) return p;
  const int known = run.moved.find(record);
  if (known >= 0 && known < blockSize && data[known] == record) return known;
  const int parent = run.parentPosition[s];
  if (!zet::tree::occupied(data, blockSize, parent)) return -1;
  // The record identifies the element; its slot's parent link need not be asked.
  using zet::tree::Step;
  const zet::tree::ChildStep step = zet::tree::childStep(data, blockSize, parent, lastValue);
  if ((step.kind != Step::kFound && step.kind != Step::kForeign) || data[step.position] != record) return -1;
  run.moved.note(record, static_cast<int>(step.position));
  return static_cast<int>(step.position);
}

// Starts loading the cache line at address. A function whose only effect is a plain prefetch may
// be judged free of side effects and its calls dropped; the asm statement is kept as written.
inline void fetchLine(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address);
#endif
}

// Fetches what the existence walk reads of the first member of a field: its index and its parent
// link (bytes 12 to 32 of the record, which may straddle two cache lines).
void prefetchFieldFirst(const ZetMatrixBaseElement* e) {
  fetchLine(&e->_indexInDimension);
  fetchLine(&e->_offsetToElementInPrevDimension);
}

// Fetches the record of the phrase's own element, which the existence walk reads and the write
// counts into: the basic fields and the medium counter after them (bytes 0 to 36).
void prefetchMember(const ZetMatrixBaseElement* e) {
  fetchLine(e);
  fetchLine(&static_cast<const ZetMatrixMediumElement*>(e)->_writeCountWithSuccessor);
}

// Starts between two stages of the pipeline below: at about 150 ns per start on a large matrix,
// 4 starts cover a load from memory; 2 and 8 measured no better.
constexpr int kFetchDistance = 4;
// Stages of the longest chain (a prefix element found again through its parent).
constexpr int kFetchStages = 10;

// Software pipelining over the starts of one pass. The phrase at a start is reached by a chain of
// dependent loads: the block position of its prefix's element and that record (whose address is
// known), the block position of the first member of its child field, that record, the block
// position of the phrase's own member and that record. When a field move has shifted the prefix's
// element, the chain first goes through the recorded parent: its block position, its record, the
// first member of its field and that record tell where the element lies now (about one start in
// seven on the whole German text; without fetching these ahead, their four loads in a row were a
// fifth of the time). Every start advances one link every kFetchDistance starts, from
// kFetchStages * kFetchDistance starts ahead, and keeps where it got to in a small ring, so that by
// its turn it finds its whole chain in the cache. Each link reads the block as it is now, and only
// ever prefetches: what the decisions see is the block itself, in the order of the starts, as
// without fetching ahead. Of each record only the cache lines with the fields the walk and the
// count read are fetched (a 40-byte record straddles two lines in three cases of eight): on a
// large matrix the number of lines in flight, not the instructions, sets the pace.
class FetchAhead {
 public:
  // Advances the starts ahead of the j-th start the pass k visits (it visits `count` starts: every
  // start, or a share's, see LearningRun::shareStarts).
  void advance(ZetMatrixBaseElement* const* data, long long blockSize, const zet::LearningRun& run, int k, int j,
               int count) {
    const int d = kFetchDistance;
    for (int stage = kFetchStages; stage >= 1; --stage) {
      const int ahead = j + stage * d;
      if (ahead >= count) continue;
      Chain& chain = ring_[ahead & (kRing - 1)];
      // A start's first visit: the deepest stage, or the first of the pass when it is that near.
      if (stage == kFetchStages || j < d) chain.phase = kBegin;
      const int start = run.shareStarts.empty() ? ahead : run.shareStarts[static_cast<size_t>(ahead)];
      step(data, blockSize, run, k, start, chain);
    }
  }

 private:
  enum Phase : int {
    kBegin, kPrefix, kParent, kParentRecord, kParentField, kMovedCandidate, kMovedCheck, kChild, kChildRecord,
    kMember, kDone
  };
  struct Chain {
    int phase = kDone;
    long long a = 0;  // the position the phase continues from
  };
  static constexpr int kRing = 64;
  static_assert(kFetchStages * kFetchDistance < kRing, "a start keeps its ring entry until its turn");

  static bool inBlock(long long p, long long blockSize) { return p >= 0 && p < blockSize; }

  // Continues below the prefix element at position p (record e): fetch its child field's first member.
  static void towardsChild(ZetMatrixBaseElement* const* data, long long blockSize, long long p,
                           const ZetMatrixBaseElement* e, Chain& chain) {
    chain.phase = kDone;
    if (e->_offsetToElementInNextDimension == 0) return;
    const long long first = p + e->_offsetToElementInNextDimension;
    if (!inBlock(first, blockSize)) return;
    fetchLine(data + first);
    chain.a = first;
    chain.phase = kChild;
  }

  static void step(ZetMatrixBaseElement* const* data, long long blockSize, const zet::LearningRun& run, int k, int t,
                   Chain& chain) {
    switch (chain.phase) {
      case kBegin: {
        chain.phase = kDone;
        const long long p = run.prefixPosition[t];
        if (!inBlock(p, blockSize)) return;
        fetchLine(data + p);
        fetchLine(&run.prefixRecord[t]->_offsetToElementInNextDimension);
        chain.a = p;
        chain.phase = kPrefix;
        return;
      }
      case kPrefix: {
        const ZetMatrixBaseElement* e = run.prefixRecord[t];
        if (data[chain.a] == e) return towardsChild(data, blockSize, chain.a, e, chain);
        chain.phase = kDone;
        if (const int known = run.moved.find(e); inBlock(known, blockSize)) {
          fetchLine(data + known);
          chain.a = known;
          chain.phase = kMovedCheck;
          return;
        }
        const long long parent = run.parentPosition[t];
        if (!inBlock(parent, blockSize)) return;
        fetchLine(data + parent);
        chain.a = parent;
        chain.phase = kParent;
        return;
      }
      case kParent: {
        chain.phase = kDone;
        if (const ZetMatrixBaseElement* parent = data[chain.a]) {
          fetchLine(&parent->_offsetToElementInNextDimension);
          chain.phase = kParentRecord;
        }
        return;
      }
      case kParentRecord: {
        chain.phase = kDone;
        // The block may have changed since the last link (a write in between): read it again.
        const ZetMatrixBaseElement* parent = data[chain.a];
        if (parent == nullptr) return;
        const int offset = parent->_offsetToElementInNextDimension;
        const long long first = chain.a + offset;
        if (offset == 0 || !inBlock(first, blockSize)) return;
        fetchLine(data + first);
        chain.a = first;
        chain.phase = kParentField;
        return;
      }
      case kParentField: {
        chain.phase = kDone;
        if (const ZetMatrixBaseElement* first = data[chain.a]) {
          fetchLine(&first->_indexInDimension);
          chain.phase = kMovedCandidate;
        }
        return;
      }
      case kMovedCandidate: {
        chain.phase = kDone;
        const ZetMatrixBaseElement* first = data[chain.a];
        if (first == nullptr) return;
        const long long candidate = chain.a - first->_indexInDimension + run.phraseAt(t)[run.c * (k - 1) - 1];
        if (!inBlock(candidate, blockSize)) return;
        fetchLine(data + candidate);
        chain.a = candidate;
        chain.phase = kMovedCheck;
        return;
      }
      case kMovedCheck: {
        // Only a candidate that holds the prefix's record is followed (the record is only read then).
        const ZetMatrixBaseElement* e = run.prefixRecord[t];
        if (data[chain.a] == e) return towardsChild(data, blockSize, chain.a, e, chain);
        chain.phase = kDone;
        return;
      }
      case kChild: {
        chain.phase = kDone;
        if (const ZetMatrixBaseElement* first = data[chain.a]) {
          prefetchFieldFirst(first);
          chain.phase = kChildRecord;
        }
        return;
      }
      case kChildRecord: {
        chain.phase = kDone;
        const ZetMatrixBaseElement* first = data[chain.a];
        if (first == nullptr) return;
        const long long target = chain.a - first->_indexInDimension + run.phraseAt(t)[run.c * (k - 1)];
        if (!inBlock(target, blockSize)) return;
        fetchLine(data + target);
        chain.a = target;
        chain.phase = kMember;
        return;
      }
      case kMember: {
        chain.phase = kDone;
        if (const ZetMatrixBaseElement* member = data[chain.a]) prefetchMember(member);
        return;
      }
      default:
        return;
    }
  }

  Chain ring_[kRing];
};

// Whether a training run of `items` preprocessed items fits the 32-bit counters of the current
// submatrix; otherwise a message names the first counter that it could carry past its largest
// value, and nothing is learned.
//
// A run writes each of its phrases at most once (in the pass of its length, or later as a prefix
// skipped as determined that found a continuation), and it has fewer than items x (longest
// phrase) of them. Each write adds 1 to the record's write events and write counts, at most 1 to
// its written elements, and 1 to an element's writeCount, which is part of numberOfWriteCounts
// (the element's writes with successor and without predecessor are among its writes). The root
// counts the run once and its items as successors; the first item is a start element; the caller
// counts the run as an update of the submatrix and of the file. So checking the totals against
// that bound, once per run, keeps every counter in range without a check per write.
bool trainingRunHasRoom(ZetMatrixMedium* m, int items) {
  constexpr long long kLargest = std::numeric_limits<int32_t>::max();
  ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
  const int maxPhrase = info->getMaxPhraseLengthForUpdateWithSequence();
  const long long writes = static_cast<long long>(items) * std::max(0, std::min(items, maxPhrase));
  const ZetMatrixMediumElement* root = m->getMediumElement(m->getCurrentMatrixID());
  ZetMatrixFileHeader* header = m->getMatrixFileHeader();
  struct Growth {
    const char* counter;
    long long now;
    long long added;
  };
  const Growth growths[] = {
      {"numberOfWriteCounts", info->getNumberOfWriteCounts(), writes},
      {"numberOfWriteEvents", info->getNumberOfWriteEvents(), writes},
      {"numberOfWriteElements", info->getNumberOfWriteElements(), writes},
      {"numberOfStartElements", info->getNumberOfStartElements(), 1},
      {"the root's writeCount", root != nullptr ? root->_writeCount : 0, 1},
      {"the root's writeCountWithSuccessor", root != nullptr ? root->_writeCountWithSuccessor : 0, items},
      {"updateIndex", info->getUpdateIndex(), 1},
      {"the file's numberOfMatrixUpdates", header != nullptr ? header->getNumberOfMatrixUpdates() : 0, 1},
  };
  for (const Growth& g : growths) {
    if (g.now + g.added <= kLargest) continue;
    dbPrintf(0,
             "updateMatrixWithCombinedSequence: refused: a training run of %d items could carry %s of submatrix %d "
             "from %lld past %lld (by up to %lld); nothing learned\n",
             items, g.counter, m->getCurrentMatrixID(), g.now, kLargest, g.added);
    return false;
  }
  return true;
}

// Records where the phrase of start s ended (-1: it is not stored), for the next pass.
void rememberPhraseElement(ZetMatrixBaseElement* const* data, zet::LearningRun& run, int s, int position) {
  run.prefixPosition[s] = position;
  if (position < 0) {
    run.prefixRecord[s] = nullptr;
    run.parentPosition[s] = -1;
    return;
  }
  ZetMatrixBaseElement* e = data[position];
  run.prefixRecord[s] = e;
  const int parent = position + e->_offsetToElementInPrevDimension;
  run.parentPosition[s] = parent;
}

}  // namespace

int ZetMatrixMedium::learnPhrases(int* sequence, int length, int c, int* numberOfPhrases,
                                  int* numberOfExistingPhrases, int** phraseLengthsOut, int** signedLengthsOut,
                                  int*** phrasesOut) {
  zet::LearningRun run;
  run.c = c;
  if (!preprocessForLearning(sequence, length, run)) return 0;
  if (!trainingRunHasRoom(this, run.n)) return 0;
  if (!_learnedFirstValues.empty() && getMatrixMediumInfo()->getIncludeOverdeterminedRules() == 0) {
    // Whether a phrase is determined depends on its shorter suffixes, which begin with other values.
    dbPrintf(0, "updateMatrixWithCombinedSequence: a share of the first values cannot skip determined phrases "
                "(includeOverdeterminedRules is 0); nothing learned\n");
    return 0;
  }
  if (!countSequenceAtRoot(run)) return -2;
  if (!prepareLearningRun(run, phrasesOut != nullptr)) return -2;

  const bool reportProgress = updateProgressBarCallBackFunction != nullptr;
  const int progressTotal = c * run.phraseItems;
  if (reportProgress)
    zetSetProgressText("updateMatrixWithCombinedSequence with %d items...", progressTotal);
  const int progressStep = progressTotal / 100 > 1 ? progressTotal / 100 : 1;
  int nextThreshold = 0;
  int result = 1;
  FetchAhead ahead;
  for (int k = 1; k <= run.phraseItems && result == 1; ++k) {
    if (reportProgress && c * (k - 1) >= nextThreshold) {
      matrixProgressDisplay(c * (k - 1), progressTotal);
      while (nextThreshold <= c * (k - 1)) nextThreshold += progressStep;
    }
    const int starts = run.n - k + 1;
    if (run.shareStarts.empty()) {
      for (int s = 0; s < starts && result == 1; ++s) {
        if (k > 1 && !run.plain) ahead.advance(_matrixData, getMatrixBlockSize(), run, k, s, starts);
        result = learnPhrase(run, k, s);
      }
    } else {
      // A share visits only the starts of its first values (ascending, so the pass's are a prefix).
      const int count = static_cast<int>(std::lower_bound(run.shareStarts.begin(), run.shareStarts.end(), starts) -
                                         run.shareStarts.begin());
      for (int j = 0; j < count && result == 1; ++j) {
        if (k > 1 && !run.plain) ahead.advance(_matrixData, getMatrixBlockSize(), run, k, j, count);
        result = learnPhrase(run, k, run.shareStarts[static_cast<size_t>(j)]);
      }
    }
  }
  if (reportProgress) matrixProgressDisplay(progressTotal, progressTotal);
  if (numberOfPhrases) *numberOfPhrases = static_cast<int>(run.total);
  if (numberOfExistingPhrases) *numberOfExistingPhrases = run.existing;
  if (phrasesOut != nullptr && result == 1) {
    *phraseLengthsOut = run.tables.lengths;
    *signedLengthsOut = run.tables.signedLengths;
    *phrasesOut = run.tables.phrases;
    run.tables.lengths = run.tables.signedLengths = nullptr;
    run.tables.phrases = nullptr;
  }
  return result;
}

bool ZetMatrixMedium::preprocessForLearning(int* sequence, int length, zet::LearningRun& run) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  int processedLength = 0;
  run.processed = getPreProcessedSequenceFromOriginalSequence(sequence, length, &processedLength);
  run.n = run.processed != nullptr ? processedLength / run.c : 0;
  if (run.n <= 0) {
    dbPrintf(0, "warning from updateMatrixWithCombinedSequence: preprocessed sequence is empty!\n");
    return false;
  }
  if (zetGetGlobalDebugLevel() >= 5 && info->getMatrixType() == zet::kMatrixTypeText &&
      zetGetGlobalDebugOutputDevice() != 0) {
    dbPrintf(5, "\nPOSTP SEQ: ");
    for (int i = 0; i < processedLength; ++i) {
      if (run.processed[i] >= 256 || run.processed[i] < 0) {
        dbPrintf(5, "ANSI data out of range!\n");
        break;
      }
      dbPrintf(5, "%c", static_cast<char>(run.processed[i]));
    }
    dbPrintf(5, "\n");
  }
  return true;
}

bool ZetMatrixMedium::countSequenceAtRoot(const zet::LearningRun& run) {
  // The root counts every learned sequence and all its items as successors of the empty context.
  const int root = _currentMatrixID;
  if (_matrixData[root] == nullptr && allocateElementAt(root, false) == nullptr) return false;
  auto* rootElement = static_cast<ZetMatrixMediumElement*>(_matrixData[root]);
  rootElement->_writeCountWithSuccessor += run.n;
  rootElement->_writeCount += 1;
  return true;
}

bool ZetMatrixMedium::prepareLearningRun(zet::LearningRun& run, bool keepTables) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  run.includeOverdetermined = info->getIncludeOverdeterminedRules() != 0;
  run.useEnd = info->getUseEndOfSequence() == 1;
  run.useStart = info->getUseStartOfSequence() == 1;
  run.verbose = zetGetGlobalDebugLevel() >= 8;
  run.plain = zet::referenceWalks();
  run.firstValues = _learnedFirstValues.empty() ? nullptr : &_learnedFirstValues;
  run.maxDim = info->getMaxDimOfMatrix();
  const int maxPhrase = info->getMaxPhraseLengthForUpdateWithSequence();
  run.phraseItems = run.n < maxPhrase ? run.n : maxPhrase;
  run.total = static_cast<long long>(run.n) * run.phraseItems -
              static_cast<long long>(run.phraseItems) * (run.phraseItems - 1) / 2;
  PhraseTables& tables = run.tables;
  bool allocated = true;
  // Signed lengths mark the phrases skipped as determined, which a later pass may post-write.
  if (keepTables || !run.includeOverdetermined) {
    tables.signedLengths =
        static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(run.total > 0 ? run.total : 1)));
    allocated = tables.signedLengths != nullptr;
  }
  if (allocated && keepTables) {
    tables.lengths = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(run.total)));
    tables.phrases = static_cast<int**>(std::calloc(static_cast<size_t>(run.total), sizeof(int*)));
    allocated = tables.lengths != nullptr && tables.phrases != nullptr;
    tables.count = tables.phrases ? run.total : 0;
  }
  if (allocated) {
    try {
      run.prefixPosition.assign(static_cast<size_t>(run.n), -1);
      run.prefixRecord.assign(static_cast<size_t>(run.n), nullptr);
      run.parentPosition.assign(static_cast<size_t>(run.n), -1);
      if (run.firstValues != nullptr && tables.signedLengths == nullptr && tables.phrases == nullptr) {
        for (int s = 0; s < run.n; ++s)
          if (std::binary_search(run.firstValues->begin(), run.firstValues->end(), run.phraseAt(s)[0]))
            run.shareStarts.push_back(s);
        // A share without a phrase of its own visits nothing: n, past every pass's starts, keeps
        // the list from reading as "every start".
        if (run.shareStarts.empty()) run.shareStarts.push_back(run.n);
      }
      if (!run.plain) run.moved.reserve(run.n);  // without it (no memory), moved elements are found the long way
    } catch (...) {
      allocated = false;
    }
  }
  if (!allocated) dbPrintf(0, "updateMatrixWithCombinedSeq: Cannot alloc values!\n");
  return allocated;
}


// The phrase of k items at start s: existence test, the determined skip, the medium write and the
// post-write of prefixes skipped earlier. 1, or the learning call's failure result.
int ZetMatrixMedium::learnPhrase(zet::LearningRun& run, int k, int s) {
  PhraseTables& tables = run.tables;
  const int c = run.c;
  const int root = _currentMatrixID;
  int* phrase = run.phraseAt(s);
  const long long number = firstPhraseNumberOfLength(k, run.n) + s;
  const int values = c * k;
  if (tables.signedLengths) tables.signedLengths[number] = values;
  if (tables.phrases != nullptr) {
    tables.lengths[number] = values;
    tables.phrases[number] = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(values)));
    if (tables.phrases[number] == nullptr) {
      dbPrintf(0, "updateMatrixWithCombinedSeq: Cannot alloc indexVectors!\n");
      return -2;
    }
    std::memcpy(tables.phrases[number], phrase, sizeof(int) * static_cast<size_t>(values));
  }
  // Another share's phrase: everything it would touch lies below another child of the root, and
  // so does every phrase the determined skip or a post-write compares it with (they share its
  // first value). The tables above keep their entries so that every share numbers phrases alike.
  if (run.firstValues != nullptr && run.shareStarts.empty() &&
      !std::binary_search(run.firstValues->begin(), run.firstValues->end(), phrase[0])) {
    rememberPhraseElement(_matrixData, run, s, -1);
    return 1;
  }
  // Existence, from the prefix's element when it is found where it was written (or through its
  // parent); otherwise from the root.
  int start = root, startDepth = 0;
  if (k > 1 && values < run.maxDim && !run.plain) {
    const int p = prefixElementOf(_matrixData, getMatrixBlockSize(), run, s, phrase[values - c - 1]);
    if (p >= 0) {
      start = p;
      startDepth = values - c;
    }
  }
  int reached = -1;
  const int state = startDepth > 0 ? existBelow(start, phrase + startDepth, c, nullptr, &reached)
                                   : existMatrixData(phrase, values);
  if (startDepth == 0 && state >= 1) reached = getMatrixInfo()->getMatrixPtr()[values] + phrase[values - 1];
  const bool isExisting = state > 1;
  if (isExisting) {
    ++run.existing;
  } else if (!run.includeOverdetermined && k >= 3 && isDeterminedMatrixData(phrase, values) > 0) {
    tables.signedLengths[number] = -values;
    if (run.verbose)
      dbPrintf(8, "No. %ld -> %s skipped (determined)\n", static_cast<long>(number), phraseText(phrase, values).c_str());
    rememberPhraseElement(_matrixData, run, s, state >= 1 ? reached : -1);
    return 1;
  }
  const char endsSequence = (s + k == run.n && run.useEnd) ? 1 : 0;
  const char startsSequence = (k == 1 && s == 0 && run.useStart) ? 1 : 0;
  // A stored phrase is written where the existence test reached it: the walk would only step
  // through members that are there already.
  if (isExisting && !run.plain) {
    start = reached;
    startDepth = values;
  }
  int position = -1;
  bool written;
  if (startDepth == values) {
    // Nothing to walk: after the checks of the write, only the counters change.
    written = writeWalkAllowed(getMatrixInfo(), start, startDepth, phrase, values);
    if (written) {
      countMediumWrite(start, values, values, startsSequence, endsSequence);
      position = start;
    }
  } else {
    // The write without the room check of a single write: the run's counters were checked for
    // all its writes before the first.
    written = writePathFrom(start, startDepth, phrase, values, &position);
    if (written) countMediumWrite(position, values, values, startsSequence, endsSequence);
  }
  if (!written) {
    dbPrintf(0, "updateMatrixWithCombinedSequence: testSequence %ld aborted prematurely\n", static_cast<long>(number));
    return -1;
  }
  rememberPhraseElement(_matrixData, run, s, position);
  afterPhraseWrite(run.processed, run.n, s, k, position);
  if (isExisting) {
    if (run.verbose)
      dbPrintf(8, "no. %ld -> %s overwritten\n", static_cast<long>(number), phraseText(phrase, values).c_str());
    return 1;
  }
  if (run.verbose) dbPrintf(8, "no. %ld -> %s added\n", static_cast<long>(number), phraseText(phrase, values).c_str());
  if (run.includeOverdetermined || k < 3 || existMatrixData(phrase, values - c) > 1) return 1;
  return postWriteSkippedPrefixes(run, k, phrase);
}

// The prefix of a phrase just added was skipped as determined when its pass ran; now that it has a
// continuation, every skipped phrase equal to it is written after all. 1, or -1 when a write fails.
int ZetMatrixMedium::postWriteSkippedPrefixes(zet::LearningRun& run, int k, const int* phrase) {
  const int c = run.c;
  const int shorter = c * (k - 1);
  const long long firstNumber = firstPhraseNumberOfLength(k, run.n);
  const long long firstShorter = firstPhraseNumberOfLength(k - 1, run.n);
  int* signedLengths = run.tables.signedLengths;
  for (long long f = firstShorter; f < firstNumber; f += c) {
    if (signedLengths[f] != shorter && signedLengths[f] != -shorter)
      dbPrintf(0, "updateMatrixWithCombinedSequence: unexpected error\n");
    int* candidate = run.phraseAt(static_cast<int>(f - firstShorter));
    if (std::memcmp(candidate, phrase, sizeof(int) * static_cast<size_t>(shorter)) != 0) continue;
    if (existMatrixData(candidate, shorter) <= 1)
      dbPrintf(1, "preceding phrase has writeCount =0! will be post-written\n");
    else
      dbPrintf(1, "preceding phrase more than once post-rewritten\n");
    printPhraseProbabilities(candidate, shorter, 1);
    signedLengths[f] = shorter;
    const char lastOfItsLength = (run.useEnd && f == firstNumber - 1) ? 1 : 0;
    if (!writeMatrixData(candidate, shorter, shorter, 0, lastOfItsLength)) {
      dbPrintf(0, "testSequence %ld aborted prematurely\n", static_cast<long>(f));
      return -1;
    }
  }
  return 1;
}

int ZetMatrixMedium::updateMatrixWithSequence(int matrixType, int coordinateDimension, int* sequence, int length) {
  return updateMatrixWithCombinedSequence(sequence, length, matrixType, coordinateDimension, 1, 0);
}

int ZetMatrixMedium::updateMatrixWith2DimSequence(int matrixType, int preProcessingType, int* first, int* second,
                                                  int n) {
  if (first == nullptr || second == nullptr || n <= 0) {
    dbPrintf(0, "warning from updateMatrixWithCombinedSequence: original Sequence is empty!\n");
    return 0;
  }
  std::vector<int> items(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    items[2 * static_cast<size_t>(i)] = first[i];
    items[2 * static_cast<size_t>(i) + 1] = second[i];
  }
  return updateMatrixWithCombinedSequence(items.data(), 2 * n, matrixType, 2, preProcessingType, 0);
}

int ZetMatrixMedium::updateMatrixWithLongINTSequence(int* sequence, int n) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return 0;
  return updateMatrixWithLongINTSequenceExt(sequence, n, info->getMatrixType(), info->getCoordinateDimension(),
                                            info->getPreProcessingType(), info->getAllowLargeIndices());
}

int ZetMatrixMedium::updateMatrixWithLongINTSequenceExt(int* sequence, int n, int matrixType, int coordinateDimension,
                                                        int preProcessingType, int allowLargeIndices) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return 0;
  if (sequence == nullptr || n <= 0 || coordinateDimension <= 0) {
    dbPrintf(0, "warning from updateMatrixWithCombinedSequence: original Sequence is empty!\n");
    return 0;
  }
  if (!checkSettingsForUpdateMatrixWithSequence(coordinateDimension, preProcessingType, allowLargeIndices, matrixType))
    return 0;
  const int length = coordinateDimension * n;
  // The sequence is recorded once it is learned, so that a refused one leaves the record as it was.
  const bool record = info->getAddUpdateInfo() == 1;
  if (record && static_cast<long long>(info->getTotalLengthOfAllUpdateSequences()) + n >
                    std::numeric_limits<int32_t>::max()) {
    dbPrintf(0,
             "updateMatrixWithLongINTSequence: refused: %d more items would carry totalLengthOfAllUpdateSequences of "
             "submatrix %d from %d past %d; nothing learned\n",
             n, getCurrentMatrixID(), info->getTotalLengthOfAllUpdateSequences(), std::numeric_limits<int32_t>::max());
    return 0;
  }
  // The settings were checked above: learn without the second check of updateMatrixWithCombinedSequence.
  const int result = learnPhrases(sequence, length, coordinateDimension, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (result > 0) {
    if (record) info->generateUpdateInfoSequence(sequence, length);
    info->setHasBeenChanged(1);
    info->incrementUpdateIndex();
    _matrixFileHeader->incrementNumberOfMatrixUpdates();
    if (info->getAddUpdateInfo() == 1) {
      int appended = _matrixFileHeader->getNumberOfAppendedUpdates();
      if (appended < 0) appended = 0;
      const int highest = getHighestOccupiedMatrixID();
      for (int id = 0; id <= highest; ++id) {
        ZetMatrixMediumInfo* other = getMatrixMediumInfo(id);
        if (other != nullptr && other->getHasBeenChanged() == 1) ++appended;
      }
      _matrixFileHeader->setNumberOfAppendedUpdates(appended);
    }
  }
  return result;
}
