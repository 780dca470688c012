// Expansion of a symbol into the items of the level below, and the printout of generated items.
#include <cstdlib>
#include <cstring>

#include "symbols/hierarchy_internal.h"
#include "zetmatrix/frame/debug.h"
#include "model/internal/item_printing.h"

namespace {

// The downlink of symbolID in the current submatrix when it is valid (above 0, not above the
// maximal stack), else -1 after the message. *levelDown receives the level-down submatrix.
int validDownLink(ZetMatrix* m, int symbolID, int* levelDown) {
  // The level-down ID must index an existing submatrix slot.
  const int down = m->getCurrentMatrixIDLevelDown();
  if (down < 0 || down >= m->getMaxNumberOfMatrices()) {
    dbPrintf(0, "getPreviousLevelObjectsFromOriginalSymbol: illegal levelDownID: %d\n", down);
    return -1;
  }
  const int handle = m->getSymbolDownLinkHandleFromSymbol(symbolID);
  // The handle must lie in (0, stack pointer]; a valid handle is therefore positive, which is why
  // callers treat any negative result as failure.
  if (handle <= 0 || handle > m->getMatrixStackPointer()) {
    dbPrintf(0, "getPreviousLevelObjectsFromOriginalSymbol: illegal handle: %d\n", handle);
    return -1;
  }
  *levelDown = down;
  return handle;
}

}  // namespace

// A null length is redirected to a local so *length can always be written and is 0 on every
// failure. The returned vector is released by callers in this file with std::free.
int* ZetMatrix::createPreviousLevelElementsFromOriginalSymbol(int symbolID, int* length) {
  int ignored = 0;
  if (length == nullptr) length = &ignored;
  *length = 0;
  zet::CurrentMatrixGuard guard(this);
  int down = -1;
  const int handle = validDownLink(this, symbolID, &down);
  if (handle < 0) return nullptr;
  setCurrentMatrixID(down);
  // The walk up from the handle must end at the level-down root; a downlink into another
  // submatrix yields nothing.
  return getIndexVectorFromMatrixHandle(handle, length);
}

// The result is a single malloc block that the caller releases with one std::free. Example: c = 2
// and length 6 give n = 3, so three pointers are followed by six ints, and objex[1] points at
// items + 2.
int** ZetMatrix::createPreviousLevelObjexsFromOriginalSymbol(int symbolID, int* numberOfObjexs) {
  int ignored = 0;
  if (numberOfObjexs == nullptr) numberOfObjexs = &ignored;
  *numberOfObjexs = 0;
  zet::CurrentMatrixGuard guard(this);
  int down = -1;
  const int handle = validDownLink(this, symbolID, &down);
  if (handle < 0) return nullptr;
  setCurrentMatrixID(down);
  int length = 0;
  int* values = getIndexVectorFromMatrixHandle(handle, &length);
  if (values == nullptr) return nullptr;
  const int c = getCoordinateDimension();
  // Checking c < 1 first prevents a modulo or division by zero.
  if (c < 1 || length % c != 0) {
    dbPrintf(0, "createPreviousLevelObjexsFromOriginalSymbol: numberOfElements(%d) is not a multiple of coordDimension (%d)\n",
             length, c);
    std::free(values);
    return nullptr;
  }
  // One block: the item pointers, then the values they point at.
  const int n = length / c;
  const size_t bytes = sizeof(int*) * static_cast<size_t>(n) + sizeof(int) * static_cast<size_t>(length);
  auto** objex = static_cast<int**>(std::malloc(bytes));
  if (objex == nullptr) {
    dbPrintf(0, "createPreviousLevelObjexsFromOriginalSymbol: out of memory\n");
    std::free(values);
    return nullptr;
  }
  // The values start right after the n pointers in the same block.
  int* items = reinterpret_cast<int*>(objex + n);
  std::memcpy(items, values, sizeof(int) * static_cast<size_t>(length));
  for (int i = 0; i < n; ++i) objex[i] = items + static_cast<size_t>(i) * c;
  std::free(values);
  *numberOfObjexs = n;
  return objex;
}

namespace {


}  // namespace

int ZetMatrix::dbPrintSuccessorObjex(int* objex, int printSymbolID) {
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (objex == nullptr || info == nullptr) {
    dbPrintf(0, "\n");
    return 0;
  }
  const int c = info->getCoordinateDimension();
  // A level of 0 or -1 (the cycle case) prints the item directly in the current submatrix's type.
  const int level = getActualAILevelIndex();
  if (level <= 0) {
    zet::printItemOfMatrixType(objex, c, info->getMatrixType());
    return 0;
  }
  const int down = info->getCurrentMatrixIDLevelDown();
  if (down < 0) {
    dbPrintf(0, "\n");
    return 0;
  }
  // Only one step of expansion is supported: a symbol at level 1 whose items belong to the
  // submatrix below.
  if (level > 1) {
    dbPrintf(0, "####### error dbPrintSuccessorObjex: cannot print Objex for AILevel %d\n", level);
    return 0;
  }
  // At level 1 each objex holds a single symbol ID, so c must be 1.
  if (c != 1) {
    dbPrintf(0, "coordDimension %d unexpected or a symbol level matrix! \n", c);
    return 0;
  }
  const ZetMatrixInfo* downInfo = getMatrixFullInfo(down);
  const int downType = downInfo != nullptr ? downInfo->getMatrixType() : -1;
  const int downC = downInfo != nullptr ? downInfo->getCoordinateDimension() : 0;
  const bool printable = downType == zet::kTextMatrixType || (downType == 2 && downC == 1) || downType == 1 ||
                         downType == 4 || downType == 5 || ((downType == 0 || downType == 2) && downC > 1);
  // downC is the step of the printing loop below, so a value under 1 is rejected together with the
  // types not listed.
  if (!printable || downC < 1) {
    dbPrintf(0, "matrixtype %d for downlevel matrix from AILevel %d unexpected\n", downType, level);
    return 0;
  }
  if (printSymbolID == 1) dbPrintf(0, "(%d:) ", objex[0]);
  int length = 0;
  int* phrase = createPreviousLevelElementsFromOriginalSymbol(objex[0], &length);
  // The loop advances downC values per item and drops a trailing partial item; a null phrase
  // prints nothing here, but the separator is still printed.
  for (int i = 0; phrase != nullptr && i + downC <= length; i += downC) zet::printItemOfMatrixType(phrase + i, downC, downType);
  std::free(phrase);
  dbPrintf(0, printSymbolID == 1 ? ", " : " ");
  return 0;
}
