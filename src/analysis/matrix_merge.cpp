// Merging the counters of a matrix learned apart into this one (see analysis_methods.inc).
//
// The merge runs in two stages: a plan that pairs every non-empty submatrix of the other matrix
// with a submatrix of this one (or a free one for a carry-over) and refuses before anything
// changes, then the walk that adds the counters of every element of the other matrix. Part of
// the plan is the range check: the counters are 32-bit, and a merge that could carry one of them
// past its largest value is refused rather than let it wrap.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "storage/internal/tree_walk.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/symbols/ZetMatrix.h"
#include "zetmatrix/symbols/ZetMatrixInfo.h"

namespace {

void explain(char* reason, int reasonSize, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  dbPrintf(0, "mergeMatrix: %s\n", line);
  if (reason != nullptr && reasonSize > 0) std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", line);
}

// What a submatrix is for: two submatrices with the same identity are the same model.
bool sameIdentity(const ZetMatrixMediumInfo* a, const ZetMatrixMediumInfo* b) {
  return a->getMatrixType() == b->getMatrixType() && a->getMidiTimeSignatureNom() == b->getMidiTimeSignatureNom() &&
         a->getMidiTimeSignatureDenom() == b->getMidiTimeSignatureDenom() &&
         a->getMidiSubType() == b->getMidiSubType() && a->getMusicStyle() == b->getMusicStyle() &&
         a->getMidiSoundID() == b->getMidiSoundID() && a->getLanguage() == b->getLanguage() &&
         a->getPreProcessingType() == b->getPreProcessingType();
}

// The first setting that keeps the counters of two submatrices of one identity from adding up,
// or null when they agree.
const char* clashingSetting(const ZetMatrixMediumInfo* a, const ZetMatrixMediumInfo* b) {
  if (a->getCoordinateDimension() != b->getCoordinateDimension()) return "coordinate dimension";
  if (a->getAllowLargeIndices() != b->getAllowLargeIndices()) return "large indices";
  if (a->getMaximalMatrixIndex() != b->getMaximalMatrixIndex()) return "maximal index";
  if (a->getMaxPhraseLengthForUpdateWithSequence() != b->getMaxPhraseLengthForUpdateWithSequence())
    return "maximal phrase length";
  if (a->getIsPhraseMatrix() != b->getIsPhraseMatrix()) return "phrase matrix";
  if (a->getMidiNoteOnQuantization() != b->getMidiNoteOnQuantization()) return "note-on quantization";
  if (a->getMidiDurationQuantization() != b->getMidiDurationQuantization()) return "duration quantization";
  if (a->getOcronType() != b->getOcronType() || a->getOcronEndSymbol() != b->getOcronEndSymbol())
    return "ocron code";
  return nullptr;
}

bool holdsSymbols(ZetMatrixMedium* matrix) {
  auto* full = dynamic_cast<ZetMatrix*>(matrix);
  if (full == nullptr) return false;
  for (int id = 0; id < matrix->getMaxNumberOfMatrices(); ++id) {
    auto* info = dynamic_cast<ZetMatrixInfo*>(matrix->getMatrixInfoArray()[id]);
    if (info == nullptr) continue;
    if (info->getNumberOfSymbols() > 0 || info->getCurrentMatrixIDLevelDown() >= 0 ||
        info->getCurrentMatrixIDLevelUp() >= 0)
      return true;
  }
  return false;
}

// Gives the empty submatrix `target` the settings of `source` through its setters.
bool copySettings(ZetMatrixMediumInfo* target, ZetMatrixMediumInfo* source) {
  bool ok = target->setMaxDimOfMatrix(source->getMaxDimOfMatrix()) == 1;
  ok = target->setMaximalMatrixIndex(source->getMaximalMatrixIndex()) == 1 && ok;
  ok = target->setCoordinateDimension(source->getCoordinateDimension()) == 1 && ok;
  for (int i = 0; i < source->getCoordinateDimension(); ++i)
    ok = target->setSizeOfCoordDimension(i, source->getSizeOfCoordDimension(i)) == 1 && ok;
  ok = target->setAllowLargeIndices(source->getAllowLargeIndices()) == 1 && ok;
  ok = target->setMatrixType(source->getMatrixType()) == 1 && ok;
  target->setMemorySearchMethod(source->getMemorySearchMethod());
  ok = target->setIsPhraseMatrix(source->getIsPhraseMatrix()) == 1 && ok;
  ok = target->setPreProcessingType(source->getPreProcessingType()) == 1 && ok;
  ok = target->setMaxPhraseLengthForUpdateWithSequence(source->getMaxPhraseLengthForUpdateWithSequence()) == 1 && ok;
  target->setSkillOutputLevel(source->getSkillOutputLevel());
  target->setSucessorMethod(source->getSuccessorMethod());
#define ZET_X(Name, member) ok = target->set##Name(source->get##Name()) == 1 && ok;
  ZET_MEDIUM_LEARNING_FLAGS(ZET_X)
#undef ZET_X
#define ZET_X(Name, member, message) ok = target->set##Name(source->get##Name()) == 1 && ok;
  ZET_MEDIUM_FLAG_SETTINGS(ZET_X)
#undef ZET_X
#define ZET_X(Name, member, fallback) ok = target->set##Name(source->get##Name()) == 1 && ok;
  ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X
  target->setSuccessorRandomType(source->getSuccessorRandomType());
  target->setSuccessorRandomValue(source->getSuccessorRandomValue());
  target->setMidiTimeSignatureNom(source->getMidiTimeSignatureNom());
  target->setMidiTimeSignatureDenom(source->getMidiTimeSignatureDenom());
  target->setLanguage(source->getLanguage());
  target->setMidiSubType(source->getMidiSubType());
  target->setMidiSoundID(source->getMidiSoundID());
  target->setMidiNoteOnQuantization(source->getMidiNoteOnQuantization());
  target->setMidiDurationQuantization(source->getMidiDurationQuantization());
  target->setMidiTrackAnalyze(source->getMidiTrackAnalyze());
  target->setMusicStyle(source->getMusicStyle());
  target->setNameOfUpdateFile(source->getNameOfUpdateFile());
  target->setMidiChannelFilterArray(reinterpret_cast<const char*>(source->getMidiChannelFilterArray()));
  return ok;
}

// Visits every element below the root of submatrix `root` of m, depth first, with the index
// vector that leads to it: visit(const ZetMatrixMediumElement& e, std::vector<int>& path) returns
// false to stop the walk (path is the walk's own and must not be changed). Only m is read: the
// block must not change while it is walked. False when the walk met a damaged tree: a path longer
// than any index vector, which only a child link leading back up the tree gives (a field walk
// always ends), so that a damaged matrix cannot hold the walk in a loop.
template <class Visit>
bool forEachElement(const ZetMatrixMedium* m, int root, Visit visit) {
  ZetMatrixBaseElement* const* data = m->getMatrixData();
  const long long blockSize = m->getMatrixBlockSize();
  if (data == nullptr || root < 0 || root >= blockSize || data[root] == nullptr) return true;
  std::vector<int> path;
  // (position, depth of its index in the path) pairs still to visit.
  std::vector<std::pair<int, int>> stack;
  auto pushChildren = [&](int position, int depth) {
    zet::tree::forEachChild(data, blockSize, position, [&](long long child) {
      stack.emplace_back(static_cast<int>(child), depth);
      return true;
    });
  };
  pushChildren(root, 0);
  while (!stack.empty()) {
    const auto [position, depth] = stack.back();
    stack.pop_back();
    if (depth >= kZetMaxDim) return false;
    const auto* e = static_cast<const ZetMatrixMediumElement*>(data[position]);
    path.resize(static_cast<size_t>(depth) + 1);
    path[static_cast<size_t>(depth)] = e->_indexInDimension;
    pushChildren(position, depth + 1);
    if (!visit(*e, path)) return true;
  }
  return true;
}

// What the elements of one submatrix (its root apart) hold: the sums the merge adds to the
// record of the target submatrix, and the largest element counters.
struct ElementTally {
  long long writeCounts = 0;    // the sum of the writeCounts
  long long writeElements = 0;  // elements with a writeCount
  long long startElements = 0;  // elements with a writeCountWithoutPredecessor
  std::vector<long long> writeElementsAtDepth;
  long long mostWrites = 0;
  long long mostWithSuccessor = 0;
  long long mostWithoutPredecessor = 0;
};

// False when the tree of the submatrix is damaged (see forEachElement).
bool tallyElements(const ZetMatrixMedium* m, int root, ElementTally& t) {
  return forEachElement(m, root, [&t](const ZetMatrixMediumElement& e, const std::vector<int>& path) {
    t.writeCounts += e._writeCount;
    if (e._writeCount > 0) {
      ++t.writeElements;
      if (t.writeElementsAtDepth.size() < path.size()) t.writeElementsAtDepth.resize(path.size(), 0);
      ++t.writeElementsAtDepth[path.size() - 1];
    }
    if (e._writeCountWithoutPredecessor > 0) ++t.startElements;
    t.mostWrites = std::max<long long>(t.mostWrites, e._writeCount);
    t.mostWithSuccessor = std::max<long long>(t.mostWithSuccessor, e._writeCountWithSuccessor);
    t.mostWithoutPredecessor = std::max<long long>(t.mostWithoutPredecessor, e._writeCountWithoutPredecessor);
    return true;
  });
}

// One counter of the target submatrix and what the merge adds to it at most.
struct CounterSum {
  const char* counter;
  long long own;
  long long added;
};

bool fitsCounter(long long value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Whether adding submatrix s of `other` into submatrix t of `self` keeps every counter it touches
// within the 32-bit range; otherwise names the first one that would leave it.
//
// Exact for the root's counters and the record's sums. An element's counter is bounded by the
// largest of its kind on each side, because the merge adds one element of the other submatrix
// into at most one element of the own. The written elements at each depth grow by at most the
// other side's count there. The counts of elements as such (numberOfMatrixElements,
// numberOfEndElements) are bounded by the block, which is smaller than the counters' range.
bool countersHaveRoom(const ZetMatrixMedium* self, int t, const ZetMatrixMedium* other, int s, char* reason,
                      int reasonSize) {
  ZetMatrixMediumInfo* own = self->getMatrixMediumInfo(t);
  const ZetMatrixMediumInfo* source = other->getMatrixMediumInfo(s);
  const ZetMatrixMediumElement noRoot{};
  const ZetMatrixMediumElement* ownRoot = self->getMediumElement(t) ? self->getMediumElement(t) : &noRoot;
  const ZetMatrixMediumElement* otherRoot = other->getMediumElement(s) ? other->getMediumElement(s) : &noRoot;
  ElementTally mine, theirs;
  const bool ownWhole = tallyElements(self, t, mine);
  if (!ownWhole || !tallyElements(other, s, theirs)) {
    explain(reason, reasonSize,
            "the counters could not be checked: the tree of submatrix %d of %s matrix is damaged (its child links "
            "form a loop)",
            ownWhole ? s : t, ownWhole ? "the other" : "this");
    return false;
  }
  const CounterSum sums[] = {
      {"numberOfWriteCounts", own->getNumberOfWriteCounts(), theirs.writeCounts},
      {"numberOfWriteEvents", own->getNumberOfWriteEvents(), source->getNumberOfWriteEvents()},
      {"numberOfWriteElements", own->getNumberOfWriteElements(), theirs.writeElements},
      {"numberOfStartElements", own->getNumberOfStartElements(), theirs.startElements},
      {"numberOfDeleteEvents", own->getNumberOfDeleteEvents(), source->getNumberOfDeleteEvents()},
      {"totalLengthOfAllUpdateSequences", own->getTotalLengthOfAllUpdateSequences(),
       source->getTotalLengthOfAllUpdateSequences()},
      {"the root's writeCount", ownRoot->_writeCount, otherRoot->_writeCount},
      {"the root's writeCountWithSuccessor", ownRoot->_writeCountWithSuccessor, otherRoot->_writeCountWithSuccessor},
      {"the root's writeCountWithoutPredecessor", ownRoot->_writeCountWithoutPredecessor,
       otherRoot->_writeCountWithoutPredecessor},
      {"an element's writeCount", mine.mostWrites, theirs.mostWrites},
      {"an element's writeCountWithSuccessor", mine.mostWithSuccessor, theirs.mostWithSuccessor},
      {"an element's writeCountWithoutPredecessor", mine.mostWithoutPredecessor, theirs.mostWithoutPredecessor},
  };
  for (const CounterSum& sum : sums) {
    if (fitsCounter(sum.own + sum.added)) continue;
    explain(reason, reasonSize,
            "submatrix %d: %s would reach %lld (%lld here + %lld from submatrix %d of the other matrix), outside "
            "the range of its 32-bit counter (at most %d)",
            t, sum.counter, sum.own + sum.added, sum.own, sum.added, s, std::numeric_limits<int32_t>::max());
    return false;
  }
  int dims = 0;
  const int* perDimension = own->getWriteElementsInDimension(&dims);
  for (size_t d = 0; d < theirs.writeElementsAtDepth.size(); ++d) {
    const long long here = perDimension != nullptr && d < static_cast<size_t>(dims) ? perDimension[d] : 0;
    if (fitsCounter(here + theirs.writeElementsAtDepth[d])) continue;
    explain(reason, reasonSize,
            "submatrix %d: the written elements of length %zu would reach %lld (%lld here + %lld from submatrix %d of "
            "the other matrix), outside the range of its 32-bit counter (at most %d)",
            t, d + 1, here + theirs.writeElementsAtDepth[d], here, theirs.writeElementsAtDepth[d], s,
            std::numeric_limits<int32_t>::max());
    return false;
  }
  return true;
}

// Where the merge puts each submatrix of the other matrix: target[s] is the submatrix of this
// matrix that receives submatrix s (-1: s is empty), carried[s] whether s is carried over into a
// free one.
struct MergePlan {
  std::vector<int> target;
  std::vector<bool> carried;
};

// Pairs every non-empty submatrix of `other` with the submatrix of `self` of the same identity,
// else with a free one. 1, or the refusal's return code (-3, -4) with its explanation.
int planTargets(ZetMatrixMedium* self, ZetMatrixMedium* other, MergePlan& plan, char* reason, int reasonSize) {
  const int count = other->getMaxNumberOfMatrices();
  const int own = self->getMaxNumberOfMatrices();
  plan.target.assign(static_cast<size_t>(count), -1);
  plan.carried.assign(static_cast<size_t>(count), false);
  std::vector<bool> taken(static_cast<size_t>(own), false);
  for (int s = 0; s < count; ++s) {
    ZetMatrixMediumInfo* source = other->getMatrixMediumInfo(s);
    if (source == nullptr || source->isEmpty()) continue;
    for (int t = 0; t < own && plan.target[s] < 0; ++t) {
      ZetMatrixMediumInfo* mine = self->getMatrixMediumInfo(t);
      if (mine == nullptr || mine->isEmpty() || taken[t] || !sameIdentity(mine, source)) continue;
      if (const char* clash = clashingSetting(mine, source)) {
        explain(reason, reasonSize, "submatrix %d and submatrix %d have the same kind but a different %s", t, s, clash);
        return -3;
      }
      plan.target[s] = t;
      taken[t] = true;
    }
  }
  for (int s = 0; s < count; ++s) {
    ZetMatrixMediumInfo* source = other->getMatrixMediumInfo(s);
    if (source == nullptr || source->isEmpty() || plan.target[s] >= 0) continue;
    for (int t = 0; t < own && plan.target[s] < 0; ++t) {
      ZetMatrixMediumInfo* mine = self->getMatrixMediumInfo(t);
      if (mine == nullptr || !mine->isEmpty() || taken[t]) continue;
      plan.target[s] = t;
      taken[t] = true;
      plan.carried[s] = true;
    }
    if (plan.target[s] < 0) {
      explain(reason, reasonSize, "no free submatrix for submatrix %d of the other matrix (at most %d submatrices)", s,
              own);
      return -4;
    }
  }
  return 1;
}

// The range check of every planned pair: 1, or -7 with its explanation.
int checkRanges(const ZetMatrixMedium* self, const ZetMatrixMedium* other, const MergePlan& plan, char* reason,
                int reasonSize) {
  try {
    for (size_t s = 0; s < plan.target.size(); ++s) {
      const int t = plan.target[s];
      if (t >= 0 && !countersHaveRoom(self, t, other, static_cast<int>(s), reason, reasonSize)) return -7;
    }
  } catch (const std::exception& e) {
    explain(reason, reasonSize, "the counters could not be checked: %s", e.what());
    return -7;
  }
  return 1;
}

// Adds the root counters and the event counts of a submatrix of the other matrix to its target.
void addRootCounters(ZetMatrixMediumElement* rootOwn, const ZetMatrixMediumElement* rootOther, ZetMatrixMediumInfo* own,
                     const ZetMatrixMediumInfo* source) {
  rootOwn->_writeCount += rootOther->_writeCount;
  rootOwn->_writeCountWithSuccessor += rootOther->_writeCountWithSuccessor;
  rootOwn->_writeCountWithoutPredecessor += rootOther->_writeCountWithoutPredecessor;
  own->setNumberOfWriteEvents(own->getNumberOfWriteEvents() + source->getNumberOfWriteEvents());
  own->setNumberOfDeleteEvents(own->getNumberOfDeleteEvents() + source->getNumberOfDeleteEvents());
  own->setTotalLengthOfAllUpdateSequences(own->getTotalLengthOfAllUpdateSequences() +
                                          source->getTotalLengthOfAllUpdateSequences());
}

// Adds the counters of element e of the other matrix, whose index vector has `length` values, to
// its written counterpart `mine` and to the record of the target submatrix.
void addElementCounters(ZetMatrixMediumElement* mine, const ZetMatrixMediumElement& e, int length,
                        ZetMatrixMediumInfo* own) {
  if (mine->_writeCount == 0 && e._writeCount > 0) {
    own->incrementNumberOfWriteElements();
    // Fetched after the write: a path longer than any before grows (reallocates) the
    // per-dimension counts.
    int dims = 0;
    int* perDimension = own->getWriteElementsInDimension(&dims);
    if (perDimension != nullptr && length <= dims) ++perDimension[length - 1];
  }
  if (mine->_writeCountWithoutPredecessor == 0 && e._writeCountWithoutPredecessor > 0)
    own->incrementNumberOfStartElements();
  // The range check bounded every one of these sums.
  mine->_writeCount += e._writeCount;
  mine->_writeCountWithSuccessor += e._writeCountWithSuccessor;
  mine->_writeCountWithoutPredecessor += e._writeCountWithoutPredecessor;
  mine->_value = e._value;
  own->addToNumberOfWriteCounts(e._writeCount);
}

}  // namespace

int ZetMatrixMedium::mergeMatrix(ZetMatrixMedium* other, char* reason, int reasonSize) {
  if (reason != nullptr && reasonSize > 0) reason[0] = '\0';
  if (other == nullptr || other == this) {
    explain(reason, reasonSize, "%s", other == nullptr ? "no matrix to merge" : "a matrix cannot be merged into itself");
    return -1;
  }
  if (other->getElementSize() != getElementSize() || (dynamic_cast<ZetMatrix*>(this) == nullptr) !=
                                                         (dynamic_cast<ZetMatrix*>(other) == nullptr)) {
    explain(reason, reasonSize, "the matrices are of different levels");
    return -2;
  }
  if (holdsSymbols(this) || holdsSymbols(other)) {
    explain(reason, reasonSize, "matrices holding symbols cannot be merged");
    return -5;
  }
  MergePlan plan;
  if (const int planned = planTargets(this, other, plan, reason, reasonSize); planned != 1) return planned;
  if (const int checked = checkRanges(this, other, plan, reason, reasonSize); checked != 1) return checked;

  // ---- the walk: every element of every planned submatrix adds its counters ----
  const int remembered = _currentMatrixID;
  int result = 1;
  try {
    for (size_t s = 0; s < plan.target.size() && result == 1; ++s) {
      if (plan.target[s] < 0) continue;
      const int t = plan.target[s];
      setCurrentMatrixID(t);
      ZetMatrixMediumInfo* own = getMatrixMediumInfo();
      ZetMatrixMediumInfo* source = other->getMatrixMediumInfo(static_cast<int>(s));
      if (plan.carried[s]) {
        if (!copySettings(own, source)) {
          explain(reason, reasonSize, "the settings of submatrix %d could not be carried over", static_cast<int>(s));
          result = -6;
          break;
        }
        if (t + 1 > getNumberOfMatrices()) setNumberOfMatrices(t + 1);
        setMatrixDescription(other->getMatrixDescription());
      }
      if (_matrixData[t] == nullptr && allocateElementAt(t, false) == nullptr) {
        result = -6;
        break;
      }
      const auto* rootOther = static_cast<const ZetMatrixMediumElement*>(other->_matrixData[s]);
      if (rootOther == nullptr) continue;
      addRootCounters(static_cast<ZetMatrixMediumElement*>(_matrixData[t]), rootOther, own, source);
      const bool whole = forEachElement(other, static_cast<int>(s), [&](const ZetMatrixMediumElement& e,
                                                                        std::vector<int>& vector) {
        if (e._writeCount == 0 && e._writeCountWithSuccessor == 0 && e._writeCountWithoutPredecessor == 0) return true;
        const int length = static_cast<int>(vector.size());
        int last = -1;
        if (!writePath(vector.data(), length, &last)) {
          explain(reason, reasonSize, "submatrix %d: an index vector of %d values could not be written", t, length);
          result = -6;
          return false;
        }
        addElementCounters(static_cast<ZetMatrixMediumElement*>(_matrixData[last]), e, length, own);
        return true;
      });
      if (!whole) {  // the range check walked this tree whole: only a block changed since could stop it
        explain(reason, reasonSize, "submatrix %d of the other matrix is damaged", static_cast<int>(s));
        result = -6;
      }
      if (result != 1) break;
      own->setHasBeenChanged(1);
    }
  } catch (const std::exception& e) {
    explain(reason, reasonSize, "%s", e.what());
    result = -6;
  }
  setCurrentMatrixID(remembered);
  return result == 1 ? 1 : result;
}
