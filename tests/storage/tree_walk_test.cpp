// The reading walks every room shares: children in index order at any depth, the child lookup,
// the silent existence walk answering as existMatrixData does, and a damaged sibling link that
// ends a field instead of turning the walk back.
#include <vector>

#include "matrix_test_support.h"
#include "storage/internal/tree_walk.h"

namespace {

using zet_test::BaseMatrix;

struct Tree {
  BaseMatrix m;
  Tree() {
    CapturedOutput quiet(0);
    for (const std::vector<int>& v : std::vector<std::vector<int>>{{5}, {2, 9}, {1}, {2, 7}, {2}})
      EXPECT_EQ(zet_test::write(m.get(), v), 1);
  }
  int handle(std::vector<int> v) { return m->getMatrixHandleFromElementVector(v.data(), static_cast<int>(v.size())); }
  ZetMatrixBaseElement** data() { return m->getMatrixData(); }
  long long size() { return m->getMatrixBlockSize(); }
  int root() { return m->getCurrentMatrixID(); }
};

std::vector<long long> childrenOf(Tree& t, long long p, int depth) {
  std::vector<long long> seen;
  zet::tree::forEachAtDepth(t.data(), t.size(), p, depth, [&](long long s) {
    seen.push_back(s);
    return seen.size() < 100;  // a walk that turned back would not end
  });
  return seen;
}

TEST(TreeWalk, ChildrenComeInIndexOrderAtEveryDepthAndTheLookupFindsThem) {
  Tree t;
  const std::vector<long long> first = {t.handle({1}), t.handle({2}), t.handle({5})};
  EXPECT_EQ(childrenOf(t, t.root(), 1), first);
  EXPECT_EQ(childrenOf(t, t.root(), 2), (std::vector<long long>{t.handle({2, 7}), t.handle({2, 9})}));
  EXPECT_EQ(childrenOf(t, t.handle({2}), 1), (std::vector<long long>{t.handle({2, 7}), t.handle({2, 9})}));
  EXPECT_TRUE(childrenOf(t, t.handle({1}), 1).empty());
  // Stopping early: the visitor's false ends the walk and is passed on.
  int visits = 0;
  EXPECT_FALSE(zet::tree::forEachChild(t.data(), t.size(), t.root(), [&](long long) { return ++visits < 2; }));
  EXPECT_EQ(visits, 2);

  EXPECT_EQ(zet::tree::childAt(t.data(), t.size(), t.root(), 2), t.handle({2}));
  EXPECT_EQ(zet::tree::childAt(t.data(), t.size(), t.handle({2}), 9), t.handle({2, 9}));
  for (long long absent : {0LL, 3LL, 6LL, 1LL << 40})
    EXPECT_EQ(zet::tree::childAt(t.data(), t.size(), t.root(), absent), -1) << absent;
  EXPECT_EQ(zet::tree::childAt(t.data(), t.size(), t.handle({1}), 0), -1);  // no children
  EXPECT_EQ(zet::tree::childAt(t.data(), t.size(), -1, 0), -1);
}

TEST(TreeWalk, TheSilentExistenceWalkAnswersAsExistMatrixData) {
  Tree t;
  const std::vector<std::vector<int>> cases = {{2}, {2, 7}, {1}, {3}, {2, 8}, {1, 1}, {5, 0}, {4000000}};
  for (const std::vector<int>& v : cases) {
    const int expected = zet_test::exist(t.m.get(), v);
    int reached = -1;
    const int state =
        zet::tree::existWalk<false>(t.data(), t.size(), t.root(), v.data(), static_cast<int>(v.size()), nullptr, &reached);
    EXPECT_EQ(state, expected) << v[0] << " (" << v.size() << " values)";
    if (state >= 2) {
      EXPECT_EQ(reached, t.handle(v));
    }
  }
}

TEST(TreeWalk, ASiblingLinkThatTurnsBackEndsTheField) {
  Tree t;
  const int last = t.handle({5});
  ZetMatrixBaseElement* e = t.data()[last];
  ASSERT_EQ(e->_offsetToNextElementInDimension, 0);
  e->_offsetToNextElementInDimension = t.handle({1}) - last;  // back to the first member
  EXPECT_EQ(childrenOf(t, t.root(), 1), (std::vector<long long>{t.handle({1}), t.handle({2}), last}));
  EXPECT_EQ(childrenOf(t, t.root(), 2).size(), 2u);
  e->_offsetToNextElementInDimension = 0;
}

}  // namespace
