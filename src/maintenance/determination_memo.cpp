// The memoised determination degree (see determination_memo.h). Every function here mirrors one
// step of ZetMatrixMedium::isDeterminedMatrixData and the lookups it makes
// (existMatrixData, getNumberOfItemsAndFirstLastElementsInSameDimension) and gives up (unsure)
// wherever those would print or the memo could not prove it reads the same elements.
#include "maintenance/determination_memo.h"

#include <cmath>

#include "storage/internal/tree_walk.h"

namespace zet::maintenance {
namespace {

constexpr int32_t encode(int32_t count, bool failed) { return 2 + (count << 1 | (failed ? 1 : 0)); }

// The chance that the element stops its phrase, as the library computes it.
double stopFraction(const ZetMatrixBaseElement* base) {
  const auto* e = static_cast<const ZetMatrixMediumElement*>(base);
  return e->_writeCount > 0
             ? static_cast<double>(e->_writeCount - e->_writeCountWithSuccessor) / static_cast<double>(e->_writeCount)
             : 0.0;
}

}  // namespace

DeterminationMemo::DeterminationMemo(ZetMatrixMedium& m)
    : m_(m), data_(m.getMatrixData()), blockSize_(m.getMatrixBlockSize()), root_(m.getCurrentMatrixID()) {
  const ZetMatrixMediumInfo* info = m.getMatrixMediumInfo();
  c_ = info != nullptr ? info->getCoordinateDimension() : 0;
  step_ = c_ > 1 ? c_ : 1;
}

void DeterminationMemo::prepare() {
  suffix_.assign(static_cast<size_t>(blockSize_), kUnknown);
  degree_.assign(static_cast<size_t>(blockSize_), kDegreeUnknown);
  siblings_.assign(static_cast<size_t>(blockSize_), 0);
}

bool DeterminationMemo::lookupReaches(const ZetMatrixBase& m, int position, int depth) {
  ZetMatrixBaseElement* const* data = m.getMatrixData();
  const long long blockSize = m.getMatrixBlockSize();
  long long x = position;
  for (int d = depth; d > 0; --d) {
    if (x < 0 || x >= blockSize || data[x] == nullptr || data[x]->_offsetToElementInPrevDimension == 0) return false;
    const long long parent = x + data[x]->_offsetToElementInPrevDimension;
    if (parent < 0 || parent >= blockSize || data[parent] == nullptr) return false;
    const long long first = parent + data[parent]->_offsetToElementInNextDimension;
    if (first == parent || first < 0 || first >= blockSize || data[first] == nullptr) return false;
    const ZetMatrixBaseElement* f = data[first];
    if (f->_offsetToElementInPrevDimension == 0 || first + f->_offsetToElementInPrevDimension != parent) return false;
    if (first - f->_indexInDimension + data[x]->_indexInDimension != x) return false;
    x = parent;
  }
  return x == m.getCurrentMatrixID();
}

int DeterminationMemo::degree(int position, int* phrase, int length, bool reached) {
  const int answered = phrase != nullptr ? answer(position, length, reached) : -1;
  return answered >= 0 ? answered : m_.isDeterminedMatrixData(phrase, length);
}

int DeterminationMemo::answer(int position, int length, bool reached) {
  const ZetMatrixMediumInfo* info = m_.getMatrixMediumInfo();
  // Whatever the memo cannot stand for goes to the library: no record, a length the lookups refuse
  // or the library reports, an element the lookup of its phrase may not reach.
  const bool usable = reached && info != nullptr && length > 0 && c_ >= 1 && length % c_ == 0 &&
                      length < info->getMaxDimOfMatrix() && length <= info->getInternalCurrentDimension() &&
                      data_ != nullptr && data_[root_] != nullptr && position >= 0 && position < blockSize_ &&
                      data_[position] != nullptr &&
                      (data_[position]->_writeCount > 0 || data_[position]->_offsetToElementInNextDimension == 0);
  if (!usable) return -1;
  if (c_ == 1 && length < 2) return 0;  // the library's loop looks nothing up
  if (!prepared()) prepare();
  const int32_t d = degreeOf(position, length);
  if (d == kDegreeUnsure) return -1;
  const int32_t count = (d - 2) >> 1;
  const bool failed = ((d - 2) & 1) != 0;
  return failed ? count / c_ : count;
}

int32_t DeterminationMemo::step(int32_t cur, int x) const {
  using zet::tree::Step;
  const zet::tree::ChildStep s = zet::tree::childStep(data_, blockSize_, cur, x);
  switch (s.kind) {
    case Step::kFound: break;
    case Step::kFirstBelow:
    case Step::kFirstAbove:
    case Step::kFirstMissing: return kUnsure;  // the walk prints
    default: return kAbsent;
  }
  // The walk goes on at the child; the memo follows it only where it is cur's child with index x,
  // so that its own parent chain spells the phrase walked.
  if (zet::tree::parentOf(data_[s.first], s.first) != cur || data_[s.position]->_indexInDimension != x) return kUnsure;
  return static_cast<int32_t>(s.position);
}

int32_t DeterminationMemo::suffixOf(int slot, int depth) {
  if (depth < step_) return kAbsent;
  // Up the parent chain to a slot whose suffix is known or that is step_ deep (its suffix is the
  // empty phrase: the root), then down again, one walk step per slot.
  pending_.clear();
  long long s = slot;
  int d = depth;
  int32_t cur;
  for (;;) {
    if (d == step_) {
      cur = root_;
      suffix_[s] = root_;
      break;
    }
    if (suffix_[s] != kUnknown) {
      cur = suffix_[s];
      break;
    }
    pending_.push_back(static_cast<int>(s));
    s += data_[s]->_offsetToElementInPrevDimension;
    --d;
  }
  for (size_t i = pending_.size(); i-- > 0;) {
    const int p = pending_[i];
    if (cur >= 0) cur = step(cur, data_[p]->_indexInDimension);
    suffix_[p] = cur;
  }
  return cur;
}

void DeterminationMemo::readPhrase(int slot, int length) {
  phrase_.resize(static_cast<size_t>(length));
  long long s = slot;
  for (int i = length; i-- > 0; s += data_[s]->_offsetToElementInPrevDimension)
    phrase_[i] = data_[s]->_indexInDimension;
}

DeterminationMemo::Suffix DeterminationMemo::nextExisting(int slot, int length) {
  // The library looks up the suffixes of at least two items, dropping step_ items at a time.
  int dropped = step_;
  if (length - dropped < 2) return {kAbsent, 0};
  int32_t t = suffixOf(slot, length);
  bool phraseRead = false;
  for (;;) {
    if (t == kUnsure) return {kUnsure, 0};
    if (t != kAbsent) {
      const ZetMatrixBaseElement* e = data_[t];
      if (e->_offsetToElementInNextDimension == 0 || e->_writeCount > 0) return {t, length - dropped};
      if (e->_writeCount < 0) return {kUnsure, 0};  // the lookup prints
    }
    // Not found there: the next suffix is one walk step below t, or, when the walk failed, a walk
    // of its own from the root.
    const int depthOfT = length - dropped;
    dropped += step_;
    if (length - dropped < 2) return {kAbsent, 0};
    if (t != kAbsent) {
      t = suffixOf(t, depthOfT);
      continue;
    }
    if (!phraseRead) readPhrase(slot, length);
    phraseRead = true;
    t = root_;
    for (int i = dropped; i < length && t >= 0; ++i) t = step(t, phrase_[i]);
  }
}

bool DeterminationMemo::siblingChainSound(int p, int direction) {
  const int shift = direction < 0 ? 0 : 2;
  auto known = [&](long long q) { return (siblings_[q] >> shift) & 3; };
  auto offset = [&](long long q) {
    return direction < 0 ? data_[q]->_offsetToPreviousElementInDimension : data_[q]->_offsetToNextElementInDimension;
  };
  // Along the chain to its end, a broken link, or a slot already known; the links go one way
  // only, so the chain ends.
  long long q = p;
  int result;
  for (;;) {
    if ((result = known(q)) != 0) break;
    const int o = offset(q);
    if (o == 0) {
      result = 1;
      break;
    }
    const long long r = q + o;
    if ((o < 0) != (direction < 0) || r < 0 || r >= blockSize_ || data_[r] == nullptr) {
      result = 2;
      break;
    }
    q = r;
  }
  for (long long u = p; known(u) == 0; u += offset(u)) {
    siblings_[u] = static_cast<uint8_t>(siblings_[u] | result << shift);
    if (u == q) break;
  }
  return result == 1;
}

int DeterminationMemo::onlyChild(int p) {
  const ZetMatrixBaseElement* e = data_[p];
  if (e->_offsetToPreviousElementInDimension == 0 && e->_offsetToNextElementInDimension == 0) return 1;
  // Several members (or a broken list, which the count reports): not an only child.
  return siblingChainSound(p, -1) && siblingChainSound(p, +1) ? 0 : -1;
}

int32_t DeterminationMemo::degreeOf(int slot, int length) {
  // Follows the chain slot -> first existing suffix -> ... while each link adds a fixed count to
  // the degree of the next, to a slot whose degree is known or that ends the count; then stores
  // the degrees back along the chain.
  chain_.clear();
  int s = slot;
  int n = length;
  int32_t base;
  for (;;) {
    if (degree_[s] != kDegreeUnknown) {
      base = degree_[s];
      break;
    }
    int32_t count = 0;
    if (c_ == 1) {
      const int only = onlyChild(s);
      if (only <= 0) {
        base = only < 0 ? kDegreeUnsure : encode(0, false);
        chain_.push_back({s, 0});
        break;
      }
      count = 1;
    } else {
      // The element and its ancestors up to one item: each must be an only child.
      long long p = s;
      bool failed = false, unsure = false;
      for (int level = 0; level < c_; ++level) {
        const ZetMatrixBaseElement* e = p >= 0 && p < blockSize_ ? data_[p] : nullptr;
        if (e == nullptr) {
          unsure = p < 0 || p >= blockSize_;
          failed = true;
          break;
        }
        const int only = onlyChild(static_cast<int>(p));
        if (only <= 0) {
          unsure = only < 0;
          failed = true;
          break;
        }
        ++count;
        if (e->_offsetToElementInPrevDimension == 0) break;
        p += e->_offsetToElementInPrevDimension;
      }
      if (failed) {
        base = unsure ? kDegreeUnsure : encode(count, true);
        chain_.push_back({s, 0});
        break;
      }
    }
    const Suffix next = nextExisting(s, n);
    if (next.slot < 0) {
      base = next.slot == kUnsure ? kDegreeUnsure : encode(count, false);
      chain_.push_back({s, 0});
      break;
    }
    if (c_ == 1) {
      // The suffix continues the count when it is an only child of the same stop fraction; the
      // library compares within 1e-9, the memo continues only with the very same value.
      const int only = onlyChild(next.slot);
      const double q0 = stopFraction(data_[s]);
      const double q = stopFraction(data_[next.slot]);
      if (only < 0 || (only == 1 && std::fabs(q - q0) <= 1e-9 && q != q0)) {
        base = kDegreeUnsure;
        chain_.push_back({s, 0});
        break;
      }
      if (only == 0 || std::fabs(q - q0) > 1e-9) {
        base = encode(1, false);
        chain_.push_back({s, 0});
        break;
      }
    }
    chain_.push_back({s, count});
    n = next.length;
    s = next.slot;
  }
  int32_t value = base;
  for (size_t i = chain_.size(); i-- > 0;) {
    if (value != kDegreeUnsure) value = encode(((value - 2) >> 1) + chain_[i].added, ((value - 2) & 1) != 0);
    degree_[chain_[i].slot] = value;
  }
  return value;
}

}  // namespace zet::maintenance
