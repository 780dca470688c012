// What the tool says about submatrices: their kind, and the lookups by kind, meter and language.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

// "midi", "text", "integers", "symbols" or "unspecific" by matrix type.
std::string submatrixKind(const ZetMatrixMediumInfo* info);
bool isMidiSubmatrix(const ZetMatrixMediumInfo* info);
bool isTextSubmatrix(const ZetMatrixMediumInfo* info);
// The IDs of the submatrices that hold anything.
std::vector<int> occupiedSubmatrices(ZetMatrixMedium* matrix);
// The first non-empty text submatrix of a language; -1 when there is none.
int textSubmatrixForLanguage(ZetMatrixMedium* matrix, int language);

}  // namespace zet_tool
