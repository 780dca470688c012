// The checkers of the matrix type profiles: the settings of the current submatrix (or of the global
// parameters) against the rules of a profile. A checker runs its tests in a fixed order and stops
// at the first failing fatal one; a failing non-fatal test prints a warning at level 1 and goes on.
#include "model/profiles_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet {
namespace {

// kNotTested lets a test pass whatever the value is. kWarning prints at level 1 and lets the
// checker go on. kFatal prints and ends the checker with 0.
enum class Rule { kNotTested, kWarning, kFatal };

// What a profile's checker tests beyond the rules shared by all profiles.
struct CheckRules {
  // The coordinate dimension the profile requires; it is tested with the structure rule.
  int coordinateDimension;
  Rule structure;  // coordinate dimension and allowLargeIndices
  int matrixType;
  const char* matrixTypeLabel;  // the message after the checker's name
  // With 1, only preprocessing[0] is accepted; with 2, either entry is. For example, {1, 1002}
  // accepts type 1 or type 1002.
  int preprocessingCount;       // 0: not tested
  int preprocessing[2];
  Rule phrasesForText;
  const char* phrasesForTextLabel;
  const char* phraseLengthLabel;
  Rule midiFields;             // signature and sub type; style and sound only when kFatal
  const char* signatureNomPrefix;  // prefixes of the MIDI-field messages of the submatrix checker
  const char* otherMidiPrefix;
};

// The phrase-length message shared by every profile except the first.
constexpr const char* kPhraseLength = "MaxPhraseLengthForUpdateWithSequence illegal: ";

// Indexed directly by ProfileId, so the entries must stay in the order of the profile ids.
// Example: the first entry wants dimension 1, matrix type 2 and preprocessing 0 only. The last
// entry only warns on its structure and does not test preprocessing at all.
constexpr CheckRules kRules[kNumberOfProfiles] = {
    {1, Rule::kFatal, 2, "matrixType is not ZetMatrixTypeIntegerSeries: ", 1, {0, 0}, Rule::kWarning,
     "getUsePhrasesForUpdateWithLongANSIText illegal: ", "getMaxPhraseLengthForUpdateWithSequence illegal: ",
     Rule::kWarning, "warning", "warning"},
    {2, Rule::kFatal, 1, "matrixType is not ZetMatrixTypeMIDINoteAndQuanta: ", 2, {1, 1002}, Rule::kNotTested, "",
     kPhraseLength, Rule::kFatal, "error", "error"},
    {2, Rule::kFatal, 1, "matrixType is not ZetMatrixTypeMIDINoteAndQuanta: ", 2, {1, 1002}, Rule::kNotTested, "",
     kPhraseLength, Rule::kFatal, "error", "warning"},
    {3, Rule::kFatal, 4, "matrixType is not ZetMatrixTypeMIDITriple_NDMT: ", 1, {1003, 1003}, Rule::kNotTested, "",
     kPhraseLength, Rule::kFatal, "warning", "warning"},
    {4, Rule::kFatal, 5, "matrixType is not ZetMatrixTypeMIDIGMQuadruple_NDMTS: ", 1, {1004, 1004},
     Rule::kNotTested, "", kPhraseLength, Rule::kFatal, "warning", "warning"},
    {1, Rule::kFatal, 3, "matrixType is not 3: ", 2, {0, 1000}, Rule::kFatal,
     "UsePhrasesForUpdateWithLongANSIText illegal: ", kPhraseLength, Rule::kWarning, "warning", "warning"},
    // The integer-series message names type 3 although the rule wants 2: hosts match this text.
    {1, Rule::kWarning, 2, "matrixType is not 3: ", 0, {0, 0}, Rule::kNotTested, "", kPhraseLength, Rule::kWarning,
     "warning", "warning"},
};

class Checker {
 public:
  // Only the pointer to the name is kept. The callers pass string literals, which outlive the
  // checker.
  Checker(const char* name, bool global) : name_(name), global_(global) {}

