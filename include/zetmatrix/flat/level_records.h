// The element and information-record types of each matrix level, for the flat functions that take
// a record instead of a matrix (record_accessors.def).
#pragma once

#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/storage/ZetMatrixBase.h"
#include "zetmatrix/symbols/ZetMatrix.h"

template <class Matrix>
struct ZetLevelRecords;
template <>
struct ZetLevelRecords<ZetMatrixBase> {
  using Element = ZetMatrixBaseElement;
  using Info = ZetMatrixBaseInfo;
};
template <>
struct ZetLevelRecords<ZetMatrixMedium> {
  using Element = ZetMatrixMediumElement;
  using Info = ZetMatrixMediumInfo;
};
template <>
struct ZetLevelRecords<ZetMatrix> {
  using Element = ZetMatrixElement;
  using Info = ZetMatrixInfo;
};
