// Deleting one phrase at the medium and full levels, with every counter of the information record
// kept consistent with the elements that remain.
#include "maintenance/block_walk.h"
#include "storage/internal/wide_index.h"
#include "zetmatrix/frame/debug.h"

namespace zet::maintenance {
namespace {

// A written phrase that has continuations keeps its element as a path; its write and start
// counts, value and (full level) symbol go. Its count of continuations stays: the continuations
// stay, and each must remain a rule of this context (its write count at most the context's count
// of continuations), or a phrase matrix would hold non-rules after the deletion.
void clearContinuedPhrase(ZetMatrixMedium& m, ZetMatrix* full, int position) {
  ZetMatrixMediumInfo* info = m.getMatrixMediumInfo();
  ZetMatrixMediumElement* e = m.getMediumElement(position);
  info->addToNumberOfWriteCounts(-e->_writeCount);
  e->_writeCount = 0;
  if (e->_writeCountWithoutPredecessor > 0) {
    e->_writeCountWithoutPredecessor = 0;
    info->decrementNumberOfStartElements();
  }
  if (full != nullptr) dropSymbol(*full, position);
  e->_value = 0;
  info->incrementNumberOfDeleteEvents();
  info->decrementNumberOfWriteElements();
}

}  // namespace

// Removes the childless element at position and then every ancestor that is left childless and
// unwritten, up to (not including) the root. The number of end elements drops for each removal
// that leaves a sibling behind, and for an only child of a root (a root never counts as an end
// element); an only child of another element makes its parent the end element instead.
void removeLeafChain(ZetMatrixMedium& m, ZetMatrix* full, int position, int maxSteps) {
  ZetMatrixBaseElement** data = m.getMatrixData();
  ZetMatrixBaseInfo* info = m.getMatrixInfo();
  const int roots = m.getMaxNumberOfMatrices();
  bool first = true;
  for (int steps = 0; position >= roots && steps <= maxSteps; ++steps) {
    const ZetMatrixBaseElement* e = data[position];
    if (e == nullptr || e->_offsetToElementInNextDimension != 0 || (!first && e->_writeCount > 0)) break;
    first = false;
    const int parent = parentSlot(data, position);
    const int stood = unlinkFromField(m, position, false);
    if (stood != 0 || parent < roots) info->decrementNumberOfEndElements();
    freeCounted(m, full, position);
    if (stood != 0 || parent < roots) break;
    position = parent;
  }
}

int deletePhrase(ZetMatrixMedium& m, ZetMatrix* full, int* indexVector, int length, int leavesOnly) {
  if (length <= 0 || indexVector == nullptr) return -2;
  ZetMatrixMediumInfo* info = m.getMatrixMediumInfo();
  if (info == nullptr || m.getMatrixData() == nullptr) return -2;
  if (info->getMemIsReadOnly()) return 0;
  const int code = m.existMatrixData(indexVector, length);
  if (code < 2) return code - 1;
  const int c = info->getCoordinateDimension();
  if (full == nullptr && c > 0 && length % c != 0)
    dbPrintf(0, "deleteMatrixElement: length of index vector not divisable by %d: %d\n", c, length);
  const int position = m.getMatrixHandleFromElementVector(indexVector, length);
  if (position < m.getMaxNumberOfMatrices()) return -2;
  if (code == 2) {
    if (leavesOnly != 0) return 1;
    clearContinuedPhrase(m, full, position);
    return 1;
  }
  const int leafWriteCount = m.getMatrixData()[position]->_writeCount;
  removeLeafChain(m, full, position, length);
  info->incrementNumberOfDeleteEvents();
  info->decrementNumberOfWriteElements();
  info->addToNumberOfWriteCounts(-leafWriteCount);
  return 1;
}

template <class T>
int deleteWide(ZetMatrixMedium& m, ZetMatrix* full, T* values, int count, int leavesOnly, const char* operation) {
  zet::WideIndexVector v;
  switch (zet::prepareWide(m.getMatrixInfo(), values, count, operation, &v)) {
    case zet::WideStatus::kReady: return deletePhrase(m, full, v.data(), v.length(), leavesOnly);
    case zet::WideStatus::kWrongDimension: return 0;
    default: return -2;
  }
}

}  // namespace zet::maintenance

using zet::maintenance::deletePhrase;
using zet::maintenance::deleteWide;

namespace {
// The public deletions place the kernel again when its element went.
int deletedWithKernel(ZetMatrixMedium& m, int result) {
  if (result == 1) zet::maintenance::refreshKernelHandle(m);
  return result;
}
}  // namespace

int ZetMatrixMedium::deleteMatrixElement(int* indexVector, int length, int leavesOnly) {
  return deletedWithKernel(*this, deletePhrase(*this, nullptr, indexVector, length, leavesOnly));
}
int ZetMatrixMedium::deleteMatrixElement32(int* values, int count, int leavesOnly) {
  return deletedWithKernel(*this, deleteWide(*this, nullptr, values, count, leavesOnly, "deleteMatrixElement32"));
}
int ZetMatrixMedium::deleteMatrixElement64(long long* values, int count, int leavesOnly) {
  return deletedWithKernel(*this, deleteWide(*this, nullptr, values, count, leavesOnly, "deleteMatrixElement64"));
}
int ZetMatrix::deleteMatrixElement(int* indexVector, int length, int leavesOnly) {
  return deletedWithKernel(*this, deletePhrase(*this, this, indexVector, length, leavesOnly));
}
int ZetMatrix::deleteMatrixElement32(int* values, int count, int leavesOnly) {
  return deletedWithKernel(*this, deleteWide(*this, this, values, count, leavesOnly, "deleteMatrixElement32"));
}
int ZetMatrix::deleteMatrixElement64(long long* values, int count, int leavesOnly) {
  return deletedWithKernel(*this, deleteWide(*this, this, values, count, leavesOnly, "deleteMatrixElement64"));
}
