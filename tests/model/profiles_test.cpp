// Matrix type profiles: what each default setter stores, that its checker then accepts, the
// refusals and messages of setters and checkers, applying the global parameters, the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_test_util.h"
#include "zetmatrix/flat/flat_functions.h"

namespace {

// One row per profile: the calls and the values its submatrix form must leave.
struct ProfileCase {
  // Names the profile, serves as the test name and is the key that runChecker and applyProfile
  // look up.
  const char* name;
  // The submatrix setter takes a file name that becomes the name of the update file; null keeps
  // the old one.
  int (ZetMatrixMedium::*setDefault)(char*);
  int (ZetMatrixMedium::*setGlobal)();
  int (ZetMatrixMedium::*check)();
  int (ZetMatrixMedium::*checkGlobal)();
  // Values the profile leaves in the submatrix; all other settings are the ones expectProfile
  // checks for every profile alike.
  int coordinates, matrixType, preprocessing, useEnd, usePhrases, enableStop, successorMethod, nom, denom;
};

// Stringizes the profile name and pastes it into the names of the four member functions, so each
// row names its setters and checkers once.
#define ZET_CASE(P, ...)                                                                          \
  ProfileCase {                                                                                   \
    #P, &ZetMatrixMedium::setDefaultMatrixPropertiesFor##P, &ZetMatrixMedium::setGlobalDefaultMatrixPropertiesFor##P, \
        &ZetMatrixMedium::checkMatrixPropertiesFor##P, &ZetMatrixMedium::checkGlobalMatrixPropertiesFor##P, __VA_ARGS__ \
  }
// IntegerSeries, for example, means one coordinate, matrix type 2, preprocessing 1, no end item,
// no stop item and successor method 1.
const std::vector<ProfileCase> kCases = {
    ZET_CASE(Symbols, 1, 2, 0, 0, 0, 1, 3, 0, 0),
    ZET_CASE(MIDIElementsCDim2NoteNumberAndQuanta, 2, 1, 1, 1, 0, 1, 3, 4, 4),
    ZET_CASE(MIDIElementsCDim2NoteNumberAndModQuanta, 2, 1, 1002, 1, 0, 1, 3, 4, 4),
    ZET_CASE(MIDIElementsTriple_NDMT, 3, 4, 1003, 1, 0, 1, 3, 4, 4),
    ZET_CASE(MIDIElementsGMQuadruple_NDMTS, 4, 5, 1004, 1, 0, 1, 3, 4, 4),
    ZET_CASE(ANSIText, 1, 3, 1000, 1, 1, 1, 3, 0, 0),
    ZET_CASE(IntegerSeries, 1, 2, 1, 0, 0, 0, 1, 0, 0),
};
#undef ZET_CASE

// Moves every setting a profile stores away from its value, so a setter that forgets one shows.
void scramble(ZetMatrixMedium* m) {
  // Type 9 matches no profile, so a setter that leaves the type alone fails the check.
  m->setMatrixType(9);
  m->setAllowLargeIndices(1);  // coordinate dimension 2 with large indices
  m->setMemorySearchMethod(3);
  m->setIsPhraseMatrix(0);
  m->setPreProcessingType(7);
  m->setMaxPhraseLengthForUpdateWithSequence(12);
  m->setUseStartOfSequence(0);
  // Inverts whatever value is stored, so the result differs from what any profile expects.
  m->setUseEndOfSequence(m->getUseEndOfSequence() ? 0 : 1);
  m->setUsePhrasesForUpdateMatrixWithLongANSIText(0);
  m->setIncludeOverdeterminedRules(0);
  m->setRestartWithTrueStartItem(0);
  m->setEnableStopItem(0);
  m->setSucessorMethod(2);
  m->setLanguage(5);
  m->setMidiTimeSignatureNom(7);
  m->setMidiTimeSignatureDenom(8);
  m->setMidiSubType(2);
  m->setMusicStyle(3);
  m->setMidiSoundID(9);
  m->setMidiNoteOnQuantization(32);
  m->setMidiDurationQuantization(8);
  m->setMidiTrackAnalyze(1);
  m->setAddUpdateInfo(1);
  m->setAddSequenceToUpdateInfo(1);
  m->setAddSequenceToUpdateInfoMode(1);
  // All channels are set to 1; every profile must clear all 16 back to 0.
  char filter[16];
  std::memset(filter, 1, sizeof filter);
  m->setMidiChannelFilterArray(filter);
  // A profile must keep the skill level, so expectProfile expects the 5 set here.
  m->setSkillOutputLevel(5);
}

// The phrase length and the restart flag differ between the submatrix form and the global form, so
// the caller passes them in.
void expectProfile(ZetMatrixMedium* m, const ProfileCase& c, int phraseLength, int restart = 1) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(m->getCoordinateDimension(), c.coordinates);
  EXPECT_EQ(m->getAllowLargeIndices(), 0);
  EXPECT_EQ(m->getMatrixType(), c.matrixType);
  EXPECT_EQ(m->getPreProcessingType(), c.preprocessing);
  EXPECT_EQ(m->getIsPhraseMatrix(), 1);
  EXPECT_EQ(m->getMemorySearchMethod(), 1);
  EXPECT_EQ(m->getUseStartOfSequence(), 1);
  EXPECT_EQ(m->getUseEndOfSequence(), c.useEnd);
  EXPECT_EQ(m->getUsePhrasesForUpdateMatrixWithLongANSIText(), c.usePhrases);
  EXPECT_EQ(m->getIncludeOverdeterminedRules(), 1);
  EXPECT_EQ(m->getRestartWithTrueStartItem(), restart);
  EXPECT_EQ(m->getEnableStopItem(), c.enableStop);
  EXPECT_EQ(m->getSuccessorMethod(), c.successorMethod);
  EXPECT_EQ(m->getMaxPhraseLengthForUpdateWithSequence(), phraseLength);
  EXPECT_EQ(m->getLanguage(), 0);
  EXPECT_EQ(m->getMidiTimeSignatureNom(), c.nom);
  EXPECT_EQ(m->getMidiTimeSignatureDenom(), c.denom);
  EXPECT_EQ(m->getMidiSubType(), 0);
  EXPECT_EQ(m->getMusicStyle(), 0);
  EXPECT_EQ(m->getMidiSoundID(), 0);
  EXPECT_EQ(m->getMidiNoteOnQuantization(), 16);
  EXPECT_EQ(m->getMidiDurationQuantization(), 16);
  EXPECT_EQ(m->getMidiTrackAnalyze(), 2);
  EXPECT_EQ(m->getAddUpdateInfo(), 0);
  EXPECT_EQ(m->getAddSequenceToUpdateInfo(), 0);
  EXPECT_EQ(m->getAddSequenceToUpdateInfoMode(), 0);
  const unsigned char* filter = m->getMidiChannelFilterArray();
  // The setter must clear every channel of the filter.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(filter[k], 0) << "channel " << k;
  EXPECT_EQ(m->getSkillOutputLevel(), 5);  // not part of any profile
  // The kernel follows the coordinate dimension the profile set.
  ASSERT_NE(m->getKernelOriginalSequence(), nullptr);
  // The kernel entry at index coordinates - 1 must exist after the profile sets the coordinate
  // dimension.
  EXPECT_NE(m->getKernelOriginalSequence()[c.coordinates - 1], nullptr);
}

class EveryProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(EveryProfile, SubmatrixFormStoresTheProfileAndItsCheckerAcceptsIt) {
  const ProfileCase& c = GetParam();
  MediumPtr m = newMedium();
  {
    // Level -1 keeps the messages of the scrambling setters out of the output.
    CapturedOutput quiet(-1);
    scramble(m.get());
  }
  char name[] = "corpus/piece.mid";
  // Calls the profile's setter through the member pointer on the raw medium.
  EXPECT_EQ((m.get()->*c.setDefault)(name), 1);
  // Integer series keep the phrase length the host chose; the others learn phrases of 64.
  expectProfile(m.get(), c, std::string(c.name) == "IntegerSeries" ? 12 : 64);
  // The setter stores the name it was given.
  EXPECT_STREQ(m->getNameOfUpdateFile(), "corpus/piece.mid");
  // At debug level 9 every message would show, so empty output means the checker found nothing at
  // all.
  CapturedOutput out(9);
  EXPECT_EQ((m.get()->*c.check)(), 1);
  EXPECT_EQ(out.text(), "");
}

TEST_P(EveryProfile, GlobalFormAppliedToAFreshSubmatrixPassesBothCheckers) {
  const ProfileCase& c = GetParam();
  MediumPtr m = newMedium();
  // The global setter must clear this name, as the check below shows.
  m->setGlobalNameOfUpdateFile(const_cast<char*>("old.mid"));
  // The skill level goes through the apply step and must arrive as 5.
  m->setGlobalSkillOutputLevel(5);
  EXPECT_EQ((m.get()->*c.setGlobal)(), 1);
  EXPECT_STREQ(m->getGlobalNameOfUpdateFile(), "");
  {
    CapturedOutput out(9);
    EXPECT_EQ((m.get()->*c.checkGlobal)(), 1);
    EXPECT_EQ(out.text(), "");
  }
  // Submatrix 2 is empty, so the apply step may change its structure.
  m->setCurrentMatrixID(2);
  {
    CapturedOutput quiet(-1);
    scramble(m.get());
    // The coordinate dimension only follows once large indices are off again: that is the order
    // of the apply step, and it must succeed on an empty submatrix.
    EXPECT_EQ(m->applyGlobalMatrixProperties(), 1);
  }
  // The global integer-series profile lets generation restart freely and keeps the global phrase
  // length (64 by default).
  const bool integerSeries = std::string(c.name) == "IntegerSeries";
  // For IntegerSeries the global form expects restart 0; every other profile expects 1.
  expectProfile(m.get(), c, 64, integerSeries ? 0 : 1);
  EXPECT_EQ((m.get()->*c.check)(), 1);
}