  // False when the checker must stop (a fatal test failed).
  bool test(bool passes, Rule rule, const char* label, int value, const char* prefix = nullptr, int level = 0) {
    // A passing test, or one the profile does not test, prints nothing.
    if (passes || rule == Rule::kNotTested) return true;
    const bool fatal = rule == Rule::kFatal;
    if (prefix == nullptr) prefix = fatal ? "error" : "warning";
    // A fatal failure prints at the caller's level (0 unless given), a warning always at level 1.
    // For example, a dimension of 3 prints "error: <checker name>: CoordinateDimension illegal:
    // 3".
    dbPrintf(fatal ? level : 1, "%s: %s: %s%d\n", prefix, name_, label, value);
    // Returning true after a warning keeps the && chain in checkProfile going; only a fatal
    // failure stops it.
    return !fatal;
  }
  // The MIDI fields print at level 1 and, in the global checkers, always as warnings.
  bool testMidi(bool passes, Rule rule, const char* label, int value, const char* prefix) {
    // In the global checkers only the prefix changes to "warning". A failing test with a kFatal
    // rule still ends the checker.
    return test(passes, rule, label, value, global_ ? "warning" : prefix, 1);
  }

 private:
  const char* name_;
  bool global_;
};

bool isFlag(int value) { return value == 0 || value == 1; }
// Both bounds are inclusive.
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

int checkProfile(ProfileId id, const char* checkerName, bool global, const CheckedSettings& s) {
  const CheckRules& r = kRules[id];
  Checker c(checkerName, global);
  const Rule fatal = Rule::kFatal;
  // Music style and sound id are tested, as fatal, only for profiles whose MIDI fields are fatal.
  // For the others they are not tested at all, not even as a warning.
  const Rule styleAndSound = r.midiFields == Rule::kFatal ? Rule::kFatal : Rule::kNotTested;
  // A preprocessingCount of 0 accepts any type. A count of 1 compares only against
  // preprocessing[0], and a count of 2 also against preprocessing[1].
  const bool preprocessingFits = r.preprocessingCount == 0 || s.preProcessingType == r.preprocessing[0] ||
                                 (r.preprocessingCount == 2 && s.preProcessingType == r.preprocessing[1]);
  // The && chain short-circuits: the tests run in this order, and the first failing fatal one
  // skips every later test and its message. Reordering the tests changes which messages hosts see.
  const bool ok =
      c.test(s.coordinateDimension == r.coordinateDimension, r.structure, "CoordinateDimension illegal: ",
             s.coordinateDimension) &&
      c.test(s.allowLargeIndices == 0, r.structure, "allowLargeIndices illegal: ", s.allowLargeIndices) &&
      c.test(s.isPhraseMatrix == 1, fatal, "isPhraseMatrix illegal: ", s.isPhraseMatrix) &&
      c.test(s.matrixType == r.matrixType, fatal, r.matrixTypeLabel, s.matrixType) &&
      c.test(preprocessingFits, r.preprocessingCount ? fatal : Rule::kNotTested, "preprocessing illegal: ",
             s.preProcessingType) &&
      c.test(isFlag(s.useStartOfSequence), fatal, "useStartOfSequence illegal: ", s.useStartOfSequence) &&
      c.test(isFlag(s.useEndOfSequence), fatal, "useEndOfSequence illegal: ", s.useEndOfSequence) &&
      c.test(isFlag(s.usePhrasesForUpdateMatrixWithLongANSIText), r.phrasesForText, r.phrasesForTextLabel,
             s.usePhrasesForUpdateMatrixWithLongANSIText, "warning") &&
      c.test(isFlag(s.includeOverdeterminedRules), fatal, "includeOverDeterminedRules illegal: ",
             s.includeOverdeterminedRules) &&
      c.test(isFlag(s.restartWithTrueStartItem), fatal, "restartWithTrueStartItem illegal: ",
             s.restartWithTrueStartItem) &&
      c.test(isFlag(s.enableStopItem), fatal, "enableStopItem illegal: ", s.enableStopItem) &&
      c.test(inRange(s.successorMethod, 0, 3), fatal, "successorMethod illegal: ", s.successorMethod) &&
      c.test(s.maxPhraseLengthForUpdateWithSequence > 0, fatal, r.phraseLengthLabel,
             s.maxPhraseLengthForUpdateWithSequence) &&
      c.testMidi(inRange(s.midiTimeSignatureNom, 0, 32), r.midiFields, "signatureNom illegal: ",
                 s.midiTimeSignatureNom, r.signatureNomPrefix) &&
      c.testMidi(inRange(s.midiTimeSignatureDenom, 0, 32), r.midiFields, "signatureDeNom illegal: ",
                 s.midiTimeSignatureDenom, r.otherMidiPrefix) &&
      c.testMidi(s.midiSubType >= 0, r.midiFields, "midiSubType <0: ", s.midiSubType, r.otherMidiPrefix) &&
      c.testMidi(s.musicStyle >= 0, styleAndSound, "musicStyle <0: ", s.musicStyle, r.otherMidiPrefix) &&
      c.testMidi(inRange(s.midiSoundID, 0, 16), styleAndSound, "midiSoundID <0: ", s.midiSoundID,
                 r.otherMidiPrefix) &&
      c.test(inRange(s.memorySearchMethod, 0, 3), fatal, "memorySearch Method illegal: ", s.memorySearchMethod) &&
      c.test(isFlag(s.addUpdateInfo), fatal, "addUpdateInfo illegal: ", s.addUpdateInfo);
  // Returns 1 when no fatal test failed; warnings do not change the result.
  return ok ? 1 : 0;
}

// Positional aggregate initialisation: the order of the getters must match the field order of
// CheckedSettings, or values would be checked under the wrong rules.
CheckedSettings checkedSettingsOf(ZetMatrixMediumInfo* i) {
  return {i->getCoordinateDimension(),
          i->getAllowLargeIndices(),
          i->getIsPhraseMatrix(),
          i->getMatrixType(),
          i->getPreProcessingType(),
          i->getUseStartOfSequence(),
          i->getUseEndOfSequence(),
          i->getUsePhrasesForUpdateMatrixWithLongANSIText(),
          i->getIncludeOverdeterminedRules(),
          i->getRestartWithTrueStartItem(),
          i->getEnableStopItem(),
          i->getSuccessorMethod(),
          i->getMaxPhraseLengthForUpdateWithSequence(),
          i->getMidiTimeSignatureNom(),
          i->getMidiTimeSignatureDenom(),
          i->getMidiSubType(),
          i->getMusicStyle(),
          i->getMidiSoundID(),
          i->getMemorySearchMethod(),
          i->getAddUpdateInfo()};
}

// The same order as the overload above, read straight from the global fields. Music style and
// sound id go through static_cast<int> to fit the int fields.
CheckedSettings checkedSettingsOf(const ZetMatrixGlobalParameters* g) {
  return {g->_coordinateDimension,
          g->_allowLargeIndices,
          g->_isPhraseMatrix,
          g->_matrixType,
          g->_preProcessingType,
          g->_useStartOfSequence,
          g->_useEndOfSequence,
          g->_usePhrasesForUpdateMatrixWithLongANSIText,
          g->_includeOverdeterminedRules,
          g->_restartWithTrueStartItem,
          g->_enableStopItem,
          g->_successorMethod,
          g->_maxPhraseLengthForUpdateWithSequence,
          g->_midiTimeSignatureNom,
          g->_midiTimeSignatureDenom,
          g->_midiSubType,
          static_cast<int>(g->_musicStyle),
          static_cast<int>(g->_midiSoundID),
          g->_memorySearchMethod,
          g->_addUpdateInfo};
}

}  // namespace zet

