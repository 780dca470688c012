// Calling a model's operations at its own level.
//
// The full level (ZetMatrix) is a ZetMatrixMedium that hides some medium methods with its own:
// pruning and clearing (they also free symbols and clear the downlinks that name them), the
// self-tests (they also check symbols and downlinks), text learning (words get symbols, and the
// word level follows) and text output (a word-level submatrix writes its words). Those methods are
// not virtual, so a call through a ZetMatrixMedium* runs the medium version even on a full-level
// matrix. Every host call of such a method goes through atItsLevel, which calls it on the matrix's
// own class.
#pragma once

#include <utility>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

// The matrix as its full-level class; null for a medium-level matrix.
inline ZetMatrix* fullLevelOf(ZetMatrixMedium* matrix) { return dynamic_cast<ZetMatrix*>(matrix); }

// operation(ZetMatrix*) on a full-level matrix, operation(ZetMatrixMedium*) otherwise: a generic
// lambda's body is compiled for each class, so each call in it binds to that class's method.
template <class Operation>
decltype(auto) atItsLevel(ZetMatrixMedium* matrix, Operation&& operation) {
  if (ZetMatrix* full = fullLevelOf(matrix)) return std::forward<Operation>(operation)(full);
  return std::forward<Operation>(operation)(matrix);
}

}  // namespace zet_tool
