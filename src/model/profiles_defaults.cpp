// The default setters of the matrix type profiles: into the current submatrix (through its
// setters, refused as a whole on a submatrix with elements) and into the global parameters.
#include <cstring>

#include "model/profiles_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet {
namespace {

// Every setter runs even after one refused, so a profile is applied as far as it can be.
void require(bool& ok, int accepted) { ok = ok && accepted == 1; }

// Writes the ten ocron and gocron values of kProfileCodeParameters straight into the record's
// fields. Unlike the submatrix overload further down, nothing can refuse them, so it returns
// nothing.
void storeCodeParameters(ZetMatrixGlobalParameters* record) {
  const CodeParameterValues& v = kProfileCodeParameters;
  record->_ocronType = v.ocronType;
  record->_ocronEndSymbol = v.ocronEndSymbol;
  record->_ocronAlgorithm = v.ocronAlgorithm;
  record->_gocronAlgorithm = v.gocronAlgorithm;
  record->_gocronNumberBase = v.gocronNumberBase;
  record->_gocronASTERISKValue = v.gocronASTERISKValue;
  record->_gocronPValue = v.gocronPValue;
  record->_gocronTWOValue = v.gocronTWOValue;
  record->_gocronPOWValue = v.gocronPOWValue;
  record->_gocronQValue = v.gocronQValue;
}

// The profile into the current submatrix. 1 every setting accepted, 0 some refused, -1 refused
// as a whole (no submatrix, or one with elements).
int storeProfileInSubmatrix(ZetMatrixMedium* matrix, ProfileId id, const char* setterName, const char* name) {
  // A missing information record refuses the whole profile before any setter runs, so on -1 the
  // submatrix is left exactly as it was.
  ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo();
  if (info == nullptr) {
    dbPrintf(0, "%s: no information record for matrix ID %d\n", setterName, matrix->getCurrentMatrixID());
    return -1;
  }
  // The emptiness check comes before every setter, so a submatrix that already holds elements gets
  // none of the profile, not part of it.
  if (!info->isEmpty()) {
    dbPrintf(0, "%s: can only be applied for an empty matrix\n", setterName);
    return -1;
  }
  // profileValues indexes the profile table without a range check, so id must be a ProfileId below
  // kNumberOfProfiles.
  const ProfileValues& v = profileValues(id);
  bool ok = true;
  // Only setters whose result goes through require can turn the result into 0. The setters called
  // bare cannot: memory search method, update file name, successor method, language and the MIDI
  // fields.
  require(ok, info->setMatrixType(v.matrixType));
  require(ok, info->setAllowLargeIndices(0));
  require(ok, info->setCoordinateDimension(v.coordinateDimension));
  info->setMemorySearchMethod(1);
  require(ok, info->setIsPhraseMatrix(1));
  require(ok, info->setPreProcessingType(v.preProcessingType));
  // A null name leaves the held update file name in place, whereas the global form always clears
  // it.
  if (name != nullptr) info->setNameOfUpdateFile(name);
  // kPhraseLengthUnchanged is 0 and keeps the held length; in the profile table only IntegerSeries
  // has it.
  if (v.maxPhraseLength != kPhraseLengthUnchanged)
    require(ok, info->setMaxPhraseLengthForUpdateWithSequence(v.maxPhraseLength));
  require(ok, info->setUseStartOfSequence(1));
  require(ok, info->setUseEndOfSequence(v.useEndOfSequence));
  require(ok, info->setUsePhrasesForUpdateMatrixWithLongANSIText(v.usePhrasesForUpdateMatrixWithLongANSIText));
  require(ok, info->setIncludeOverdeterminedRules(1));
  // The submatrix form always stores 1 here; the row's globalRestartWithTrueStartItem is used only
  // by the global form.
  require(ok, info->setRestartWithTrueStartItem(1));
  require(ok, info->setEnableStopItem(v.enableStopItem));
  info->setSucessorMethod(v.successorMethod);
  info->setLanguage(0);
  info->setMidiTimeSignatureNom(v.midiTimeSignatureNom);
  info->setMidiTimeSignatureDenom(v.midiTimeSignatureDenom);
  info->setMidiSubType(0);
  info->setMusicStyle(0);
  info->setMidiSoundID(0);
  info->setMidiNoteOnQuantization(16);
  info->setMidiDurationQuantization(16);
  info->setMidiTrackAnalyze(2);
  require(ok, info->setAddUpdateInfo(0));
  require(ok, info->setAddSequenceToUpdateInfo(0));
  require(ok, info->setAddSequenceToUpdateInfoMode(0));
  // Sixteen zero bytes, one per MIDI channel, handed to the setter so that no channel is filtered.
  const char noChannelFiltered[16] = {};
  info->setMidiChannelFilterArray(noChannelFiltered);
  // kGlobalParameters writes the code values into the global record even from this submatrix form
  // (Symbols). kSubmatrix sends them through the checked setters (IntegerSeries), where any
  // refusal makes the result 0. kNone leaves them untouched.
  if (v.codeParameters == CodeParameterTarget::kGlobalParameters)
    storeCodeParameters(matrix->getGlobalMatrixProperties());
  else if (v.codeParameters == CodeParameterTarget::kSubmatrix && !storeCodeParameters(info, kProfileCodeParameters))
    ok = false;
  // 1 only when every setter passed to require returned 1; 0 means the profile was applied as far
  // as the setters allowed.
  return ok ? 1 : 0;
}

// Writes the fields directly, so there is no emptiness check and nothing can be refused; the
// public global setter therefore always reports 1.
void storeProfileInGlobalParameters(ZetMatrixMedium* matrix, ProfileId id) {
  const ProfileValues& v = profileValues(id);
  ZetMatrixGlobalParameters* g = matrix->getGlobalMatrixProperties();
  g->_matrixType = v.matrixType;
  g->_allowLargeIndices = 0;
  g->_coordinateDimension = v.coordinateDimension;
  g->_memorySearchMethod = 1;
  g->_isPhraseMatrix = 1;
  g->_preProcessingType = v.preProcessingType;
  // Clears the update file name to an empty string, whatever name the submatrix form would have
  // been given.
  g->_nameOfUpdateFile[0] = '\0';
  if (v.maxPhraseLength != kPhraseLengthUnchanged) g->_maxPhraseLengthForUpdateWithSequence = v.maxPhraseLength;
  g->_useStartOfSequence = 1;
  g->_useEndOfSequence = v.useEndOfSequence;
  g->_usePhrasesForUpdateMatrixWithLongANSIText = v.usePhrasesForUpdateMatrixWithLongANSIText;
  g->_includeOverdeterminedRules = 1;
  // Unlike the submatrix form, which always stores 1, this takes the row's
  // globalRestartWithTrueStartItem, which is 0 for IntegerSeries.
  g->_restartWithTrueStartItem = v.globalRestartWithTrueStartItem;
  g->_enableStopItem = v.enableStopItem;
  g->_successorMethod = v.successorMethod;
  g->_language = 0;
  g->_midiTimeSignatureNom = v.midiTimeSignatureNom;
  g->_midiTimeSignatureDenom = v.midiTimeSignatureDenom;
  g->_midiSubType = 0;
  g->_musicStyle = static_cast<ZetMatrixMusicStyle>(0);
  g->_midiSoundID = static_cast<ZetMatrixSoundID>(0);
  g->_midiNoteOnQuantization = 16;
  g->_midiDurationQuantization = 16;
  g->_midiTrackAnalyze = 2;
  g->_addUpdateInfo = 0;
  g->_addSequenceToUpdateInfo = 0;
  g->_addSequenceToUpdateInfoMode = 0;
  // Zeroes the whole channel filter array, matching the zero bytes the submatrix form passes.
  std::memset(g->_midiChannelFilter, 0, sizeof g->_midiChannelFilter);
  // Any target other than kNone lands in this record. IntegerSeries, whose submatrix form uses the
  // checked setters, therefore writes its code values here directly.
  if (v.codeParameters != CodeParameterTarget::kNone) storeCodeParameters(g);
  // Only GMQuadruple_NDMTS has kKeepUnchanged for the global flag and so keeps the held value.
  if (v.globalKeepSymbols != kKeepUnchanged) g->_keepSymbolsWhenRemoveOverdeterminedElements = v.globalKeepSymbols;
}

}  // namespace

