// The code parameters of a submatrix for the number-code preprocessing types.
#include "model/medium_internal.h"
#include "model/profiles_internal.h"
#include "zetmatrix/frame/debug.h"

// Returns 0 when there is no current submatrix; otherwise zet::ocronTypeSuits decides whether the
// given ocron type fits the submatrix's preprocessing type.
int ZetMatrixMedium::isValidOcronType(int ocronType) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return 0;
  return zet::ocronTypeSuits(info->getPreProcessingType(), ocronType);
}

// Returns 0 and logs when the record or the current submatrix is missing, and 1 only when
// zet::storeCodeParameters accepts the values.
int ZetMatrixMedium::applyGlobalGocronParametersToMatrix(gocronParametersTag* parameters) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (parameters == nullptr || info == nullptr) {
    dbPrintf(0, "applyGlobalGocronParametersToMatrix: no parameter record or no submatrix %d\n", _currentMatrixID);
    return 0;
  }
  const gocronParametersTag& p = *parameters;
  // The ten record fields are listed positionally, so their order here must match the member order
  // of zet::CodeParameterValues.
  const zet::CodeParameterValues values = {p.ocronType,        p.ocronEndSymbol,      p.ocronAlgorithm,
                                           p.gocronAlgorithm,  p.gocronNumberBase,    p.gocronASTERISKValue,
                                           p.gocronPValue,     p.gocronTWOValue,      p.gocronPOWValue,
                                           p.gocronQValue};
  return zet::storeCodeParameters(info, values) ? 1 : 0;
}
