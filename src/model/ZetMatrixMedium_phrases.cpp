// Questions about single phrases: determination, rule elements and the probability listing.
#include <cmath>
#include <cstdio>
#include <string>

#include "model/medium_internal.h"
#include "zetmatrix/frame/codepage.h"
#include "zetmatrix/frame/debug.h"

namespace {
// Share of an element's writes that were not followed by a successor, and 0.0 for an element never
// written. Example: 10 writes, 7 with successor gives (10 - 7) / 10 = 0.3.
double stopFraction(const ZetMatrixMediumElement* e) {
  return e->_writeCount > 0
             ? static_cast<double>(e->_writeCount - e->_writeCountWithSuccessor) / static_cast<double>(e->_writeCount)
             : 0.0;
}
}  // namespace

// Counts how many suffixes of the phrase lead to a single continuation. Returns 0 without a
// submatrix, for a null or empty vector, or for a coordinate dimension below 1.
int ZetMatrixMedium::isDeterminedMatrixData(int* indexVector, int length) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr || indexVector == nullptr || length <= 0) return 0;
  const int c = info->getCoordinateDimension();
  if (c < 1) return 0;
  int count = 0;
  int first = 0, last = 0;
  if (c == 1) {
    double q0 = 0.0;
    // With one coordinate, each start i from 0 to length - 2 looks up the suffix beginning at i,
    // so the shortest suffix tried has two items. A missing suffix is skipped. The count stops at
    // the first suffix whose element is not alone in its dimension, or whose stop fraction differs
    // by more than 1e-9 from the one at start 0.
    for (int i = 0; i <= length - 2; ++i) {
      const int handle = getMatrixHandleFromElementVector(indexVector + i, length - i);
      if (handle < 0) continue;
      const ZetMatrixMediumElement* e = getMediumElement(handle);
      if (i == 0) q0 = stopFraction(e);
      if (getNumberOfItemsAndFirstLastElementsInSameDimension(handle, &first, &last) != 1) break;
      if (i > 0 && std::fabs(stopFraction(e) - q0) > 1e-9) break;
      ++count;
    }
    return count;
  }
  // A length that is not a multiple of the coordinate count is only logged; the loop still runs.
  if (length % c != 0) dbPrintf(0, "isDeterminedMatrixData length of indexVector unexpected: %d\n", length);
  // Drops one item (c values) at a time. For each suffix it climbs up to c levels through the
  // parent offsets, and each level must exist and be alone in its dimension. count grows by one
  // per level.
  for (int dropped = 0; dropped < length - 1; dropped += c) {
    const int handle = getMatrixHandleFromElementVector(indexVector + dropped, length - dropped);
    if (handle < 0) continue;
    int p = handle;
    for (int level = 0; level < c; ++level) {
      // A damaged parent link may lead out of the block: that ends the count as a missing element.
      if (!isValidPosition(p)) return count / c;
      const ZetMatrixBaseElement* e = _matrixData[p];
      if (e == nullptr || getNumberOfItemsAndFirstLastElementsInSameDimension(p, &first, &last) != 1) return count / c;
      ++count;
      // A zero offset marks the top of the chain, so climbing ends there.
      if (e->_offsetToElementInPrevDimension == 0) break;
      p += e->_offsetToElementInPrevDimension;
    }
  }
  return count;
}

// A rule element lies beyond the submatrix roots (handle at least the maximum number of matrices)
// and has been written at least once. Its context must have had a successor at least as often as
// the element was written, and more than zero times.
int ZetMatrixMedium::isRuleMatrixData(int handle) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr || !isValidPosition(handle) || handle < getMaxNumberOfMatrices()) return 0;
  const ZetMatrixMediumElement* e = getMediumElement(handle);
  if (e == nullptr || e->_writeCount <= 0) return 0;
  // The context lies one item (C levels) above.
  int p = handle;
  for (int level = 0; level < info->getCoordinateDimension(); ++level) {
    // If a null element or a zero offset comes before all C levels are climbed, there is no
    // context and the answer is 0.
    if (_matrixData[p] == nullptr || _matrixData[p]->_offsetToElementInPrevDimension == 0) return 0;
    p += _matrixData[p]->_offsetToElementInPrevDimension;
  }
  const ZetMatrixMediumElement* context = getMediumElement(p);
  return context != nullptr && context->_writeCountWithSuccessor >= e->_writeCount &&
         context->_writeCountWithSuccessor > 0;
}

