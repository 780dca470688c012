// Downlinks follow the phrase ends of the lower-level submatrix when their fields move, and symbol
// entries keep their downlinks when the symbol submatrix's own fields move.
#include <map>
#include <random>

#include "symbols_test_util.h"

namespace {

constexpr int kLower = 0;
constexpr int kSymbols = 1;

struct Phrase {
  std::vector<int> items;
  int symbol;
};

// Writes short phrases with symbols into the lower submatrix and one symbol entry per symbol into
// the symbol submatrix, its downlink at the phrase end.
std::vector<Phrase> buildTwoLevels(ZetMatrix* m, std::mt19937& random, int count) {
  m->setCurrentMatrixID(kLower);
  m->setCurrentMatrixIDLevelUp(kSymbols);
  m->setCurrentMatrixID(kSymbols);
  m->setCurrentMatrixIDLevelDown(kLower);
  std::vector<Phrase> phrases;
  std::uniform_int_distribution<int> item(0, 40);
  for (int i = 0; i < count; ++i) {
    m->setCurrentMatrixID(kLower);
    std::vector<int> v = {item(random), item(random), item(random)};
    EXPECT_EQ(m->writeMatrixData(v.data(), 3, 0, 0, 0, 1), 1);
    const int symbol = m->getFullElement(handleOf(m, v))->getSymbolID();
    bool known = false;
    for (const Phrase& p : phrases) known = known || p.symbol == symbol;
    if (known) continue;
    phrases.push_back({v, symbol});
    m->setCurrentMatrixID(kSymbols);
    int entry[] = {symbol};
    EXPECT_EQ(m->writeMatrixData(entry, 1, 0, 0, 0, 0), 1);
    // The entry's write may have moved the phrase end (fields of all submatrices compete).
    m->setCurrentMatrixID(kLower);
    int end = handleOf(m, v);
    m->setCurrentMatrixID(kSymbols);
    EXPECT_EQ(m->updateSymbolDownLinkHandlesForSymbols(entry, &end, 1), 1);
  }
  return phrases;
}

// Every symbol entry's downlink is the current position of its phrase end.
void expectDownlinksValid(ZetMatrix* m, const std::vector<Phrase>& phrases) {
  for (const Phrase& p : phrases) {
    m->setCurrentMatrixID(kLower);
    const int end = handleOf(m, p.items);
    m->setCurrentMatrixID(kSymbols);
    ASSERT_EQ(m->getSymbolDownLinkHandleFromSymbol(p.symbol), end) << "symbol " << p.symbol;
    ASSERT_EQ(m->getFullElement(end)->getSymbolID(), p.symbol);
  }
}

TEST(Downlinks, FollowPhraseEndsWhenLowerFieldsMove) {
  FullPtr m = newFull();
  std::mt19937 random(7);
  const std::vector<Phrase> phrases = buildTwoLevels(m.get(), random, 40);
  ASSERT_GT(phrases.size(), 20u);
  expectDownlinksValid(m.get(), phrases);

  // Competing fields in the lower submatrix (and in the symbol submatrix, whose writes may move
  // lower-level fields too) until many phrase ends have moved.
  std::map<int, int> firstPosition;
  m->setCurrentMatrixID(kLower);
  for (const Phrase& p : phrases) firstPosition[p.symbol] = handleOf(m.get(), p.items);
  std::uniform_int_distribution<int> item(0, 3000);
  std::uniform_int_distribution<int> length(1, 4);
  for (int round = 0; round < 60; ++round) {
    for (int k = 0; k < 50; ++k) {
      m->setCurrentMatrixID(k % 3 == 0 ? kSymbols : kLower);
      std::vector<int> v(static_cast<size_t>(length(random)));
      for (int& x : v) x = item(random) % (k % 2 ? 41 : 3000);
      ASSERT_EQ(m->writeMatrixData(v.data(), static_cast<int>(v.size()), 0, 0, 0, 0), 1);
    }
    expectDownlinksValid(m.get(), phrases);
    if (HasFatalFailure()) return;
  }
  int moved = 0;
  m->setCurrentMatrixID(kLower);
  for (const Phrase& p : phrases) moved += handleOf(m.get(), p.items) != firstPosition[p.symbol];
  EXPECT_GT(moved, 5) << "the competing writes moved too few phrase ends to show anything";
}

TEST(Downlinks, SymbolEntriesKeepTheirDownlinksWhenTheirFieldMoves) {
  FullPtr m = newFull();
  std::mt19937 random(11);
  const std::vector<Phrase> phrases = buildTwoLevels(m.get(), random, 30);
  std::map<int, int> entryBefore, downlinkBefore, endBefore;
  for (const Phrase& p : phrases) {
    m->setCurrentMatrixID(kLower);
    endBefore[p.symbol] = handleOf(m.get(), p.items);
    m->setCurrentMatrixID(kSymbols);
    entryBefore[p.symbol] = m->getSymbolEntryPosition(kSymbols, p.symbol);
    downlinkBefore[p.symbol] = m->getSymbolDownLinkHandleFromSymbol(p.symbol);
  }
  // Only the symbol submatrix grows: a wide field, then a root member whose place it holds, so
  // the (smaller) root field with the symbol entries has to move.
  for (int x = 0; x < 600; ++x) {
    int v[] = {5000, x};
    ASSERT_EQ(m->writeMatrixData(v, 2, 0, 0, 0, 0), 1);
  }
  const int rootFieldBase = entryBefore[phrases[0].symbol] - phrases[0].symbol;
  int clash[] = {handleOf(m.get(), {5000, 300}) - rootFieldBase};
  ASSERT_GT(clash[0], 0);
  ASSERT_EQ(m->writeMatrixData(clash, 1, 0, 0, 0, 0), 1);
  // A downlink changes only when its phrase end moved (the symbol submatrix's writes may move
  // fields of the lower one); a moved symbol entry alone leaves it as it was.
  int entriesMoved = 0, checked = 0;
  for (const Phrase& p : phrases) {
    const bool entryMoved = m->getSymbolEntryPosition(kSymbols, p.symbol) != entryBefore[p.symbol];
    entriesMoved += entryMoved;
    m->setCurrentMatrixID(kLower);
    const bool endMoved = handleOf(m.get(), p.items) != endBefore[p.symbol];
    m->setCurrentMatrixID(kSymbols);
    if (entryMoved && !endMoved) {
      ++checked;
      EXPECT_EQ(m->getSymbolDownLinkHandleFromSymbol(p.symbol), downlinkBefore[p.symbol]);
    }
  }
  EXPECT_GT(entriesMoved, 0) << "the root field of the symbol submatrix never moved";
  EXPECT_GT(checked, 0) << "no symbol entry moved while its phrase end stayed";
  expectDownlinksValid(m.get(), phrases);
}

}  // namespace
