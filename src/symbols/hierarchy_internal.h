// Helpers shared by the hierarchy's source files: the matrix-ID guard, the separator rule of words,
// the one-step child lookup and phrase printing.
#pragma once

#include <string>

#include "storage/internal/tree_walk.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace zet {

// Makes the submatrix that was current at construction current again when it goes out of scope,
// so every return path of a hierarchy operation restores it.
class CurrentMatrixGuard {
 public:
  explicit CurrentMatrixGuard(ZetMatrix* matrix) : matrix_(matrix), id_(matrix->getCurrentMatrixID()) {}
  ~CurrentMatrixGuard() { matrix_->setCurrentMatrixID(id_); }
  CurrentMatrixGuard(const CurrentMatrixGuard&) = delete;
  CurrentMatrixGuard& operator=(const CurrentMatrixGuard&) = delete;
  int id() const { return id_; }

 private:
  ZetMatrix* matrix_;
  int id_;
};

inline constexpr int kLineFeedSymbol = 10;
inline constexpr int kTextMatrixType = 3;

// Separators end words: values up to 32 (blank, line feed, control characters) and 160 (the
// non-breaking space of the 8-bit code page).
inline bool isWordSeparator(int value) { return value <= 32 || value == 160; }

// The position of the child with index `index` of the element at `parent`, or -1 (a damaged block
// gives -1 rather than a wrong element).
inline int childPosition(const ZetMatrix* matrix, int parent, int index) {
  ZetMatrixBaseElement* const* data = matrix->getMatrixData();
  if (data == nullptr) return -1;
  return static_cast<int>(zet::tree::childAt(data, matrix->getMatrixBlockSize(), parent, index));
}

// The element of `count` values below the element at `start` (-1 when a step is missing).
inline int descend(const ZetMatrix* matrix, int start, const int* values, int count) {
  int position = start;
  for (int i = 0; i < count && position >= 0; ++i) position = childPosition(matrix, position, values[i]);
  return position;
}

// The values as text for a message: characters for text submatrices, "v," otherwise.
std::string phraseText(const int* values, int count, bool asCharacters);

// True when a message at `level` would reach any output (saves building texts nobody sees).
bool wouldPrint(int level);

}  // namespace zet
