// Internal helpers shared by the source files of the medium level.
#pragma once

#include "model/preprocess_core.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet {

// The preprocessing settings of a medium record.
inline PreprocessSettings preprocessSettingsOf(const ZetMatrixMediumInfo* info) {
  PreprocessSettings s;
  s.type = info->getPreProcessingType();
  s.coordinates = info->getCoordinateDimension();
  s.timeSignatureNom = info->getMidiTimeSignatureNom();
  s.timeSignatureDenom = info->getMidiTimeSignatureDenom();
  s.ocronType = info->getOcronType();
  s.ocronEndSymbol = info->getOcronEndSymbol();
  return s;
}

inline constexpr int kMatrixTypeText = 3;

}  // namespace zet