// The profile names contain only letters, digits and underscores, so they serve as test names.
INSTANTIATE_TEST_SUITE_P(Profiles, EveryProfile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST(Profiles, SetterOnASubmatrixWithElementsRefusesAsAWholeWithItsOwnName) {
  MediumPtr m = newMedium();
  int v[] = {3};
  // One stored vector makes the submatrix non-empty.
  ASSERT_EQ(m->writeMatrixData(v, 1, 0, 1, 1), 1);
  const int type = m->getMatrixType(), pre = m->getPreProcessingType(), language = m->getLanguage();
  m->setLanguage(5);
  CapturedOutput out(0);
  // Each setter fails with 0 and prints its own name in the message.
  EXPECT_EQ(m->setDefaultMatrixPropertiesForANSIText(const_cast<char*>("x")), 0);
  EXPECT_EQ(m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr), 0);
  EXPECT_EQ(out.text(),
            "setDefaultMatrixPropertiesForANSIText: can only be applied for an empty matrix\n"
            "setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT: can only be applied for an empty matrix\n");
  // A refused setter changes nothing: type and preprocessing stay as they were.
  EXPECT_EQ(m->getMatrixType(), type);
  EXPECT_EQ(m->getPreProcessingType(), pre);
  // The language set after the write stays 5, so the setter changed no field at all.
  EXPECT_EQ(m->getLanguage(), 5);
  // Checks that 5 is not the default, so that the check above proves something.
  EXPECT_NE(language, 5);
  // A refused setter also does not take the name x.
  EXPECT_STREQ(m->getNameOfUpdateFile(), "");
}

TEST(Profiles, TripleWithoutNameKeepsTheUpdateFileName) {
  MediumPtr m = newMedium();
  m->setNameOfUpdateFile(const_cast<char*>("kept.mid"));
  // With null as the name, the profile is applied but the update file name stays kept.mid.
  EXPECT_EQ(m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr), 1);
  EXPECT_EQ(m->getCoordinateDimension(), 3);
  EXPECT_EQ(m->getMatrixType(), 4);
  EXPECT_EQ(m->getPreProcessingType(), 1003);
  EXPECT_EQ(m->getMidiTimeSignatureNom(), 4);
  EXPECT_EQ(m->getMidiTimeSignatureDenom(), 4);
  EXPECT_STREQ(m->getNameOfUpdateFile(), "kept.mid");
}

