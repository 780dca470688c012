// At the full level the profiles also set the keep-symbols flag of the current submatrix.
#include <gtest/gtest.h>

#include "zetmatrix/symbols/symbols.h"

TEST(FullLevelProfiles, ProfilesSetTheKeepSymbolsFlag) {
  ZetMatrix* m = createAndInitMatrix();
  ASSERT_NE(m, nullptr);
  char name[] = "profile";
  m->setDefaultMatrixPropertiesForSymbols(name);
  EXPECT_EQ(m->getKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
  m->setCurrentMatrixID(1);
  m->setDefaultMatrixPropertiesForANSIText(name);
  EXPECT_EQ(m->getKeepSymbolsWhenRemoveOverdeterminedElements(), 1);
  m->setCurrentMatrixID(2);
  m->setGlobalKeepSymbolsWhenRemoveOverdeterminedElements(0);
  m->setKeepSymbolsWhenRemoveOverdeterminedElements(1);
  m->applyGlobalMatrixProperties();
  EXPECT_EQ(m->getKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
  deleteMatrix(m);
}
