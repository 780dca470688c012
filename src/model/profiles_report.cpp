// The table of the occupied submatrices with the settings that tell their kind of material.
#include <cstdio>

#include "zetmatrix/model/ZetMatrixMedium.h"

// Prints the legend and then one row for each index below _infoCount whose information record
// exists and holds at least one write element. Missing or empty submatrices get no row.
void ZetMatrixMedium::showBasicProperties() {
  static const char kRule[] = "==========================================================================\n";
  static const char kDashes[] = "--------------------------------------------------------------------------\n";
  // The loop makes each index current in turn, so the ID held on entry is saved here and restored
  // after the closing rule.
  const int saved = _currentMatrixID;
  std::printf("MATRIX BASIC PROPERTIES (max. no. of matrices: %d)\n", getMaxNumberOfMatrices());
  std::printf("%s", kRule);
  std::printf("type\t0=UNDEF,1=MIDI_2D,2=INT/SYMB,3=ANSI,4=MIDI_3D,5=MIDI_4D\n");
  std::printf("mSTyp\t0=UNDEF,1=monophon,2=polyphon,3=percussion,4=multiChannel\n");
  std::printf("pProc\t0=NONE,1-99= DIFF order 1-99, 1001: ANSI, 1002: MIDI ndif/modQuanta\n");
  std::printf("        1003: MIDI ndif/modQuant/duration,1004: MIDI ndif/mod/modQuant/sound\n");
  std::printf("lIndic\t0=normal, 1: 32Bit indices, 2: 64 Indices (long long)\n");
  std::printf("ID:\ttype\tcDim\tmSTyp\tsignat\tpProc\tphrLen\tcount\tlIndc\tOvdet\tmStyl/sID\n");
  std::printf("%s", kDashes);
  for (int k = 0; k < _infoCount; ++k) {
    // The current ID is switched before the skip test, so skipped indices are also made current
    // briefly.
    setCurrentMatrixID(k);
    ZetMatrixMediumInfo* info = getMatrixMediumInfo(k);
    if (info == nullptr || info->getNumberOfWriteElements() <= 0) continue;
    // The columns follow the header line: signat prints nominator/denominator, and the last column
    // prints music style/sound ID.
    std::printf("%d\t%d\t%d\t%d\t%d/%d\t%d\t%d\t%d\t%d\t%d\t%d/%d\n", k, info->getMatrixType(),
                info->getCoordinateDimension(), info->getMidiSubType(), info->getMidiTimeSignatureNom(),
                info->getMidiTimeSignatureDenom(), info->getPreProcessingType(),
                info->getMaxPhraseLengthForUpdateWithSequence(), info->getNumberOfWriteElements(),
                info->getAllowLargeIndices(), info->getIsOverDetermined(), info->getMusicStyle(),
                info->getMidiSoundID());
  }
  std::printf("%s", kDashes);
  setCurrentMatrixID(saved);
}
