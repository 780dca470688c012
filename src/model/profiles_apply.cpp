// Copying the global parameters (the defaults of new submatrices) into the current submatrix.
#include "model/profiles_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"

namespace {

// ok stays true only while every setter it is given returns exactly 1, and once false it stays
// false. The setter call is the argument, so it runs even after an earlier refusal: every setting
// is still attempted.
void require(bool& ok, int accepted) { ok = ok && accepted == 1; }

// Goes through the submatrix's setters in a fixed order, so that each keeps its refusal rules: the
// structural settings first (the coordinate dimension only takes once large indices are off).
bool applyRecord(ZetMatrixMediumInfo* info, ZetMatrixGlobalParameters* g, bool withCodeParameters) {
  // One flag for the whole record. The order of the calls below matters, because a setter can
  // refuse a value that depends on settings made before it.
  bool ok = true;
  require(ok, info->setMatrixType(g->_matrixType));
  require(ok, info->setAllowLargeIndices(g->_allowLargeIndices));
  require(ok, info->setCoordinateDimension(g->_coordinateDimension));
  // This setter is not passed through require, so its result cannot make ok false. The same holds
  // for the update file name, skill level, successor method and every MIDI or language setter
  // below.
  info->setMemorySearchMethod(g->_memorySearchMethod);
  require(ok, info->setIsPhraseMatrix(g->_isPhraseMatrix));
  require(ok, info->setPreProcessingType(g->_preProcessingType));
  info->setNameOfUpdateFile(g->_nameOfUpdateFile);
  require(ok, info->setMaxPhraseLengthForUpdateWithSequence(g->_maxPhraseLengthForUpdateWithSequence));
  require(ok, info->setUseStartOfSequence(g->_useStartOfSequence));
  require(ok, info->setUseEndOfSequence(g->_useEndOfSequence));
  require(ok, info->setUsePhrasesForUpdateMatrixWithLongANSIText(g->_usePhrasesForUpdateMatrixWithLongANSIText));
  info->setSkillOutputLevel(g->_skillOutputLevel);
  info->setSucessorMethod(g->_successorMethod);
  require(ok, info->setRestartWithTrueStartItem(g->_restartWithTrueStartItem));
  require(ok, info->setEnableStopItem(g->_enableStopItem));
  require(ok, info->setIncludeOverdeterminedRules(g->_includeOverdeterminedRules));
  require(ok, info->setAddUpdateInfo(g->_addUpdateInfo));
  require(ok, info->setAddSequenceToUpdateInfo(g->_addSequenceToUpdateInfo));
  require(ok, info->setAddSequenceToUpdateInfoMode(g->_addSequenceToUpdateInfoMode));
  info->setMidiTimeSignatureNom(g->_midiTimeSignatureNom);
  info->setMidiTimeSignatureDenom(g->_midiTimeSignatureDenom);
  info->setLanguage(g->_language);
  info->setMidiSubType(g->_midiSubType);
  info->setMidiNoteOnQuantization(g->_midiNoteOnQuantization);
  info->setMidiDurationQuantization(g->_midiDurationQuantization);
  info->setMidiTrackAnalyze(g->_midiTrackAnalyze);
  info->setMusicStyle(static_cast<int>(g->_musicStyle));
  info->setMidiSoundID(static_cast<int>(g->_midiSoundID));
  info->setMidiChannelFilterArray(g->_midiChannelFilter);
  // The symbol-matrix path returns here, so the current submatrix's ocron and gocron settings stay
  // unchanged.
  if (!withCodeParameters) return ok;
  // Aggregate initialisation is positional, so this list must follow the field order of
  // CodeParameterValues. A swapped pair would store one parameter under another's name without any
  // error.
  const zet::CodeParameterValues codes = {g->_ocronType,         g->_ocronEndSymbol,      g->_ocronAlgorithm,
                                          g->_gocronAlgorithm,     g->_gocronNumberBase,    g->_gocronASTERISKValue,
                                          g->_gocronPValue,        g->_gocronTWOValue,      g->_gocronPOWValue,
                                          g->_gocronQValue};
  // storeCodeParameters gives a bool, mapped to 1 or 0 to fit require.
  require(ok, zet::storeCodeParameters(info, codes) ? 1 : 0);
  return ok;
}

}  // namespace

int ZetMatrixMedium::applyGlobalMatrixProperties() {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  // Without an information record, nothing is changed and 0 is returned.
  if (info == nullptr) {
    dbPrintf(0, "applyGlobalMatrixProperties: no information record for matrix ID %d\n", _currentMatrixID);
    return 0;
  }
  // The keep-symbols setting below is copied even when some setter refused, so a result of 0 can
  // still leave the submatrix partly changed.
  const bool ok = applyRecord(info, getGlobalMatrixProperties(), true);
  setProfileKeepSymbols(getGlobalKeepSymbolsWhenRemoveOverdeterminedElements());
  return ok ? 1 : 0;
}

int ZetMatrixMedium::applyGlobalSymbolMatrixProperties() {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) {
    dbPrintf(0, "applyGlobalSymbolMatrixProperties: no information record for matrix ID %d\n", _currentMatrixID);
    return 0;
  }
  // Unlike applyGlobalMatrixProperties, this copies neither the code parameters nor the
  // keep-symbols setting.
  return applyRecord(info, getGlobalSymbolMatrixProperties(), false) ? 1 : 0;
}