// Defines two members for each profile. The submatrix checker returns 0 without a message when
// there is no information record, and passes global as false. The global checker reads the global
// parameters. The checker name in the messages comes from stringizing the profile name.
#define ZET_X(Profile)                                                                                       \
  int ZetMatrixMedium::checkMatrixPropertiesFor##Profile() {                                               \
    ZetMatrixMediumInfo* info = getMatrixMediumInfo();                                                     \
    if (info == nullptr) return 0;                                                                         \
    return zet::checkProfile(zet::kProfile##Profile, "checkMatrixPropertiesFor" #Profile, false,          \
                             zet::checkedSettingsOf(info));                                                \
  }                                                                                                        \
  int ZetMatrixMedium::checkGlobalMatrixPropertiesFor##Profile() {                                         \
    return zet::checkProfile(zet::kProfile##Profile, "checkGlobalMatrixPropertiesFor" #Profile, true,     \
                             zet::checkedSettingsOf(getGlobalMatrixProperties()));                         \
  }
// Expands ZET_X for each profile in the list the macro holds.
ZET_MATRIX_TYPE_PROFILES(ZET_X)
#undef ZET_X

int ZetMatrixMedium::checkGlobalSymbolMatrixPropertiesForSymbols() {
  // The symbol-matrix globals are checked against the Symbols profile as a global check, so
  // MIDI-field failures carry the "warning" prefix.
  return zet::checkProfile(zet::kProfileSymbols, "checkGlobalSymbolMatrixPropertiesForSymbols", true,
                           zet::checkedSettingsOf(getGlobalSymbolMatrixProperties()));
}
