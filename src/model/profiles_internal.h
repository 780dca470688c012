// The matrix type profiles as data: the values each profile stores and the rules its checker
// applies. The setters (profiles_defaults.cpp), the checkers (profiles_checks.cpp) and the tests
// read these tables; nothing here touches a matrix.
#pragma once

#include "zetmatrix/file/ZetMatrixGlobalParameters.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

namespace zet {

// Profile indices in the order of ZET_MATRIX_TYPE_PROFILES (kProfileSymbols ... kProfileIntegerSeries).
enum ProfileId : int {
#define ZET_X(Profile) kProfile##Profile,
  ZET_MATRIX_TYPE_PROFILES(ZET_X)
#undef ZET_X
  kNumberOfProfiles
};

inline constexpr int kKeepUnchanged = -1;  // a keep-symbols flag the profile does not touch
inline constexpr int kPhraseLengthUnchanged = 0;

// Where a profile puts the ocron and gocron values.
enum class CodeParameterTarget { kNone, kGlobalParameters, kSubmatrix };

// The settings a profile stores that differ between profiles. Every profile also stores:
// allowLargeIndices 0, isPhraseMatrix 1, useStartOfSequence 1, includeOverdeterminedRules 1,
// restartWithTrueStartItem 1 (see globalRestartWithTrueStartItem), language 0, midiSubType 0,
// musicStyle 0, midiSoundID 0, both quantizations 16, midiTrackAnalyze 2, memorySearchMethod 1,
// addUpdateInfo 0, addSequenceToUpdateInfo 0, addSequenceToUpdateInfoMode 0, channel filter 0.
struct ProfileValues {
  int coordinateDimension;
  int matrixType;
  int preProcessingType;
  int useEndOfSequence;
  int usePhrasesForUpdateMatrixWithLongANSIText;
  int enableStopItem;
  int successorMethod;
  int maxPhraseLength;  // kPhraseLengthUnchanged keeps the value held
  int midiTimeSignatureNom;
  int midiTimeSignatureDenom;
  CodeParameterTarget codeParameters;
  int globalRestartWithTrueStartItem;  // the global form's value (the submatrix form stores 1)
  int keepSymbols;                     // submatrix flag, or kKeepUnchanged
  int globalKeepSymbols;               // global flag, or kKeepUnchanged
};

const ProfileValues& profileValues(ProfileId id);

// The ocron and gocron values the Symbols and IntegerSeries profiles store.
struct CodeParameterValues {
  int ocronType, ocronEndSymbol, ocronAlgorithm, gocronAlgorithm, gocronNumberBase, gocronASTERISKValue,
      gocronPValue, gocronTWOValue, gocronPOWValue, gocronQValue;
};
inline constexpr CodeParameterValues kProfileCodeParameters = {4, 10, 0, 0, 0, 0, 1, 2, 3, 4};
// Stores the ten values through the submatrix's setters (each refused on a non-empty submatrix
// with its message). True when all were accepted.
bool storeCodeParameters(ZetMatrixMediumInfo* info, const CodeParameterValues& values);

// The settings a checker looks at, taken from a submatrix or from a global parameter record.
struct CheckedSettings {
  int coordinateDimension, allowLargeIndices, isPhraseMatrix, matrixType, preProcessingType;
  int useStartOfSequence, useEndOfSequence, usePhrasesForUpdateMatrixWithLongANSIText;
  int includeOverdeterminedRules, restartWithTrueStartItem, enableStopItem, successorMethod;
  int maxPhraseLengthForUpdateWithSequence, midiTimeSignatureNom, midiTimeSignatureDenom;
  int midiSubType, musicStyle, midiSoundID, memorySearchMethod, addUpdateInfo;
};
CheckedSettings checkedSettingsOf(ZetMatrixMediumInfo* info);
CheckedSettings checkedSettingsOf(const ZetMatrixGlobalParameters* record);

// Runs the checks of a profile on the settings. checkerName goes into every message; global
// checkers print the MIDI-field messages with "warning:". 1 fits, 0 at the first fatal mismatch.
int checkProfile(ProfileId id, const char* checkerName, bool global, const CheckedSettings& settings);

}  // namespace zet