TEST(Profiles, CodeParametersGoToTheGlobalParametersForSymbolsAndToTheSubmatrixForIntegerSeries) {
  MediumPtr m = newMedium();
  m->setGlobalOcronType(7);
  m->setGlobalGocronQValue(9);
  m->setOcronType(7);
  m->setGocronQValue(9);
  // Symbols resets the global code parameters to 4 and leaves those of the submatrix at 7.
  ASSERT_EQ(m->setDefaultMatrixPropertiesForSymbols(nullptr), 1);
  EXPECT_EQ(m->getGlobalOcronType(), 4);
  EXPECT_EQ(m->getGlobalGocronQValue(), 4);
  EXPECT_EQ(m->getOcronType(), 7);  // the submatrix keeps its own
  m->setGlobalOcronType(7);
  // IntegerSeries does it the other way round: the submatrix gets 4, the global type stays 7.
  ASSERT_EQ(m->setDefaultMatrixPropertiesForIntegerSeries(nullptr), 1);
  EXPECT_EQ(m->getOcronType(), 4);
  EXPECT_EQ(m->getGocronQValue(), 4);
  EXPECT_EQ(m->getGlobalOcronType(), 7);
  // The MIDI profiles leave both alone.
  m->setCurrentMatrixID(1);
  m->setOcronType(7);
  // ANSIText on submatrix 1 changes neither the submatrix nor the global code parameters.
  ASSERT_EQ(m->setDefaultMatrixPropertiesForANSIText(nullptr), 1);
  EXPECT_EQ(m->getOcronType(), 7);
  EXPECT_EQ(m->getGlobalOcronType(), 7);
}