// Each setter is tried even after an earlier refusal, so as many values as possible are stored.
// The result is true only when all ten setters returned 1.
bool storeCodeParameters(ZetMatrixMediumInfo* info, const CodeParameterValues& v) {
  bool ok = true;
  require(ok, info->setOcronType(v.ocronType));
  require(ok, info->setOcronEndSymbol(v.ocronEndSymbol));
  require(ok, info->setOcronAlgorithm(v.ocronAlgorithm));
  require(ok, info->setGocronAlgorithm(v.gocronAlgorithm));
  require(ok, info->setGocronNumberBase(v.gocronNumberBase));
  require(ok, info->setGocronASTERISKValue(v.gocronASTERISKValue));
  require(ok, info->setGocronPValue(v.gocronPValue));
  require(ok, info->setGocronTWOValue(v.gocronTWOValue));
  require(ok, info->setGocronPOWValue(v.gocronPOWValue));
  require(ok, info->setGocronQValue(v.gocronQValue));
  return ok;
}

}  // namespace zet

// Expands, for each profile, into the submatrix setter and the global setter. The submatrix setter
// turns a whole refusal (-1) into 0, the same value as a partial refusal. It applies the keep flag
// after any result other than -1, but only when the row's flag is not kKeepUnchanged.
#define ZET_X(Profile)                                                                                        \
  int ZetMatrixMedium::setDefaultMatrixPropertiesFor##Profile(char* nameOfUpdateFile) {                     \
    const int result = zet::storeProfileInSubmatrix(this, zet::kProfile##Profile,                           \
                                                    "setDefaultMatrixPropertiesFor" #Profile, nameOfUpdateFile); \
    if (result < 0) return 0;                                                                               \
    const int keep = zet::profileValues(zet::kProfile##Profile).keepSymbols;                                \
    if (keep != zet::kKeepUnchanged) setProfileKeepSymbols(keep);                                           \
    return result;                                                                                          \
  }                                                                                                         \
  int ZetMatrixMedium::setGlobalDefaultMatrixPropertiesFor##Profile() {                                     \
    zet::storeProfileInGlobalParameters(this, zet::kProfile##Profile);                                      \
    return 1;                                                                                               \
  }
// Instantiates the two setters once per profile name in ZET_MATRIX_TYPE_PROFILES.
ZET_MATRIX_TYPE_PROFILES(ZET_X)
#undef ZET_X

int ZetMatrixMedium::setGlobalSymbolDefaultMatrixPropertiesForSymbols() {
  // Symbol submatrices take only the structural, learning and generation settings; their MIDI
  // fields and code parameters stay as they are.
  ZetMatrixGlobalParameters* g = getGlobalSymbolMatrixProperties();
  // The values equal the Symbols row of the profile table, but they go into the symbol global
  // record rather than the ordinary global record that the Symbols global setter writes.
  g->_coordinateDimension = 1;
  g->_allowLargeIndices = 0;
  g->_isPhraseMatrix = 1;
  g->_matrixType = 2;
  g->_preProcessingType = 0;
  g->_useStartOfSequence = 1;
  g->_useEndOfSequence = 0;
  g->_restartWithTrueStartItem = 1;
  g->_enableStopItem = 1;
  g->_successorMethod = 3;
  g->_maxPhraseLengthForUpdateWithSequence = 64;
  g->_language = 0;
  g->_memorySearchMethod = 1;
  g->_addUpdateInfo = 0;
  g->_addSequenceToUpdateInfo = 0;
  g->_addSequenceToUpdateInfoMode = 0;
  g->_keepSymbolsWhenRemoveOverdeterminedElements = 0;
  return 1;
}

void ZetMatrixMedium::setProfileKeepSymbols(int /*keep*/) {}
