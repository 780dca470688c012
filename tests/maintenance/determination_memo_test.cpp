// The memoised determination degree answers for every written element exactly what
// isDeterminedMatrixData answers, with the same messages: on learned, pruned and damaged
// matrices of one and of three coordinates, each element asked in block order of one memo.
#include "maintenance/determination_memo.h"

#include <cctype>
#include <functional>

#include "maintenance/block_walk.h"
#include "maintenance/maintenance_test_util.h"
#include "zetmatrix/frame/debug.h"

namespace {

using zet::maintenance::DeterminationMemo;

// Debug message sink: appends each message to the std::string passed as context and ignores the
// leading int, so one string gathers a whole run of lookups.
void collect(int, const char* text, void* context) { *static_cast<std::string*>(context) += text; }

// Items of three coordinates drawn from a few values.
std::vector<int> triples(int n) {
  // Pseudo-random but fixed triples: a linear congruential step seeded with 11, so every run
  // learns the same sequence.
  std::vector<int> v;
  for (unsigned x = 11; static_cast<int>(v.size()) < 3 * n;) {
    x = x * 1103515245u + 12345u;
    // From r come three coordinates in 0..4, 0..1 and 0..2, so few distinct values recur and
    // phrases repeat often enough to be determined.
    const unsigned r = x >> 16;
    v.insert(v.end(), {static_cast<int>(r % 5), static_cast<int>(r / 5 % 2), static_cast<int>(r / 10 % 3)});
  }
  return v;
}

// The first written element of submatrix 0 at least minDepth deep for which the condition holds.
ZetMatrixMediumElement* firstWritten(ZetMatrixMedium* m, int minDepth,
                                     const std::function<bool(ZetMatrixMediumElement*)>& condition) {
  // Phrase buffer for the walk: 63 items plus room, matching the depth limit passed to walkToRoot.
  std::vector<int> phrase(64);
  // Slots below getMaxNumberOfMatrices are the submatrix roots, so the scan starts after them.
  for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); ++p) {
    ZetMatrixMediumElement* e = m->getMediumElement(p);
    if (e == nullptr || e->_writeCount <= 0) continue;
    const zet::maintenance::Walk w = zet::maintenance::walkToRoot(*m, p, 63, phrase.data());
    // Only elements whose parent links end at root 0 and that are at least minDepth deep qualify.
    if (w.end == zet::maintenance::WalkEnd::kRoot && w.root == 0 && w.depth >= minDepth && condition(e)) return e;
  }
  ADD_FAILURE() << "no element to change";
  static ZetMatrixMediumElement standIn;
  return &standIn;
}

struct Case {
  const char* name;
  bool threeCoordinates;
  bool prints;  // the library's lookups print for some element
  // Damage or pruning applied to the learned matrix before any element is asked.
  std::function<void(ZetMatrixMedium*)> change;
};

const Case kCases[] = {
    {"learned", false, false, [](ZetMatrixMedium*) {}},
    {"pruned of overdetermined ends", false, false, [](ZetMatrixMedium* m) { m->removeOverDeterminedElements(); }},
    {"stop fractions within 1e-9 of the phrase's", false, false,
     [](ZetMatrixMedium* m) {
       // Phrases that always go on (stop fraction 0) whose first two suffixes stop with 1e-9 and
       // 2e-9: the first is within 1e-9 of the phrase's, the second only of the first's.
       std::vector<int> phrase(64);
       // An element that is written, whose every occurrence has a successor (stop fraction 0), and
       // that has no sibling links.
       auto goesOn = [](ZetMatrixMediumElement* e) {
         return e && e->_writeCount > 0 && e->_writeCount == e->_writeCountWithSuccessor &&
                e->_offsetToNextElementInDimension == 0 && e->_offsetToPreviousElementInDimension == 0;
       };
       int changed = 0;
       for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer() && changed < 5; ++p) {
         if (!goesOn(m->getMediumElement(p))) continue;
         const zet::maintenance::Walk w = zet::maintenance::walkToRoot(*m, p, 63, phrase.data());
         // Depth 8 or more keeps both suffixes, which drop one and two leading items, at least 6
         // long.
         if (w.end != zet::maintenance::WalkEnd::kRoot || w.root != 0 || w.depth < 8) continue;
         ZetMatrixMediumElement* first =
             m->getMediumElement(m->getMatrixHandleFromElementVector(phrase.data() + 1, w.depth - 1));
         ZetMatrixMediumElement* second =
             m->getMediumElement(m->getMatrixHandleFromElementVector(phrase.data() + 2, w.depth - 2));
         // Suffixes with write counts above 1000 are skipped.
         if (!goesOn(first) || !goesOn(second) || first->_writeCount > 1000 || second->_writeCount > 1000) continue;
         // The first suffix stops with (1000000000 - 999999999) / 1000000000 = 1e-9. The second
         // stops with 2e-9, which is 2e-9 from the phrase's 0 but only 1e-9 from the first's.
         first->_writeCount = 1000000000;
         first->_writeCountWithSuccessor = 999999999;
         second->_writeCount = 1000000000;
         second->_writeCountWithSuccessor = 999999998;
         ++changed;
       }
       EXPECT_GT(changed, 0);
     }},
    {"sibling link out of the block", false, true,
     [](ZetMatrixMedium* m) {
       // A sibling offset of 1 << 30 points far past the end of the block.
       firstWritten(m, 3, [](ZetMatrixMediumElement* e) {
         return e->_offsetToNextElementInDimension != 0;
       })->_offsetToNextElementInDimension = 1 << 30;
     }},
    {"child link to an empty slot", false, true,
     [](ZetMatrixMedium* m) {
       // A child offset of 1 << 20 from an element at least 2 deep.
       firstWritten(m, 2, [](ZetMatrixMediumElement* e) {
         return e->_offsetToElementInNextDimension != 0;
       })->_offsetToElementInNextDimension = 1 << 20;
     }},
    {"negative write counts", false, true,
     [](ZetMatrixMedium* m) {
       // Every 97th slot is visited. Only those with a child get their write count negated.
       for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); p += 97)
         if (ZetMatrixMediumElement* e = m->getMediumElement(p); e && e->_offsetToElementInNextDimension != 0)
           e->_writeCount = -e->_writeCount;
     }},
    {"index of an element changed", false, false,
     [](ZetMatrixMedium* m) {
       firstWritten(m, 2, [](ZetMatrixMediumElement* e) {
         return e->_offsetToElementInNextDimension != 0;
       })->_indexInDimension += 1;
     }},
    {"internal dimension below the deepest phrase", false, false,
     [](ZetMatrixMedium* m) { m->getMatrixInfo()->_setInternalCurrentDimension(m->getCurrentDimension() - 1); }},
    {"three coordinates", true, false, [](ZetMatrixMedium*) {}},
    {"three coordinates pruned", true, false, [](ZetMatrixMedium* m) { m->removeOverDeterminedElements(); }},
    {"three coordinates with a sibling link cut", true, true,
     [](ZetMatrixMedium* m) {
       firstWritten(m, 4, [](ZetMatrixMediumElement* e) {
         return e->_offsetToPreviousElementInDimension != 0;
       })->_offsetToPreviousElementInDimension = 7;
     }},
};

