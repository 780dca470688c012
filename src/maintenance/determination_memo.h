// The determination degree of every written element of a submatrix in time linear in the block.
//
// ZetMatrixMedium::isDeterminedMatrixData looks up every suffix of a phrase from the root and
// counts how many in a row are only children (with one item: of the same stop fraction as the
// phrase; with C coordinates: C levels each); each lookup costs the phrase's length, so a test
// that asks for every element pays O(L²) per element. The degree of a phrase follows from the
// degree of its first suffix that exists, so this memo keeps, per slot, the element its phrase
// reaches after the first item (C items) is dropped, the slot's degree, and whether the sibling
// lists around it are sound; every slot is worked out once.
//
// The memo answers only where it can prove the answer is the library's, every lookup it stands in
// for being silent: a walk that would print (a broken child or sibling link, a negative write
// count), a lookup that reaches an element whose own links disagree with the walk (so the element
// is not the phrase's), a stop fraction within 1e-9 but not equal, or a length the lookups refuse.
// There it calls isDeterminedMatrixData itself, which prints what it always printed.
//
// Valid while the block does not change; not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet::maintenance {

class DeterminationMemo {
 public:
  // For the current submatrix of m. The memo arrays are sized to the block on first use.
  explicit DeterminationMemo(ZetMatrixMedium& m);

  // What m.isDeterminedMatrixData(phrase, length) returns for the written element at position
  // (the same messages included). reached: the caller knows that looking the phrase up from the
  // root reaches position, every step through the first child of its parent's field (see
  // lookupReaches); without it the library is asked.
  int degree(int position, int* phrase, int length, bool reached);
  // The same without asking the library: -1 where degree would ask it (and it might print).
  int answer(int position, int length, bool reached);

  // True when the lookup of the phrase of position (depth items below the current root, read by
  // the parent links) reaches position: every element on the way is the first child's field base
  // plus its own index, and every first child names its parent. O(depth).
  static bool lookupReaches(const ZetMatrixBase& m, int position, int depth);

 private:
  // A slot's entry in the suffix memo: the slot the walk of its phrase without the first item
  // (C items) reaches, or one of these.
  static constexpr int32_t kUnknown = -1;
  static constexpr int32_t kAbsent = -2;  // the walk fails silently: no such phrase
  static constexpr int32_t kUnsure = -3;  // the walk prints, or reaches an element not its own
  // A slot's entry in the degree memo: 0 unknown, 1 unsure, else 2 + (count << 1 | failed), where
  // count is what the library's loop counted and failed tells that with C coordinates it stopped
  // at a level that is not an only child (the degree is then count / C).
  static constexpr int32_t kDegreeUnknown = 0;
  static constexpr int32_t kDegreeUnsure = 1;

  struct Suffix {
    int32_t slot;  // as in the suffix memo
    int length;    // its phrase length
  };

  bool prepared() const { return !suffix_.empty(); }
  void prepare();
  // One step of the library's existence walk from cur with index x: the slot reached, kAbsent or
  // kUnsure (a message, or an element that is not cur's child with index x).
  int32_t step(int32_t cur, int x) const;
  // The suffix memo of slot (depth items deep), worked out up its parent chain when unknown.
  int32_t suffixOf(int slot, int depth);
  // The first suffix of the phrase of slot (length items) that the library's loop would find, C
  // items dropped at a time; slot kAbsent when there is none, kUnsure when unsure.
  Suffix nextExisting(int slot, int length);
  // The phrase of slot (length items, read up its parent chain) in phrase_.
  void readPhrase(int slot, int length);
  // getNumberOfItemsAndFirstLastElementsInSameDimension(p) == 1: 1 yes, 0 no, -1 it would print.
  int onlyChild(int p);
  bool siblingChainSound(int p, int direction);
  // The degree memo of slot (phrase of length items), worked out along its chain of suffixes.
  int32_t degreeOf(int slot, int length);

  ZetMatrixMedium& m_;
  ZetMatrixBaseElement** data_;
  long long blockSize_;
  int root_;
  int c_;
  int step_;  // items dropped per suffix: C, or 1 with one coordinate
  std::vector<int32_t> suffix_;
  std::vector<int32_t> degree_;
  // Per slot: bits 0-1 the previous-sibling chain, bits 2-3 the next-sibling chain (0 unknown,
  // 1 sound, 2 broken).
  std::vector<uint8_t> siblings_;
  std::vector<int> pending_;  // slots waiting for their memo while a chain is worked out
  std::vector<int> phrase_;
  struct Link {
    int slot;
    int32_t added;  // the count this slot adds to its suffix's
  };
  std::vector<Link> chain_;
};

}  // namespace zet::maintenance