TEST(Profiles, GlobalFormsDifferWhereTheyShould) {
  MediumPtr m = newMedium();
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(20);
  m->setGlobalOcronType(7);
  // The global integer-series form sets restart 0, keeps the phrase length 20 set before and sets
  // the code type to 4.
  m->setGlobalDefaultMatrixPropertiesForIntegerSeries();
  EXPECT_EQ(m->getGlobalRestartWithTrueStartItem(), 0);
  EXPECT_EQ(m->getGlobalMaxPhraseLengthForUpdateWithSequence(), 20);
  EXPECT_EQ(m->getGlobalOcronType(), 4);
  EXPECT_EQ(m->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
  m->setGlobalOcronType(7);
  // The global ANSIText form sets the phrase length to 64, sets restart and the keep-symbols flag
  // to 1, and keeps code type 7.
  m->setGlobalDefaultMatrixPropertiesForANSIText();
  EXPECT_EQ(m->getGlobalRestartWithTrueStartItem(), 1);
  EXPECT_EQ(m->getGlobalMaxPhraseLengthForUpdateWithSequence(), 64);
  EXPECT_EQ(m->getGlobalOcronType(), 7);
  EXPECT_EQ(m->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements(), 1);
  m->setGlobalKeepSymbolsWhenRemoveOverdeterminedElements(0);
  m->setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS();  // leaves the flag
  EXPECT_EQ(m->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
  // The global Symbols form resets the code type to 4, as the submatrix form does for
  // IntegerSeries.
  m->setGlobalDefaultMatrixPropertiesForSymbols();
  EXPECT_EQ(m->getGlobalOcronType(), 4);
  // The ordinary global form never touches the symbol-level record.
  EXPECT_EQ(m->getGlobalSymbolIsPhraseMatrix(), 0);
}

TEST(Profiles, SymbolLevelGlobalProfileAndItsChecker) {
  MediumPtr m = newMedium();
  {
    CapturedOutput out(0);
    // In the fresh symbol record isPhraseMatrix is 0, which the checker refuses with an error.
    EXPECT_EQ(m->checkGlobalSymbolMatrixPropertiesForSymbols(), 0);  // isPhraseMatrix 0 by default
    EXPECT_EQ(out.text(), "error: checkGlobalSymbolMatrixPropertiesForSymbols: isPhraseMatrix illegal: 0\n");
  }
  m->setGlobalSymbolMidiTimeSignatureNom(3);
  m->setGlobalSymbolUsePhrasesForUpdateMatrixWithLongANSIText(1);
  // The reduced profile sets isPhraseMatrix, the end item and the keep-symbols flag but leaves the
  // numerator 3 and the phrases flag 1.
  EXPECT_EQ(m->setGlobalSymbolDefaultMatrixPropertiesForSymbols(), 1);
  EXPECT_EQ(m->getGlobalSymbolIsPhraseMatrix(), 1);
  EXPECT_EQ(m->getGlobalSymbolUseEndOfSequence(), 0);
  EXPECT_EQ(m->getGlobalSymbolKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
  EXPECT_EQ(m->getGlobalSymbolMidiTimeSignatureNom(), 3);  // the reduced profile leaves MIDI fields
  EXPECT_EQ(m->getGlobalSymbolUsePhrasesForUpdateMatrixWithLongANSIText(), 1);
  EXPECT_EQ(m->checkGlobalSymbolMatrixPropertiesForSymbols(), 1);
  // Setting the symbol record does not touch the ordinary global record.
  EXPECT_EQ(m->getGlobalIsPhraseMatrix(), 0);  // the ordinary record is untouched
}

// ---- checkers ----

TEST(ProfileCheckers, IntegerSeriesOnlyWarnsAboutTheCoordinateDimension) {
  MediumPtr m = newMedium();
  ASSERT_EQ(m->setDefaultMatrixPropertiesForIntegerSeries(nullptr), 1);
  // The coordinate dimension can still be changed while the submatrix is empty.
  ASSERT_EQ(m->setCoordinateDimension(2), 1);
  m->setPreProcessingType(1234);  // not tested for integer series
  CapturedOutput out(1);
  // For this profile a wrong coordinate dimension is only a warning, so the check still returns 1.
  EXPECT_EQ(m->checkMatrixPropertiesForIntegerSeries(), 1);
  EXPECT_EQ(out.text(), "warning: checkMatrixPropertiesForIntegerSeries: CoordinateDimension illegal: 2\n");
}

TEST(ProfileCheckers, SignatureNumeratorOfFortyFailsTheQuantaProfileAtLevelOne) {
  MediumPtr m = newMedium();
  ASSERT_EQ(m->setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(nullptr), 1);
  // 40 is a numerator this checker refuses.
  m->setMidiTimeSignatureNom(40);
  // A sound ID of 20 would give a message of its own; the output below holds only the numerator
  // line, so checking stopped there.
  m->setMidiSoundID(20);  // later test: must not be reached
  {
    CapturedOutput out(1);
    EXPECT_EQ(m->checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(), 0);
    EXPECT_EQ(out.text(), "error: checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta: signatureNom illegal: 40\n");
  }
  // At level 0 the level 1 message is not printed, yet the result is still 0.
  CapturedOutput quiet(0);  // MIDI-field messages are level 1
  EXPECT_EQ(m->checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(), 0);
  EXPECT_EQ(quiet.text(), "");
}

TEST(ProfileCheckers, AnsiTextPreprocessingRule) {
  MediumPtr m = newMedium();
  ASSERT_EQ(m->setDefaultMatrixPropertiesForANSIText(nullptr), 1);
  // Both 0 and 1000 pass the ANSIText check.
  for (int accepted : {0, 1000}) {
    m->setPreProcessingType(accepted);
    EXPECT_EQ(m->checkMatrixPropertiesForANSIText(), 1) << accepted;
  }
  // Type 1, differences, fails it.
  m->setPreProcessingType(1);
  CapturedOutput out(0);
  EXPECT_EQ(m->checkMatrixPropertiesForANSIText(), 0);
  EXPECT_EQ(out.text(), "error: checkMatrixPropertiesForANSIText: preprocessing illegal: 1\n");
}

// One wrong setting per row; the checker's result and its exact message at debug level 9.
struct MessageCase {
  const char* profile;
  // Changes one setting after the profile was applied.
  void (*spoil)(ZetMatrixMedium*);
  // Picks the global setter and checker instead of the submatrix ones.
  bool global;
  // The expected return; a warning can still come with 0, as with denominator 64.
  int result;
  const char* message;
};

// An unknown name gives -1, which no row expects, so a typo in a row fails its test.
int runChecker(ZetMatrixMedium* m, const std::string& profile, bool global) {
  for (const ProfileCase& c : kCases)
    if (profile == c.name) return (m->*(global ? c.checkGlobal : c.check))();
  return -1;
}
// An unknown name applies nothing; runChecker then catches the row.
void applyProfile(ZetMatrixMedium* m, const std::string& profile, bool global) {
  for (const ProfileCase& c : kCases)
    if (profile == c.name) global ? (void)(m->*c.setGlobal)() : (void)(m->*c.setDefault)(nullptr);
}

class CheckerMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(CheckerMessages, ExactMessageAndResult) {
  const MessageCase& c = GetParam();
  MediumPtr m = newMedium();
  // The profile is applied first, so the spoiled setting is the only one that differs.
  applyProfile(m.get(), c.profile, c.global);
  c.spoil(m.get());
  CapturedOutput out(9);
  EXPECT_EQ(runChecker(m.get(), c.profile, c.global), c.result);
  EXPECT_EQ(out.text(), c.message);
}

// Rows with result 1 and empty output show a setting the checker does not test.
const MessageCase kMessages[] = {
    {"Symbols", [](ZetMatrixMedium* m) { m->setMatrixType(3); }, false, 0,
     "error: checkMatrixPropertiesForSymbols: matrixType is not ZetMatrixTypeIntegerSeries: 3\n"},
    {"Symbols", [](ZetMatrixMedium* m) { m->setUsePhrasesForUpdateMatrixWithLongANSIText(1); }, false, 1, ""},
    {"Symbols",
     [](ZetMatrixMedium* m) {
       // Two warnings in one row show that a warning does not end the check: both lines appear.
       m->setMidiTimeSignatureNom(33);
       m->setMidiSubType(-1);
     },
     false, 1,
     "warning: checkMatrixPropertiesForSymbols: signatureNom illegal: 33\n"
     "warning: checkMatrixPropertiesForSymbols: midiSubType <0: -1\n"},
    {"MIDIElementsCDim2NoteNumberAndModQuanta", [](ZetMatrixMedium* m) { m->setMidiTimeSignatureNom(-1); }, false,
     0, "error: checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta: signatureNom illegal: -1\n"},
    {"MIDIElementsCDim2NoteNumberAndModQuanta", [](ZetMatrixMedium* m) { m->setMidiTimeSignatureDenom(64); }, false,
     0, "warning: checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta: signatureDeNom illegal: 64\n"},
    {"MIDIElementsCDim2NoteNumberAndModQuanta", [](ZetMatrixMedium* m) { m->setMatrixType(4); }, false, 0,
     "error: checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta: matrixType is not "
     "ZetMatrixTypeMIDINoteAndQuanta: 4\n"},
    {"MIDIElementsCDim2NoteNumberAndQuanta", [](ZetMatrixMedium* m) { m->setMusicStyle(-2); }, false, 0,
     "error: checkMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta: musicStyle <0: -2\n"},
    {"MIDIElementsTriple_NDMT", [](ZetMatrixMedium* m) { m->setMidiSoundID(17); }, false, 0,
     "warning: checkMatrixPropertiesForMIDIElementsTriple_NDMT: midiSoundID <0: 17\n"},
    {"MIDIElementsTriple_NDMT", [](ZetMatrixMedium* m) { m->setPreProcessingType(1004); }, false, 0,
     "error: checkMatrixPropertiesForMIDIElementsTriple_NDMT: preprocessing illegal: 1004\n"},
    {"MIDIElementsGMQuadruple_NDMTS", [](ZetMatrixMedium* m) { m->setMemorySearchMethod(4); }, false, 0,
     "error: checkMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS: memorySearch Method illegal: 4\n"},
    {"ANSIText", [](ZetMatrixMedium* m) { m->getMatrixMediumInfo()->setUsePhrasesForUpdateMatrixWithLongANSIText(1); },
     false, 1, ""},
    {"ANSIText", [](ZetMatrixMedium* m) { m->setMatrixType(2); }, false, 0,
     "error: checkMatrixPropertiesForANSIText: matrixType is not 3: 2\n"},
    {"IntegerSeries", [](ZetMatrixMedium* m) { m->setMatrixType(3); }, false, 0,
     "error: checkMatrixPropertiesForIntegerSeries: matrixType is not 3: 3\n"},
    {"IntegerSeries", [](ZetMatrixMedium* m) { m->setMidiSoundID(99); }, false, 1, ""},  // sound not tested
    // Global checkers: their own names, the same rules on the global parameters, MIDI fields as warnings.
    {"Symbols", [](ZetMatrixMedium* m) { m->setGlobalMaxPhraseLengthForUpdateWithSequence(0); }, true, 0,
     "error: checkGlobalMatrixPropertiesForSymbols: getMaxPhraseLengthForUpdateWithSequence illegal: 0\n"},
    {"ANSIText", [](ZetMatrixMedium* m) { m->setGlobalUsePhrasesForUpdateMatrixWithLongANSIText(2); }, true, 0,
     "warning: checkGlobalMatrixPropertiesForANSIText: UsePhrasesForUpdateWithLongANSIText illegal: 2\n"},
    {"MIDIElementsCDim2NoteNumberAndQuanta", [](ZetMatrixMedium* m) { m->setGlobalMidiTimeSignatureNom(40); }, true,
     0, "warning: checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta: signatureNom illegal: 40\n"},
    {"MIDIElementsGMQuadruple_NDMTS", [](ZetMatrixMedium* m) { m->setGlobalSuccessorMethod(4); }, true, 0,
     "error: checkGlobalMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS: successorMethod illegal: 4\n"},
    {"IntegerSeries", [](ZetMatrixMedium* m) { m->setGlobalAddUpdateInfo(2); }, true, 0,
     "error: checkGlobalMatrixPropertiesForIntegerSeries: addUpdateInfo illegal: 2\n"},
    {"IntegerSeries", [](ZetMatrixMedium* m) { m->setGlobalAllowLargeIndices(1); }, true, 1,
     "warning: checkGlobalMatrixPropertiesForIntegerSeries: allowLargeIndices illegal: 1\n"},
};
// No name generator is given, so the rows are told apart by index.
INSTANTIATE_TEST_SUITE_P(Profiles, CheckerMessages, testing::ValuesIn(kMessages));

TEST(ProfileCheckers, StopAtTheFirstFatalTestAndNeverChangeSettings) {
  MediumPtr m = newMedium();
  ASSERT_EQ(m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr), 1);
  // isPhraseMatrix 0, matrix type 1 and update info 1 are three errors; only the first one tested
  // is reported.
  m->setIsPhraseMatrix(0);
  m->setMatrixType(1);
  m->setAddUpdateInfo(1);
  CapturedOutput out(9);
  EXPECT_EQ(m->checkMatrixPropertiesForMIDIElementsTriple_NDMT(), 0);
  EXPECT_EQ(out.text(), "error: checkMatrixPropertiesForMIDIElementsTriple_NDMT: isPhraseMatrix illegal: 0\n");
  // The checker only reads the settings: the wrong values stay as they were.
  EXPECT_EQ(m->getIsPhraseMatrix(), 0);
  EXPECT_EQ(m->getMatrixType(), 1);
}

// ---- applying the global parameters ----

TEST(ApplyGlobal, NonEmptySubmatrixKeepsItsStructureButTakesTheRest) {
  MediumPtr m = newMedium();
  int v[] = {3};
  ASSERT_EQ(m->writeMatrixData(v, 1, 0, 1, 1), 1);
  // The global triple profile would change type, coordinate dimension and preprocessing, which a
  // submatrix holding data refuses.
  m->setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  m->setGlobalLanguage(7);
  m->setGlobalSkillOutputLevel(10);
  m->setGlobalNameOfUpdateFile(const_cast<char*>("global.mid"));
  CapturedOutput out(0);
  // The apply step returns 0 but goes on: each refused structural setter prints its message and
  // the other fields still arrive.
  EXPECT_EQ(m->applyGlobalMatrixProperties(), 0);
  const std::string text = out.text();
  EXPECT_NE(text.find("error: matrixType can only be set for an empty matrix!\n"), std::string::npos) << text;
  EXPECT_NE(text.find("error: setCoordinateDimension can only be set for an empty matrix!\n"), std::string::npos);
  EXPECT_NE(text.find("error: setPreProcessingType can only be set for an empty matrix!\n"), std::string::npos);
  // The structure stays as it was: one coordinate and type 0.
  EXPECT_EQ(m->getCoordinateDimension(), 1);
  EXPECT_EQ(m->getMatrixType(), 0);
  EXPECT_EQ(m->getLanguage(), 7);
  EXPECT_EQ(m->getSkillOutputLevel(), 10);
  // Fields that are not structural are taken from the global record despite the failures.
  EXPECT_STREQ(m->getNameOfUpdateFile(), "global.mid");
}

TEST(ApplyGlobal, SymbolFormTakesTheSymbolRecordWithoutCodeParameters) {
  MediumPtr m = newMedium();
  m->setGlobalSymbolDefaultMatrixPropertiesForSymbols();
  m->setGlobalSymbolOcronType(9);
  m->setGlobalSymbolMidiNoteOnQuantization(8);
  // The symbol apply takes the note-on quantization 8 from the symbol record but not its code type
  // 9, which stays 4.
  EXPECT_EQ(m->applyGlobalSymbolMatrixProperties(), 1);
  EXPECT_EQ(m->checkMatrixPropertiesForSymbols(), 1);
  EXPECT_EQ(m->getMidiNoteOnQuantization(), 8);
  EXPECT_EQ(m->getOcronType(), 4);
  m->setGlobalOcronType(9);
  // The ordinary apply does take the global code type.
  EXPECT_EQ(m->applyGlobalMatrixProperties(), 1);
  EXPECT_EQ(m->getOcronType(), 9);
}

// ---- the table and the flat functions ----

TEST(ShowBasicProperties, OneLinePerOccupiedSubmatrixAndTheCurrentIDStays) {
  MediumPtr m = newMedium();
  // Submatrix 2 gets the triple profile and one stored vector, so it is occupied and shows in the
  // table.
  m->setCurrentMatrixID(2);
  ASSERT_EQ(m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr), 1);
  m->setMidiSubType(2);
  m->setMusicStyle(3);
  m->setMidiSoundID(5);
  // Three coordinates per vector, as the triple profile sets.
  int v[] = {60, 0, 3072};
  ASSERT_EQ(m->writeMatrixData(v, 3, 0, 1, 1), 1);
  // The current ID is moved to 1 before the table, to show that printing it does not change the
  // ID.
  m->setCurrentMatrixID(1);
  // The table goes straight to stdout, so gtest's own capture is used instead of CapturedOutput.
  testing::internal::CaptureStdout();
  s_showBasicProperties_Medium(m.get());
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(m->getCurrentMatrixID(), 1);
  EXPECT_EQ(text.rfind("MATRIX BASIC PROPERTIES (max. no. of matrices: 4)\n", 0), 0u) << text;
  EXPECT_NE(text.find("type\t0=UNDEF,1=MIDI_2D,2=INT/SYMB,3=ANSI,4=MIDI_3D,5=MIDI_4D\n"), std::string::npos);
  EXPECT_NE(text.find("ID:\ttype\tcDim\tmSTyp\tsignat\tpProc\tphrLen\tcount\tlIndc\tOvdet\tmStyl/sID\n"),
            std::string::npos);
  // The row reads ID 2, type 4, three coordinates, subtype 2, signature 4/4, preprocessing 1003,
  // phrase length 64, one vector, no large indices, overdetermined rules 1 and style and sound
  // 3/5.
  EXPECT_NE(text.find("\n2\t4\t3\t2\t4/4\t1003\t64\t1\t0\t1\t3/5\n"), std::string::npos) << text;
  // Submatrix 0 holds nothing, so no line starts with its ID.
  EXPECT_EQ(text.find("\n0\t"), std::string::npos);  // empty submatrices are not listed
}

TEST(ProfileFlatFunctions, ForwardAndAnswerANullMatrix) {
  MediumPtr m = newMedium();
  // Each flat function forwards to the member of the same name and returns its result.
  EXPECT_EQ(s_setDefaultMatrixPropertiesForANSIText_Medium(m.get(), const_cast<char*>("t.txt")), 1);
  EXPECT_EQ(s_checkMatrixPropertiesForANSIText_Medium(m.get()), 1);
  // Symbols needs matrix type 2, so a submatrix set up for ANSIText fails this check.
  EXPECT_EQ(s_checkMatrixPropertiesForSymbols_Medium(m.get()), 0);
  EXPECT_EQ(s_setGlobalDefaultMatrixPropertiesForIntegerSeries_Medium(m.get()), 1);
  EXPECT_EQ(s_checkGlobalMatrixPropertiesForIntegerSeries_Medium(m.get()), 1);
  CapturedOutput out(0);
  // A null matrix returns 0 and prints a message, even at level 0.
  EXPECT_EQ(s_checkMatrixPropertiesForANSIText_Medium(nullptr), 0);
  EXPECT_EQ(s_applyGlobalMatrixProperties_Medium(nullptr), 0);
  EXPECT_NE(out.text(), "");
}

}  // namespace