// Prints one line for the phrase. It goes to stdout for devices 1 and 3, and to the debug file for
// devices 2 and 3. Nothing is printed for device 0, for a debug level below minimumDebugLevel, or
// when a file device has no debug file.
void ZetMatrixMedium::printPhraseProbabilities(int* indexVector, int length, int minimumDebugLevel) {
  const int device = zetGetGlobalDebugOutputDevice();
  FILE* debugFile = zetGetDebugFile();
  if (device == 0 || _debugLevel < minimumDebugLevel || ((device == 2 || device == 3) && debugFile == nullptr)) return;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr || indexVector == nullptr || length <= 0) return;
  const int c = info->getCoordinateDimension();
  if (c < 1) return;
  const int matrixType = info->getMatrixType();
  std::string text;
  char piece[160];
  // Appends the three counters that readMatrixData returns for the first prefixLength values, as
  // "[a,b,c]".
  auto counters = [&](int prefixLength) {
    int wc = 0, wcs = 0, wcp = 0, existence = 0;
    readMatrixData(indexVector, prefixLength, &existence, &wc, &wcs, &wcp);
    std::snprintf(piece, sizeof piece, "[%d,%d,%d]", wc, wcs, wcp);
    text += piece;
  };
  // Text matrices with one coordinate show each value as a character; all other matrices show
  // numbers with commas, and multi-coordinate items are grouped in parentheses.
  for (int item = 0; item * c < length; ++item) {
    if (c == 1) {
      if (matrixType == zet::kMatrixTypeText)
        text += static_cast<char>(indexVector[item]);
      else {
        std::snprintf(piece, sizeof piece, "%d,", indexVector[item]);
        text += piece;
      }
      if (_debugLevel > 7) counters(item + 1);
    } else {
      text += "(";
      for (int x = 0; x < c && item * c + x < length; ++x) {
        std::snprintf(piece, sizeof piece, "%d,", indexVector[item * c + x]);
        text += piece;
      }
      // The bound check skips the counters for a trailing partial item.
      if (_debugLevel > 6 && (item + 1) * c <= length) counters((item + 1) * c);
      text += ")";
    }
  }
  std::string line;
  auto append = [&](const char* format, int a, int b) {
    std::snprintf(piece, sizeof piece, format, a, b);
    line += piece;
  };
  const int handle = getMatrixHandleFromElementVector(indexVector, length);
  if (handle < 0) {
    line = "M(" + text + ") (NOT EXIST)\n";
  } else {
    const ZetMatrixMediumElement* e = getMediumElement(handle);
    int p = handle;
    // Climbs up to c parent links and stops early at a null element or a zero offset, so the
    // context may sit fewer than c levels up.
    for (int level = 0; level < c && _matrixData[p] && _matrixData[p]->_offsetToElementInPrevDimension != 0; ++level)
      p += _matrixData[p]->_offsetToElementInPrevDimension;
    const ZetMatrixMediumElement* context = getMediumElement(p);
    // A missing context counts as 0 successors, which makes the line "weak".
    const int contextSuccessors = context ? context->_writeCountWithSuccessor : 0;
    if (contextSuccessors < e->_writeCount)
      append("addressOfElement->_writeCount > addressOfPreviousElement->_writeCountWithSuccessor (%d<->%d)\n",
             e->_writeCount, contextSuccessors);
    if (contextSuccessors <= 0 || e->_writeCount <= 0) {
      line += "M(" + text + ")";
      append("  p()=%d/%d (weak)\n", e->_writeCount, contextSuccessors);
    } else {
      line += "M(" + text + ")";
      // The phrase is marked overdetermined when at least two suffixes lead to a single
      // continuation.
      append(isDeterminedMatrixData(indexVector, length) >= 2 ? "  p()=%d/%d (overdetermined) " : "  p()=%d/%d ",
             e->_writeCount, contextSuccessors);
      if (e->_writeCountWithoutPredecessor > 0)
        append("p(start)=%d/%d ", e->_writeCountWithoutPredecessor, context ? context->_writeCount : 0);
      // p(stop) is shown only when some writes had no successor. Example: 10 writes, 7 with
      // successor prints p(stop)=3/10.
      if (e->_writeCount != e->_writeCountWithSuccessor)
        append("p(stop)=%d/%d ", e->_writeCount - e->_writeCountWithSuccessor, e->_writeCount);
      line += "\n";
    }
  }
  if (device == 1 || device == 3) {
    // The conversion works on a copy, so the debug file receives the line unconverted.
    std::string converted = line;
    ansi2asci(converted.data());
    std::fputs(converted.c_str(), stdout);
  }
  if ((device == 2 || device == 3) && debugFile != nullptr) std::fputs(line.c_str(), debugFile);
}
