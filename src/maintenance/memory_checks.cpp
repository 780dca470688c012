// The entry points of the self-tests at the three levels, the first memory test (one of the two
// structural tests) and the second (reading back a list of vectors).
#include <vector>

#include "maintenance/self_test.h"
#include "zetmatrix/frame/debug.h"

namespace zet::maintenance {
namespace {

// Zeroes the requested counters, then runs the linear test for type 1 or the consistency test for
// type 2; any other type returns -2 without testing. When report is set, any result of 0 or below
// is printed.
int firstMemoryTest(TestedMatrix t, int type, int* numberOfWriteElements, int* numberOfEndElements, int trim,
                    bool report) {
  if (numberOfWriteElements) *numberOfWriteElements = 0;
  if (numberOfEndElements) *numberOfEndElements = 0;
  // Stays -2 unless type is 1 or 2.
  int result = -2;
  if (type == 1) result = linearTest(t, numberOfWriteElements, numberOfEndElements, trim);
  if (type == 2) result = consistencyTest(t, numberOfWriteElements, numberOfEndElements, trim);
  if (report && result <= 0) dbPrintf(0, "performMatrix1stMemoryTest failed with rc = %d\n", result);
  return result;
}

// Prints the coordinates on one line, each followed by a space.
void printCoordinates(const int* v, int length) {
  for (int i = 0; i < length; ++i) dbPrintf(0, "%d ", v[i]);
  dbPrintf(0, "\n");
}

}  // namespace

// Reads each listed vector back and counts the ones found with a positive write count. It returns
// -1 only when an input array or the information record is missing; otherwise it returns 1, even
// after read errors, so failures show only in the messages and in numberFound.
int secondMemoryTest(ZetMatrixBase& m, int n, int** indexVectors, int* lengths, long long* expectedValues,
                     int* numberFound, int* skip) {
  if (numberFound) *numberFound = 0;
  ZetMatrixBaseInfo* info = m.getMatrixInfo();
  if (indexVectors == nullptr || lengths == nullptr || expectedValues == nullptr || info == nullptr) {
    dbPrintf(0,
             "Can't perform second Memory test, because no values for indexVectors,indexVectorValues or "
             "indexVectorDimensions available!\n");
    return -1;
  }
  // allowLargeIndices and the coordinate dimension select the read: 0 uses plain reads, 1 needs
  // coordinate dimension 2, and 2 needs coordinate dimension 4.
  const int large = info->getAllowLargeIndices();
  const int c = info->getCoordinateDimension();
  int errors = 0, found = 0;
  std::vector<long long> wide;
  for (int j = 0; j < n; ++j) {
    int* v = indexVectors[j];
    const int length = lengths[j];
    // A negative length, a null vector or a skip entry of exactly 1 leaves the vector unread and
    // uncounted.
    if (length < 0 || v == nullptr || (skip != nullptr && skip[j] == 1)) continue;
    int code = 0, writeCount = 0;
    long long value = 0;
    if (large == 0) {
      value = m.readMatrixData(v, length, &code, &writeCount);
    } else if (large == 1 && c == 2) {
      value = m.readMatrixData32(v, length, &code, &writeCount);
    } else if (large == 2 && c == 4) {
      // The 64-bit read takes long long coordinates, so the ints are widened into a buffer reused
      // across vectors.
      wide.assign(v, v + length);
      value = m.readMatrixData64(wide.data(), length, &code, &writeCount);
    } else {
      // An unsupported combination stops the whole loop at the first vector read; numberFound
      // still reports what was found before it.
      dbPrintf(0, "Illegal combination of coordDimension (%d) and allowLargeIndices (%d)\n", c, large);
      break;
    }
    // Codes 0 and below are read errors, numbered in order. Code 1 is reported as unexpected.
    // Codes of 2 and above must come with a positive write count.
    if (code <= 0) {
      dbPrintf(0, "%d: read-error %d from readMatrixData: ", ++errors, code);
      printCoordinates(v, length);
    } else if (code == 1) {
      dbPrintf(0, "retCode 1 unexpected in second memory test for: ");
      printCoordinates(v, length);
      if (writeCount != 0) dbPrintf(0, "read unexpected writeCount: %d from readMatrixData with retCode 1\n", writeCount);
    } else if (writeCount <= 0) {
      dbPrintf(0, "read unexpected writeCount: %d from readMatrixData with retCode >=2\n", writeCount);
    } else {
      ++found;
      // The value is compared only when the write count is 1; for example, a write count of 3
      // counts as found without any comparison. Both values are printed cast to int.
      if (writeCount < 2 && value != expectedValues[j]) {
        dbPrintf(0, "read-value %d differs from expected value %d . Coordinates: ", static_cast<int>(value),
                 static_cast<int>(expectedValues[j]));
        printCoordinates(v, length);
      }
    }
  }
  // Written only here; it stays 0 from the start on an early return.
  if (numberFound) *numberFound = found;
  return 1;
}

}  // namespace zet::maintenance