class DeterminationMemoCase : public testing::TestWithParam<Case> {};

TEST_P(DeterminationMemoCase, AnswersAsTheLibraryForEveryWrittenElement) {
  const Case& c = GetParam();
  MediumMatrix m(createAndInitMatrixMedium());
  // Learning runs at debug level -1 so it prints nothing. Level 5 is set only for the comparison,
  // so that both the library's lookups and the memo's lookups print.
  zetSetGlobalDebugLevel(-1);
  if (c.threeCoordinates) {
    ASSERT_EQ(1, m->setDefaultMatrixPropertiesForANSIText(nullptr));
    ASSERT_EQ(1, m->setMaxPhraseLengthForUpdateWithSequence(6));
    std::vector<int> v = triples(1500);
    ASSERT_EQ(1, m->updateMatrixWithLongINTSequenceExt(v.data(), static_cast<int>(v.size() / 3), 3, 3, 0, 0));
  } else {
    learnText(m.get(), readFixture("en-tom-sawyer-4k.txt"), 12);
  }
  c.change(m.get());

  const int previousLevel = zetGetGlobalDebugLevel();
  zetSetGlobalDebugLevel(5);
  std::string expectedMessages, messages;
  DeterminationMemo memo(*m);
  // One slot more than the deepest phrase; the walk limit is the size minus one.
  std::vector<int> phrase(m->getCurrentDimension() + 1);
  int asked = 0, determined = 0;
  // Every element is asked once in block order, all against the same memo, so answers the memo
  // keeps from earlier elements are reused.
  for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer(); ++p) {
    const ZetMatrixMediumElement* e = m->getMediumElement(p);
    if (e == nullptr || e->_writeCount <= 0) continue;
    const zet::maintenance::Walk w =
        zet::maintenance::walkToRoot(*m, p, static_cast<int>(phrase.size()) - 1, phrase.data());
    if (w.end != zet::maintenance::WalkEnd::kRoot || w.root != 0) continue;
    // The sink is switched between the two calls so that the library's messages and the memo's
    // messages are gathered apart and can be compared text for text.
    zetSetDebugMessageSink(collect, &expectedMessages);
    const int expected = m->isDeterminedMatrixData(phrase.data(), w.depth);
    zetSetDebugMessageSink(collect, &messages);
    // The last argument comes from the memo's own lookupReaches for this slot and depth.
    const int degree = memo.degree(p, phrase.data(), w.depth, DeterminationMemo::lookupReaches(*m, p, w.depth));
    zetSetDebugMessageSink(nullptr, nullptr);
    ASSERT_EQ(expected, degree) << c.name << ": element " << p << " at depth " << w.depth;
    ASSERT_EQ(expectedMessages, messages) << c.name << ": element " << p;
    ++asked;
    determined += expected > 0;
  }
  zetSetGlobalDebugLevel(previousLevel);
  // The library printed something exactly in the cases marked prints.
  EXPECT_EQ(c.prints, !expectedMessages.empty()) << expectedMessages.substr(0, 200);
  EXPECT_GT(asked, 1000);
  EXPECT_GT(determined, 100);
}

// Test names are built from the alphanumeric characters only, e.g. "stop fractions within 1e-9 of
// the phrase's" becomes stopfractionswithin1e9ofthephrases.
INSTANTIATE_TEST_SUITE_P(Matrices, DeterminationMemoCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* ch = info.param.name; *ch; ++ch)
                             if (std::isalnum(static_cast<unsigned char>(*ch))) name += *ch;
                           return name;
                         });

}  // namespace