using zet::maintenance::TestedMatrix;

// ---- basic level ----
int ZetMatrixBase::performMatrixLinearTest(int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  // At the basic level, TestedMatrix has no medium or full pointer, so only the basic checks run.
  return zet::maintenance::linearTest(TestedMatrix{*this, nullptr, nullptr}, numberOfWriteElements, numberOfEndElements,
                                     trim);
}
int ZetMatrixBase::performMatrixConsistencyTest(int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  return zet::maintenance::consistencyTest(TestedMatrix{*this, nullptr, nullptr}, numberOfWriteElements,
                                          numberOfEndElements, trim);
}
int ZetMatrixBase::perform1stMemoryTest(int type, int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  return zet::maintenance::firstMemoryTest(TestedMatrix{*this, nullptr, nullptr}, type, numberOfWriteElements,
                                          numberOfEndElements, trim, true);
}
// Passes null counters, so only the return code reaches the caller.
int ZetMatrixBase::perform1stMemoryTestSimplyfied(int type, int trim) {
  return perform1stMemoryTest(type, nullptr, nullptr, trim);
}
int ZetMatrixBase::perform2ndMemoryTest(int n, int** indexVectors, int* lengths, long long* expectedValues,
                                        int* numberFound, int* skip) {
  return zet::maintenance::secondMemoryTest(*this, n, indexVectors, lengths, expectedValues, numberFound, skip);
}

// ---- medium level ----
int ZetMatrixMedium::performMatrixLinearTest(int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  // The medium object also serves as the medium view, which adds start elements, per-depth
  // statistics and rules to the checks.
  return zet::maintenance::linearTest(TestedMatrix{*this, this, nullptr}, numberOfWriteElements, numberOfEndElements,
                                     trim);
}
int ZetMatrixMedium::performMatrixConsistencyTest(int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  return zet::maintenance::consistencyTest(TestedMatrix{*this, this, nullptr}, numberOfWriteElements,
                                          numberOfEndElements, trim);
}
int ZetMatrixMedium::perform1stMemoryTest(int type, int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  return zet::maintenance::firstMemoryTest(TestedMatrix{*this, this, nullptr}, type, numberOfWriteElements,
                                          numberOfEndElements, trim, true);
}
int ZetMatrixMedium::perform1stMemoryTestSimplyfied(int type, int trim) {
  return perform1stMemoryTest(type, nullptr, nullptr, trim);
}

// ---- full level ----
int ZetMatrix::performMatrixLinearTest(int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  // The full object fills all three roles, which adds the symbol and downlink checks.
  return zet::maintenance::linearTest(TestedMatrix{*this, this, this}, numberOfWriteElements, numberOfEndElements, trim);
}
int ZetMatrix::performMatrixConsistencyTest(int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  return zet::maintenance::consistencyTest(TestedMatrix{*this, this, this}, numberOfWriteElements, numberOfEndElements,
                                          trim);
}
int ZetMatrix::perform1stMemoryTest(int type, int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  // Unlike the lower levels, the full level passes report as false, so a failed result is returned
  // without the failure message.
  return zet::maintenance::firstMemoryTest(TestedMatrix{*this, this, this}, type, numberOfWriteElements,
                                          numberOfEndElements, trim, false);
}
int ZetMatrix::perform1stMemoryTestSimplyfied(int type, int trim) {
  return perform1stMemoryTest(type, nullptr, nullptr, trim);
}
