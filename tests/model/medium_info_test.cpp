// The medium information record: setter rules and messages, defaults, the file form (round trip,
// older versions, damage), the successor generator and the packing of the update sequence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model_test_util.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

namespace {

// An initialised record of submatrix 2; `filled` makes it non-empty (one write element).
struct Record {
  ZetMatrixMediumInfo info;
  // Record leaves submatrix ID 2 initialised, and both the setter table and the file tests build
  // on it; the same 2 comes back as the default kernel matrix handle and in the deinit message.
  explicit Record(bool filled = false) {
    EXPECT_EQ(info.initMatrixInfo(2), 1);
    // One write element is what the setters count as a non-empty matrix, so rows with filled set
    // reach the "only for an empty matrix" refusals and the non-empty warnings.
    if (filled) info.setNumberOfWriteElements(1);
  }
};

// ---- setters ----

struct SetterCase {
  // Becomes the test name suffix through the instantiation below, so each name must be unique and
  // made only of letters and digits.
  const char* name;
  // Answers the setter's result; for the skill and successor rows the lambda compares the answer
  // with an expected value, turning a match into the 1 that accepted rows must give.
  std::function<int(ZetMatrixMediumInfo&, int)> set;
  // Reads the member back; the PhraseLengthMaximalDimension row returns a comparison instead, so
  // its stored 1 means "equals getMaxDimOfMatrix()".
  std::function<int(ZetMatrixMediumInfo&)> get;
  // The argument for the setter, except that PhraseLengthAboveMaximalDimension adds it to
  // getMaxDimOfMatrix() and PhraseLengthMaximalDimension ignores it.
  int value;
  bool filled;
  // Refused rows keep the earlier value here, e.g. CoordinateIllegal still reads 1 after asking
  // for 65.
  int stored;  // the value afterwards
  // Compared as the whole captured text, so "" means the setter must print nothing; nullptr marks
  // the one row whose message ends in a computed number and is matched only by its prefix.
  const char* message;
};

// A plain function converts to the std::function member just as the lambdas do.
int flagOf(ZetMatrixMediumInfo& i) { return i.getAddUpdateInfo(); }

// A few rows pin order and scope: IsPhraseMatrixFilled passes the illegal 2, yet the empty-matrix
// message wins; PreProcessingAnyValue stores -77 because an empty matrix gets no range check;
// GocronQUnchangedOnFilled sets the value already held, 4, on a filled matrix and draws no
// message; the three skill rows all expect the answer 64, even when 10 is stored.
const SetterCase kSetters[] = {
    {"IsPhraseMatrixEmpty", [](auto& i, int v) { return i.setIsPhraseMatrix(v); },
     [](auto& i) { return i.getIsPhraseMatrix(); }, 1, false, 1, ""},
    {"IsPhraseMatrixIllegal", [](auto& i, int v) { return i.setIsPhraseMatrix(v); },
     [](auto& i) { return i.getIsPhraseMatrix(); }, 2, false, 0, "error: setIsPhraseMatrix illegal value: 2\n"},
    {"IsPhraseMatrixFilled", [](auto& i, int v) { return i.setIsPhraseMatrix(v); },
     [](auto& i) { return i.getIsPhraseMatrix(); }, 2, true, 0,
     "error: setIsPhraseMatrix can only be set for an empty matrix!\n"},
    {"PreProcessingFilled", [](auto& i, int v) { return i.setPreProcessingType(v); },
     [](auto& i) { return i.getPreProcessingType(); }, 1000, true, 0,
     "error: setPreProcessingType can only be set for an empty matrix!\n"},
    {"PreProcessingAnyValue", [](auto& i, int v) { return i.setPreProcessingType(v); },
     [](auto& i) { return i.getPreProcessingType(); }, -77, false, -77, ""},
    {"CoordinateIllegal", [](auto& i, int v) { return i.setCoordinateDimension(v); },
     [](auto& i) { return i.getCoordinateDimension(); }, 65, false, 1,
     "error: setCoordinateDimension :illegal value: 65\n"},
    {"CoordinateFilled", [](auto& i, int v) { return i.setCoordinateDimension(v); },
     [](auto& i) { return i.getCoordinateDimension(); }, 3, true, 1,
     "error: setCoordinateDimension can only be set for an empty matrix!\n"},
    {"PhraseLengthZero", [](auto& i, int v) { return i.setMaxPhraseLengthForUpdateWithSequence(v); },
     [](auto& i) { return i.getMaxPhraseLengthForUpdateWithSequence(); }, 0, false, 64,
     "error: setMaxPhraseLength: illegal value; 0\n"},
    {"PhraseLengthAboveMaximalDimension",
     [](auto& i, int v) { return i.setMaxPhraseLengthForUpdateWithSequence(i.getMaxDimOfMatrix() + v); },
     [](auto& i) { return i.getMaxPhraseLengthForUpdateWithSequence(); }, 1, false, 64, nullptr},
    {"PhraseLengthMaximalDimension",
     [](auto& i, int) { return i.setMaxPhraseLengthForUpdateWithSequence(i.getMaxDimOfMatrix()); },
     [](auto& i) { return i.getMaxPhraseLengthForUpdateWithSequence() == i.getMaxDimOfMatrix(); }, 0, false, 1, ""},
    {"UseStartWarnsOnFilled", [](auto& i, int v) { return i.setUseStartOfSequence(v); },
     [](auto& i) { return i.getUseStartOfSequence(); }, 0, true, 0,
     "warning: setUseStartOfSequence with new value applied to an non-empty matrix!\n"},
    {"UseEndIllegal", [](auto& i, int v) { return i.setUseEndOfSequence(v); },
     [](auto& i) { return i.getUseEndOfSequence(); }, -1, false, 1, "error: setUseEndOfSequence illegal value: -1\n"},
    {"UsePhrasesWarnsOnFilled", [](auto& i, int v) { return i.setUsePhrasesForUpdateMatrixWithLongANSIText(v); },
     [](auto& i) { return i.getUsePhrasesForUpdateMatrixWithLongANSIText(); }, 0, true, 0,
     "warning: setUsePhrasesForUpdateMatrixWithLongANSIText with new value applied to an non-empty matrix!\n"},
    {"AddUpdateInfoIllegal", [](auto& i, int v) { return i.setAddUpdateInfo(v); }, flagOf, 2, false, 0,
     "error: setAddUpdateInfo: illegal value; 2\n"},
    {"HasBeenChangedIllegal", [](auto& i, int v) { return i.setHasBeenChanged(v); },
     [](auto& i) { return i.getHasBeenChanged(); }, 3, false, 0, "error: setHasBeenChanged: illegal value; 3\n"},
    {"AddSequenceIllegal", [](auto& i, int v) { return i.setAddSequenceToUpdateInfo(v); },
     [](auto& i) { return i.getAddSequenceToUpdateInfo(); }, -1, false, 0,
     "error: setAddSequenceToUpdateInfo: illegal value; -1\n"},
    {"AddSequenceModeIllegal", [](auto& i, int v) { return i.setAddSequenceToUpdateInfoMode(v); },
     [](auto& i) { return i.getAddSequenceToUpdateInfoMode(); }, 5, false, 0,
     "error: setAddSequenceToUpdateInfoMode: illegal value; 5\n"},
    {"EnableStopIllegal", [](auto& i, int v) { return i.setEnableStopItem(v); },
     [](auto& i) { return i.getEnableStopItem(); }, 2, false, 1, "error: setEnableStopItem: illegal value; 2\n"},
    {"IncludeOverdeterminedIllegal", [](auto& i, int v) { return i.setIncludeOverdeterminedRules(v); },
     [](auto& i) { return i.getIncludeOverdeterminedRules(); }, 2, false, 1,
     "error: setincludeOverdeterminedRules: illegal value; 2\n"},
    {"IsOverDeterminedIllegal", [](auto& i, int v) { return i._setIsOverDetermined(v); },
     [](auto& i) { return i.getIsOverDetermined(); }, 2, false, 1, "error: _isOverDetermined: illegal value; 2\n"},
    {"RestartIllegal", [](auto& i, int v) { return i.setRestartWithTrueStartItem(v); },
     [](auto& i) { return i.getRestartWithTrueStartItem(); }, 2, false, 1,
     "error: restartWithTrueStartItem: illegal value; 2\n"},
    {"OcronTypeFilled", [](auto& i, int v) { return i.setOcronType(v); }, [](auto& i) { return i.getOcronType(); },
     9, true, 4, "error: setOcronType can only be set for an empty matrix!\n"},
    {"GocronQFilled", [](auto& i, int v) { return i.setGocronQValue(v); },
     [](auto& i) { return i.getGocronQValue(); }, 9, true, 4,
     "error: setGocronQValue can only be set for an empty matrix!\n"},
    {"GocronQUnchangedOnFilled", [](auto& i, int v) { return i.setGocronQValue(v); },
     [](auto& i) { return i.getGocronQValue(); }, 4, true, 4, ""},
    {"GocronPEmpty", [](auto& i, int v) { return i.setGocronPValue(v); },
     [](auto& i) { return i.getGocronPValue(); }, 11, false, 11, ""},
    {"SkillBelowZero", [](auto& i, int v) { return i.setSkillOutputLevel(v) == 64; },
     [](auto& i) { return i.getSkillOutputLevel(); }, -5, false, 64, ""},
    {"SkillAbovePhraseLength", [](auto& i, int v) { return i.setSkillOutputLevel(v) == 64; },
     [](auto& i) { return i.getSkillOutputLevel(); }, 1000, false, 64, ""},
    {"SkillInRange", [](auto& i, int v) { return i.setSkillOutputLevel(v) == 64; },
     [](auto& i) { return i.getSkillOutputLevel(); }, 10, false, 10, ""},
    {"SuccessorMethodZero", [](auto& i, int v) { return i.setSucessorMethod(v) == 3; },
     [](auto& i) { return i.getSuccessorMethod(); }, 0, false, 3, ""},
    {"SuccessorMethodSeven", [](auto& i, int v) { return i.setSucessorMethod(v) == 3; },
     [](auto& i) { return i.getSuccessorMethod(); }, 7, false, 3, ""},
    {"SuccessorMethodTwo", [](auto& i, int v) { return i.setSucessorMethod(v) == 2; },
     [](auto& i) { return i.getSuccessorMethod(); }, 2, false, 2, ""},
};

// The fixture adds nothing; it only fixes the parameter type to SetterCase.
class MediumInfoSetters : public testing::TestWithParam<SetterCase> {};

TEST_P(MediumInfoSetters, StoresOrRefusesWithItsMessage) {
  const SetterCase& c = GetParam();
  // The record is built before the capture opens, so initMatrixInfo's own output does not reach
  // the compared text.
  Record r(c.filled);
  CapturedOutput out(9);
  const int result = c.set(r.info, c.value);
  // Taken right after the set and before the getter runs, so only the setter's lines are compared.
  const std::string text = out.text();
  // Checked for refusals too: a refused value must leave the earlier value in place.
  EXPECT_EQ(c.get(r.info), c.stored);
  if (c.message == nullptr) {
    EXPECT_EQ(result, 0);
    // The full line ends with getMaxDimOfMatrix() + 1, which the table cannot spell out, so only
    // the fixed prefix is searched.
    EXPECT_NE(text.find("error: setMaxPhraseLength: illegal value; "), std::string::npos) << text;
    return;
  }
  EXPECT_EQ(text, c.message);
  // Refusals answer 0; accepted values and warnings answer 1.
  EXPECT_EQ(result, std::string(c.message).rfind("error", 0) == 0 ? 0 : 1);
}

// The lambda hands gtest the row's name, giving test names such as
// Setters/MediumInfoSetters.StoresOrRefusesWithItsMessage/UseEndIllegal.
INSTANTIATE_TEST_SUITE_P(Setters, MediumInfoSetters, testing::ValuesIn(kSetters),
                         [](const testing::TestParamInfo<SetterCase>& i) { return std::string(i.param.name); });

TEST(MediumInfo, CoordinateDimensionResizesTheKernelArrays) {
  Record r;
  ASSERT_EQ(r.info.setCoordinateDimension(2), 1);
  // In the packing test below a negative size is signed with |size| bytes per value, so each new
  // coordinate starts at signed 4-byte.
  EXPECT_EQ(r.info.getSizeOfCoordDimension(0), -4);
  EXPECT_EQ(r.info.getSizeOfCoordDimension(1), -4);
  // All three kernel arrays are indexed [coordinate][position] and must grow to two coordinate
  // rows.
  for (int** kernel : {r.info.getKernelOriginalSequence(), r.info.getKernelPreProcessedSequence(),
                       r.info.getKernelOriginalSequenceInitialValues()}) {
    ASSERT_NE(kernel, nullptr);
    for (int c = 0; c < 2; ++c) {
      ASSERT_NE(kernel[c], nullptr);
      // Index 255 is the last slot of the 256 internal length seen in the defaults; writing it
      // fails under a bounds checker if a row was allocated shorter.
      kernel[c][255] = 7;  // the whole capacity is there (ASan checks the bound)
      // The new rows come zero-filled, not only allocated.
      EXPECT_EQ(kernel[c][0], 0);
    }
  }
}

TEST(MediumInfo, NameOfUpdateFileKeepsAtMost255Characters) {
  Record r;
  const std::string longName(300, 'n');
  r.info.setNameOfUpdateFile(longName.c_str());
  // A 300-character name is cut to its first 255.
  EXPECT_EQ(std::string(r.info.getNameOfUpdateFile()), longName.substr(0, 255));
  // A null name leaves the stored one as it was: the length is still 255.
  r.info.setNameOfUpdateFile(nullptr);
  EXPECT_EQ(std::strlen(r.info.getNameOfUpdateFile()), 255u);
}

TEST(MediumInfo, DefaultsAfterInitMatrixInfo) {
  Record r;
  ZetMatrixMediumInfo& i = r.info;
  // Each pair is evaluated while the vector is built, so every getter runs before the first check
  // and one failure does not hide the rest.
  const std::vector<std::pair<const char*, int>> expected = {
      {"updateInfoType", i.getUpdateInfoType() == 1},
      {"updateIndex", i.getUpdateIndex() == 0},
      {"isPhraseMatrix", i.getIsPhraseMatrix() == 0},
      {"preProcessingType", i.getPreProcessingType() == 0},
      {"maxPhraseLength", i.getMaxPhraseLengthForUpdateWithSequence() == 64},
      {"internal lengths", i.getInternalLengthOfKernelOriginalSequence() == 256 &&
                               i.getInternalLengthOfKernelPreProcessedSequence() == 256},
      {"kernelMatrixHandle is the root", i.getKernelMatrixHandle() == 2},
      {"start/end/phrases", i.getUseStartOfSequence() == 1 && i.getUseEndOfSequence() == 1 &&
                                i.getUsePhrasesForUpdateMatrixWithLongANSIText() == 1},
      {"skill", i.getSkillOutputLevel() == 256},
      {"successorMethod", i.getSuccessorMethod() == 3},
      {"restart/stop/overdetermined", i.getRestartWithTrueStartItem() == 1 && i.getEnableStopItem() == 1 &&
                                          i.getIncludeOverdeterminedRules() == 1 && i.getIsOverDetermined() == 1},
      {"update flags", i.getAddUpdateInfo() == 0 && i.getAddSequenceToUpdateInfo() == 0 &&
                           i.getAddSequenceToUpdateInfoMode() == 0},
      {"random", i.getSuccessorRandomValue() == 31459 && i.getSuccessorRandomType() == 1},
      {"signature", i.getMidiTimeSignatureNom() == 4 && i.getMidiTimeSignatureDenom() == 4},
      {"midi", i.getLanguage() == 0 && i.getMidiSubType() == 0 && i.getMidiSoundID() == 0 &&
                   i.getMidiNoteOnQuantization() == 16 && i.getMidiDurationQuantization() == 16 &&
                   i.getMidiTrackAnalyze() == 2 && i.getMusicStyle() == 0},
      {"codes", i.getOcronType() == 4 && i.getOcronEndSymbol() == 10 && i.getOcronAlgorithm() == 0 &&
                    i.getGocronAlgorithm() == 0 && i.getGocronNumberBase() == 0 && i.getGocronASTERISKValue() == 0 &&
                    i.getGocronPValue() == 1 && i.getGocronTWOValue() == 2 && i.getGocronPOWValue() == 3 &&
                    i.getGocronQValue() == 4},
      {"no update sequence", i.getUpdateSequence() == nullptr && i.getLengthOfUpdateSequence() == 0},
      {"name empty", i.getNameOfUpdateFile()[0] == '\0'},
      {"changed", i.getHasBeenChanged() == 0},
  };
  // The label is streamed on failure because the bare bool would not show which default broke.
  for (const auto& [what, ok] : expected) EXPECT_TRUE(ok) << what;
  for (int k = 0; k < 16; ++k) EXPECT_EQ(i.getMidiChannelFilterArray()[k], 0);
  int n = -1;
  // n is seeded with -1 to prove the call writes the count; after init no dimension has been
  // checked, so it is 0 (fill raises it to 2 through checkMatrixDimension).
  ASSERT_NE(i.getRulesInDimension(&n), nullptr);
  EXPECT_EQ(n, 0);
  ASSERT_NE(i.getKernelOriginalSequence(), nullptr);
  // The kernel is allocated at its full 256 capacity by init itself, before any dimension is set.
  EXPECT_EQ(i.getKernelOriginalSequence()[0][255], 0);
}

TEST(MediumInfo, DeInitMarksEveryMember) {
  Record r;
  {
    CapturedOutput out(8);
    r.info.deInitMatrixInfo();
    EXPECT_NE(out.text().find("deInitMatrixInfo() for ID 2\n"), std::string::npos);
  }
  // Deinit gives members marker values instead of zeros: -1 for the successor method and ocron
  // type, 255 in the channel filter, 1 in the name's first byte, while the sound ID reads 0 and
  // the kernel pointer is released to null.
  EXPECT_EQ(r.info.getSuccessorMethod(), -1);
  EXPECT_EQ(r.info.getOcronType(), -1);
  EXPECT_EQ(r.info.getMidiSoundID(), 0);
  EXPECT_EQ(r.info.getMidiChannelFilterArray()[15], 255);
  EXPECT_EQ(r.info.getNameOfUpdateFile()[0], 1);
  EXPECT_EQ(r.info.getKernelOriginalSequence(), nullptr);
}

// ---- the successor generator ----

TEST(MediumInfo, SuccessorGeneratorFromItsSeed) {
  Record r;
  // The first advance from the default seed 31459 yields 292715034, and each later call goes on
  // from the value before.
  EXPECT_EQ(r.info.getSuccessorRandomValueAndAdvance(), 292715034);
  EXPECT_EQ(r.info.getSuccessorRandomValueAndAdvance(), 579606645);
  // Reading without advancing returns the last value produced, not the seed.
  EXPECT_EQ(r.info.getSuccessorRandomValue(), 579606645);
  MediumPtr m = newMedium();
  m->setCurrentMatrixID(1);
  // Submatrix 3 of a fresh medium starts from the same seed, so its first value matches the
  // record's first step; the plain getter then reports that value without a further advance.
  EXPECT_EQ(m->getSuccessorRandomValue(3), 292715034);
  EXPECT_EQ(m->getActualSuccessorRandomValue(3), 292715034);
  EXPECT_EQ(m->getSuccessorRandomValue(), 292715034);  // submatrix 1 has its own generator
}

// ---- the packed update sequence ----

struct PackCase {
  // The record keeps its default of one coordinate, so each value is one update item.
  std::vector<int> values;  // one coordinate
  // Expected size code: positive means unsigned with that many bytes, negative means signed; the
  // rows pin boundaries: 0..200 fits 1, adding -1 needs -2, -128..127 fits -1, 32766 with -32768
  // fits -2 but 32767 needs -4, and 2147483647 needs -8 once -1 is present.
  int size;
};

class UpdateSequencePacking : public testing::TestWithParam<PackCase> {};

TEST_P(UpdateSequencePacking, SmallestSizeThatHoldsTheCoordinate) {
  const PackCase& c = GetParam();
  Record r;
  std::vector<int> values = c.values;
  // A mode-0 call replaces any earlier sequence and picks the sizes afresh from these values.
  ASSERT_EQ(r.info.generateUpdateInfoSequence(values.data(), static_cast<int>(values.size())), 1);
  EXPECT_EQ(r.info.getSizeOfCoordDimension(0), c.size);
  const int n = static_cast<int>(values.size());
  // Four separator items follow the data, e.g. range(0, 200) has 201 values and a length of 205.
  EXPECT_EQ(r.info.getLengthOfUpdateSequence(), n + 4);
  const int bytes = c.size < 0 ? -c.size : c.size;
  EXPECT_EQ(r.info.getBytesPerUpdateItem(), bytes);
  // Little-endian values, then four separator items of the byte 10.
  const unsigned char* p = r.info.getUpdateSequence();
  for (int i = 0; i < n; ++i) {
    long long v = 0;
    // Only the low |size| bytes are copied into a zeroed 64-bit value, which gives the item's
    // value on a little-endian host.
    std::memcpy(&v, p + static_cast<size_t>(i) * bytes, static_cast<size_t>(bytes));
    // Shifting up and back down copies the top stored bit over the high bits, e.g. two bytes 0xFF
    // 0xFF become -1 rather than 65535.
    if (c.size < 0 && bytes < 8) v = (v << (64 - 8 * bytes)) >> (64 - 8 * bytes);  // sign-extend
    EXPECT_EQ(v, values[i]) << "item " << i;
  }
  // Every byte of the four separator items is 10, so with 2-byte items each separator reads
  // 0x0A0A.
  for (int k = 0; k < 4 * bytes; ++k) EXPECT_EQ(p[static_cast<size_t>(n) * bytes + k], 10);
}

// Both ends are included: range(0, 200) has 201 values.
std::vector<int> range(int low, int high) {
  std::vector<int> v;
  for (int x = low; x <= high; ++x) v.push_back(x);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Sizes, UpdateSequencePacking,
                         testing::Values(PackCase{range(0, 200), 1}, PackCase{range(-1, 200), -2},
                                         PackCase{{-128, 0, 127}, -1}, PackCase{{0, 65535}, 2},
                                         PackCase{{-32768, 32766}, -2}, PackCase{{-32768, 32767}, -4},
                                         PackCase{{0, 2147483647}, 4}, PackCase{{-1, 2147483647}, -8},
                                         PackCase{{-70000, 5}, -4}));

TEST(MediumInfo, UpdateSequenceModesReplaceOrAppend) {
  Record r;
  // With two coordinates each item holds two values, so 4 values make 2 items.
  ASSERT_EQ(r.info.setCoordinateDimension(2), 1);
  int first[] = {1, 2, 3, 4};
  ASSERT_EQ(r.info.generateUpdateInfoSequence(first, 4), 1);
  // 2 data items plus 4 separators gives 6.
  EXPECT_EQ(r.info.getLengthOfUpdateSequence(), 6);
  int second[] = {5, 6};
  ASSERT_EQ(r.info.generateUpdateInfoSequence(second, 2), 1);  // mode 0 replaces
  // 1 item plus 4 separators gives 5, and the first sequence is gone.
  EXPECT_EQ(r.info.getLengthOfUpdateSequence(), 5);
  // The total differs from the stored length: 3 matches the data items of both calls, 2 + 1, with
  // separators left out.
  EXPECT_EQ(r.info.getTotalLengthOfAllUpdateSequences(), 3);
  EXPECT_EQ(r.info.getUpdateSequence()[0], 5);
  // Mode 1 appends to the stored sequence instead of replacing it.
  ASSERT_EQ(r.info.setAddSequenceToUpdateInfoMode(1), 1);
  ASSERT_EQ(r.info.generateUpdateInfoSequence(first, 4), 1);  // appended after the separators
  // The stored 5 items plus 2 appended items and 4 new separators give 11.
  EXPECT_EQ(r.info.getLengthOfUpdateSequence(), 11);
  const unsigned char* p = r.info.getUpdateSequence();
  EXPECT_EQ(p[0], 5);
  // Items here are 2 bytes, one per coordinate: the data item fills bytes 0 to 1 and the
  // separators fill 2 to 9, so byte 8 is a separator.
  EXPECT_EQ(p[4 * 2], 10);
  // The appended data starts at item 5, byte 10, right after the old separators.
  EXPECT_EQ(p[5 * 2], 1);
  // Byte 13 is the second coordinate of item 6, i.e. the 4 of {3, 4}.
  EXPECT_EQ(p[5 * 2 + 3], 4);
  // A sequence that needs wider sizes is still packed in the stored ones, with the error lines.
  int wide[] = {1000, 1};
  CapturedOutput out(0);
  ASSERT_EQ(r.info.generateUpdateInfoSequence(wide, 2), 1);
  EXPECT_EQ(out.text(),
            "########## Error from generateUpdateInfoSequence: SizeOfCoordinateDimensions unexpected\n"
            "########## update sequence may contain invalid data...\n");
  // Appending keeps the sizes chosen by the last replacing call, -1 here, so 1000 does not fit;
  // the lines above are printed and the call still answers 1.
  EXPECT_EQ(r.info.getSizeOfCoordDimension(0), -1);
  // 11 + 1 item + 4 separators gives 16.
  EXPECT_EQ(r.info.getLengthOfUpdateSequence(), 16);
}

// ---- file form ----

// A temporary file removed at scope end.
struct TempFile {
  // std::tmpfile opens a binary read-write file that is deleted when closed or when the program
  // ends.
  FILE* file = std::tmpfile();
  ~TempFile() {
    if (file) std::fclose(file);
  }
  // Flushes pending writes, sizes the file from the end position and reads it whole; the position
  // is left at the end, so callers rewind before reading the record again.
  std::vector<unsigned char> bytes() {
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    std::vector<unsigned char> b(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), file), b.size());
    return b;
  }
  // Standard stdio cannot shrink a file, so a fresh temporary file takes the new bytes; rewinding
  // puts the next read at byte 0, and an empty vector leaves an empty file.
  void replace(const std::vector<unsigned char>& b) {
    std::fclose(file);
    file = std::tmpfile();
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), file);
    std::rewind(file);
  }
};

// A record with every member away from its default, a kernel and an update sequence.
void fill(ZetMatrixMediumInfo& i) {
  // Order matters: the setters that work only on an empty matrix (dimension, phrase flag,
  // preprocessing, ocron type, gocron Q) must run before the write-element count is set further
  // down.
  ASSERT_EQ(i.setCoordinateDimension(2), 1);
  ASSERT_EQ(i.setIsPhraseMatrix(1), 1);
  i.setPreProcessingType(1002);
  i.setNameOfUpdateFile("songs/a.mid");
  i.setMaxPhraseLengthForUpdateWithSequence(12);
  i.setUpdateIndex(3);
  i.setNumberOfRuleElements(5);
  i.setNumberOfUniqueRuleElements(6);
  i.setNumberOfOverDeterminedRules(7);
  i.setNumberOfStartElements(8);
  i.setKernelMatrixHandle(99);
  i.setUseStartOfSequence(0);
  i.setUseEndOfSequence(0);
  i.setUsePhrasesForUpdateMatrixWithLongANSIText(0);
  i.setSkillOutputLevel(9);
  i.setSucessorMethod(2);
  i.setRestartWithTrueStartItem(0);
  i.setEnableStopItem(0);
  i.setIncludeOverdeterminedRules(0);
  i._setIsOverDetermined(0);
  i.setAddUpdateInfo(1);
  i.setAddSequenceToUpdateInfo(1);
  i.setAddSequenceToUpdateInfoMode(1);
  // The value exceeds 32 bits, so the round trip also shows the random value is stored wider than
  // an int.
  i.setSuccessorRandomValue(123456789012LL);
  i.setSuccessorRandomType(2);
  i.setMidiTimeSignatureNom(3);
  i.setMidiTimeSignatureDenom(8);
  i.setLanguage(4);
  i.setMidiSubType(2);
  i.setMidiSoundID(7);
  i.setMidiNoteOnQuantization(32);
  i.setMidiDurationQuantization(8);
  i.setMidiTrackAnalyze(1);
  i.setMusicStyle(5);
  const char filter[16] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  i.setMidiChannelFilterArray(filter);
  i.setOcronType(6);
  i.setGocronQValue(11);
  i.setGocronNumberBase(10);
  // Each checked dimension adds an entry to the per-dimension rule and write-element arrays,
  // giving the count 2 seen below.
  ASSERT_EQ(i.checkMatrixDimension(0), 1);
  ASSERT_EQ(i.checkMatrixDimension(1), 1);
  int n = 0;
  // The returned arrays are writable in place; n receives the entry count on each call.
  i.getRulesInDimension(&n)[1] = 17;
  i.getWriteElementsInDimension(&n)[0] = 21;
  ASSERT_EQ(n, 2);
  // The kernel arrays are indexed [coordinate][position], and the lengths set afterwards mark how
  // many positions count: 2 for the original kernel, 1 for the preprocessed one.
  i.getKernelOriginalSequence()[0][0] = 60;
  i.getKernelOriginalSequence()[1][0] = 3072;
  i.getKernelOriginalSequence()[0][1] = 64;
  i.getKernelOriginalSequence()[1][1] = 1536;
  i.setLengthOfKernelOriginalSequence(2);
  i.getKernelPreProcessedSequence()[0][0] = 4;
  i.getKernelPreProcessedSequence()[1][0] = -1536;
  i.setLengthOfKernelPreProcessedSequence(1);
  int sequence[] = {60, 3072, 64, 1536, 67, 768};
  // 6 values over 2 coordinates are 3 items, so the stored length is 3 + 4 = 7, the figure the
  // older-version test expects.
  ASSERT_EQ(i.generateUpdateInfoSequence(sequence, 6), 1);
}

void expectSameMembers(ZetMatrixMediumInfo& a, ZetMatrixMediumInfo& b) {
// The macro streams the getter's name, so a failing compare names the member.
#define SAME(getter) EXPECT_EQ(a.getter(), b.getter()) << #getter
  SAME(getUpdateInfoType);
  SAME(getCoordinateDimension);
  SAME(getIsPhraseMatrix);
  SAME(getPreProcessingType);
  SAME(getMaxPhraseLengthForUpdateWithSequence);
  SAME(getUpdateIndex);
  SAME(getTotalLengthOfAllUpdateSequences);
  SAME(getLengthOfUpdateSequence);
  SAME(getNumberOfRuleElements);
  SAME(getNumberOfUniqueRuleElements);
  SAME(getNumberOfOverDeterminedRules);
  SAME(getNumberOfStartElements);
  SAME(getLengthOfKernelOriginalSequence);
  SAME(getLengthOfKernelPreProcessedSequence);
  SAME(getInternalLengthOfKernelOriginalSequence);
  SAME(getInternalLengthOfKernelPreProcessedSequence);
  SAME(getKernelMatrixHandle);
  SAME(getUseStartOfSequence);
  SAME(getUseEndOfSequence);
  SAME(getUsePhrasesForUpdateMatrixWithLongANSIText);
  SAME(getSkillOutputLevel);
  SAME(getSuccessorMethod);
  SAME(getRestartWithTrueStartItem);
  SAME(getEnableStopItem);
  SAME(getIncludeOverdeterminedRules);
  SAME(getIsOverDetermined);
  SAME(getAddUpdateInfo);
  SAME(getAddSequenceToUpdateInfo);
  SAME(getAddSequenceToUpdateInfoMode);
  SAME(getSuccessorRandomValue);
  SAME(getSuccessorRandomType);
  SAME(getMidiTimeSignatureNom);
  SAME(getMidiTimeSignatureDenom);
  SAME(getLanguage);
  SAME(getMidiSubType);
  SAME(getMidiSoundID);
  SAME(getMidiNoteOnQuantization);
  SAME(getMidiDurationQuantization);
  SAME(getMidiTrackAnalyze);
  SAME(getMusicStyle);
  SAME(getOcronType);
  SAME(getGocronNumberBase);
  SAME(getGocronQValue);
  SAME(getBytesPerUpdateItem);
#undef SAME
  EXPECT_STREQ(a.getNameOfUpdateFile(), b.getNameOfUpdateFile());
  EXPECT_EQ(0, std::memcmp(a.getMidiChannelFilterArray(), b.getMidiChannelFilterArray(), 16));
  int na = 0, nb = 0;
  const int* ra = a.getRulesInDimension(&na);
  const int* rb = b.getRulesInDimension(&nb);
  ASSERT_EQ(na, nb);
  for (int d = 0; d < na; ++d) {
    EXPECT_EQ(ra[d], rb[d]);
    // getWriteElementsInDimension also rewrites na and nb, with the same counts already checked
    // equal.
    EXPECT_EQ(a.getWriteElementsInDimension(&na)[d], b.getWriteElementsInDimension(&nb)[d]);
  }
  // The loop bounds come from a; b's dimension and kernel lengths were compared above, so both
  // records hold the same ranges.
  for (int c = 0; c < a.getCoordinateDimension(); ++c) {
    for (int k = 0; k < a.getLengthOfKernelOriginalSequence(); ++k) {
      EXPECT_EQ(a.getKernelOriginalSequence()[c][k], b.getKernelOriginalSequence()[c][k]);
      // The initial values come back as a copy of the stored original kernel.
      EXPECT_EQ(b.getKernelOriginalSequenceInitialValues()[c][k], a.getKernelOriginalSequence()[c][k]);
    }
    for (int k = 0; k < a.getLengthOfKernelPreProcessedSequence(); ++k)
      EXPECT_EQ(a.getKernelPreProcessedSequence()[c][k], b.getKernelPreProcessedSequence()[c][k]);
  }
}

int readInt32(const std::vector<unsigned char>& b, size_t at) {
  int v = 0;
  // Four bytes copied from the offset in host byte order; used for the record length at 0 and the
  // software version at 16.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A filled record written with its sequence: the bytes and where its medium part begins.
struct WrittenRecord {
  Record record;
  // The byte size of the base-level form of the same record, used as the offset where the medium
  // part starts in the full form.
  size_t medium = 0;
  std::vector<unsigned char> bytes;
  WrittenRecord() {
    fill(record.info);
    TempFile base;
    // The qualified call runs the base class's writer rather than the override, writing only the
    // base-level part.
    EXPECT_EQ(record.info.ZetMatrixBaseInfo::writeUpdateInfo(base.file, 1), 1);
    medium = base.bytes().size();
    TempFile f;
    EXPECT_EQ(record.info.writeUpdateInfo(f.file, 1), 1);
    bytes = f.bytes();
  }
};

TEST(MediumInfoFile, RoundTripWithAndWithoutTheUpdateSequence) {
  for (int withSequence : {1, 0}) {
    SCOPED_TRACE(withSequence);
    Record written;
    fill(written.info);
    TempFile f;
    ASSERT_EQ(written.info.writeUpdateInfo(f.file, withSequence), 1);
    const std::vector<unsigned char> bytes = f.bytes();
    // The first int holds the whole record's byte length, written once the rest is known, so it
    // equals the file size.
    EXPECT_EQ(readInt32(bytes, 0), static_cast<int>(bytes.size()));  // the patched record length
    // bytes() left the position at the end, so the file must be rewound before reading.
    std::rewind(f.file);
    ZetMatrixMediumInfo read;
    ASSERT_EQ(read.readUpdateInfo(f.file, withSequence), 1);
    // The reader must stop exactly at the end of the record, neither short of it nor past it.
    EXPECT_EQ(std::ftell(f.file), static_cast<long>(bytes.size()));
    expectSameMembers(written.info, read);
    if (withSequence == 1) {
      ASSERT_NE(read.getUpdateSequence(), nullptr);
      EXPECT_EQ(0, std::memcmp(read.getUpdateSequence(), written.info.getUpdateSequence(),
                               static_cast<size_t>(written.info.getLengthOfUpdateSequence()) *
                                   written.info.getBytesPerUpdateItem()));
    } else {
      EXPECT_EQ(read.getUpdateSequence(), nullptr);
    }
    // A record stored with its sequence and read without it skips the sequence.
    if (withSequence == 1) {
      std::rewind(f.file);
      ZetMatrixMediumInfo skipped;
      ASSERT_EQ(skipped.readUpdateInfo(f.file, 0), 1);
      EXPECT_EQ(skipped.getUpdateSequence(), nullptr);
      // Ending at the file's end shows the sequence bytes were stepped over rather than left
      // unread.
      EXPECT_EQ(std::ftell(f.file), static_cast<long>(bytes.size()));
    }
  }
}

// Offsets in the medium part of a record (after the basic record).
constexpr size_t kIsOverDetermined = 348, kAddSequencePair = 356, kCodeParameters = 428;

TEST(MediumInfoFile, OlderSoftwareVersionsLackTheirFields) {
  const WrittenRecord w;
  const size_t medium = w.medium;
  const std::vector<unsigned char>& current = w.bytes;
  TempFile f;
  // The current writer stamps version 120; the rows below overwrite it to make the reader take
  // older layouts.
  ASSERT_EQ(readInt32(current, 16), 120);  // software version
  // The fill's ocron type 6 at this offset confirms the offset used for the code parameters.
  ASSERT_EQ(readInt32(current, medium + kCodeParameters), 6);
  ASSERT_EQ(readInt32(current, medium + kAddSequencePair), 1);

  struct Version {
    int version;
    // Pairs of (offset in the medium part, byte count) to remove.
    std::vector<std::pair<size_t, size_t>> cut;  // byte ranges absent in that version
    bool hasOverDetermined, hasSequenceFlags, hasCodes;
  };
  // Each older version drops a superset of the next newer one: 111 lacks the 40 bytes of code
  // parameters, 100 also the 8 bytes of the two sequence flags, 88 also the 4-byte overdetermined
  // flag.
  const Version versions[] = {
      {111, {{kCodeParameters, 40}}, true, true, false},
      {100, {{kCodeParameters, 40}, {kAddSequencePair, 8}}, true, false, false},
      {88, {{kCodeParameters, 40}, {kAddSequencePair, 8}, {kIsOverDetermined, 4}}, false, false, false},
  };
  for (const Version& v : versions) {
    SCOPED_TRACE(v.version);
    std::vector<unsigned char> old = current;
    for (const auto& [at, length] : v.cut)  // ranges listed from the back
      old.erase(old.begin() + static_cast<long>(medium + at), old.begin() + static_cast<long>(medium + at + length));
    std::memcpy(old.data() + 16, &v.version, 4);
    f.replace(old);
    ZetMatrixMediumInfo read;
    ASSERT_EQ(read.readUpdateInfo(f.file, 1), 1);
    // The reader ends exactly at the shortened file's end, so it read none of the removed fields.
    EXPECT_EQ(std::ftell(f.file), static_cast<long>(old.size()));
    EXPECT_EQ(read.getIsOverDetermined(), 0);  // written as 0, and 0 when absent
    EXPECT_EQ(read.getAddSequenceToUpdateInfo(), v.hasSequenceFlags ? 1 : 0);
    EXPECT_EQ(read.getAddSequenceToUpdateInfoMode(), v.hasSequenceFlags ? 1 : 0);
    // Absent code parameters keep their defaults, 4 for both, instead of the filled 6 and 11.
    EXPECT_EQ(read.getOcronType(), v.hasCodes ? 6 : 4);
    EXPECT_EQ(read.getGocronQValue(), v.hasCodes ? 11 : 4);
    // The fill never sets P, so it reads 1 in every version.
    EXPECT_EQ(read.getGocronPValue(), 1);
    // Everything behind the missing fields is still in place.
    EXPECT_EQ(read.getSuccessorRandomValue(), 123456789012LL);
    EXPECT_EQ(read.getLanguage(), 4);
    EXPECT_EQ(read.getMidiChannelFilterArray()[15], 1);
    EXPECT_EQ(read.getKernelPreProcessedSequence()[1][0], -1536);
    // 3 items plus 4 separators, read correctly past the shifted offsets.
    EXPECT_EQ(read.getLengthOfUpdateSequence(), 7);
  }
}

TEST(MediumInfoFile, ReadingDefaultsOfABaseLevelRecord) {
  ZetMatrixBaseInfo basic;
  ASSERT_EQ(basic.initMatrixInfo(1), 1);
  TempFile f;
  ASSERT_EQ(basic.writeUpdateInfo(f.file, 0), 1);
  std::rewind(f.file);
  ZetMatrixMediumInfo read;
  // A base-level record read by the medium reader gets values that differ from initMatrixInfo's:
  // type 0 not 1, phrase length 0 not 64, skill 64 not 256, handle 0 not 2, overdetermined 0 not
  // 1.
  ASSERT_EQ(read.readUpdateInfo(f.file, 0), 1);
  EXPECT_EQ(read.getUpdateInfoType(), 0);
  EXPECT_EQ(read.getMaxPhraseLengthForUpdateWithSequence(), 0);
  EXPECT_EQ(read.getSkillOutputLevel(), 64);
  EXPECT_EQ(read.getKernelMatrixHandle(), 0);
  EXPECT_EQ(read.getIsOverDetermined(), 0);
  EXPECT_EQ(read.getSuccessorMethod(), 3);
  // The kernel is still allocated at the 256 capacity even though the record carries none.
  ASSERT_NE(read.getKernelOriginalSequence(), nullptr);
  EXPECT_EQ(read.getKernelOriginalSequence()[0][255], 0);
}

TEST(MediumInfoFile, DamagedRecordsAreRefused) {
  const WrittenRecord w;
  const size_t medium = w.medium;
  const std::vector<unsigned char>& good = w.bytes;
  TempFile f;
  // Eleven 4-byte head values end at byte 44, so coordinate 0's size sits at 44 and coordinate 1's
  // at 48.
  const size_t coordinateSizes = 44;  // after the eleven head values
  struct Damage {
    const char* what;
    size_t at;
    int value;
    const char* message;
  };
  // Each row overwrites one 4-byte field: 2 is outside the 0/1 phrase flag, 3 is no valid size,
  // INT32_MIN has no positive counterpart in int, and 2^19 kernel items or 2^28 update items need
  // more bytes than the file holds.
  const Damage damages[] = {
      {"phrase flag", medium + 4, 2, "ReadMatrixInfo:Illegal value for IsPhraseMatrix\n"},
      {"coordinate size", coordinateSizes, 3, "readUpdateInfo: illegal size 3 of coordinate 0"},
      {"coordinate size INT_MIN", coordinateSizes + 4, INT32_MIN, "readUpdateInfo: illegal size"},
      {"kernel length", medium + 272 + 24, 1 << 19, "kernel sequences of matrixID 2 are longer than the file"},
      {"update length", medium + 272, 1 << 28, "update sequence of matrixID 2 is longer than the file"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<unsigned char> bad = good;
    // Overwritten in place, so the file keeps its length and only the one value is wrong.
    std::memcpy(bad.data() + d.at, &d.value, 4);
    f.replace(bad);
    ZetMatrixMediumInfo read;
    CapturedOutput out(0);
    // -1 is the reader's refusal answer, distinct from the 1 of success.
    EXPECT_EQ(read.readUpdateInfo(f.file, 1), -1);
    EXPECT_NE(out.text().find(d.message), std::string::npos) << out.text();
  }
  // Truncated anywhere: refused, never a crash.
  for (size_t length = 0; length < good.size(); length += 7) {
    f.replace(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(length)));
    ZetMatrixMediumInfo read;
    CapturedOutput quiet(-1);
    EXPECT_EQ(read.readUpdateInfo(f.file, 1), -1) << length;
  }
}

TEST(MediumInfoFile, AbsurdKernelCapacityIsNotAllocated) {
  const WrittenRecord w;
  std::vector<unsigned char> bytes = w.bytes;
  // 2,000,000 per array over 3 arrays and 2 coordinates would be 12,000,000 ints if taken as
  // given.
  const int huge = 2000000;  // accepted by the length bounds, 3 arrays x 2 coordinates
  std::memcpy(bytes.data() + w.medium + 272 + 32, &huge, 4);
  TempFile f;
  f.replace(bytes);
  ZetMatrixMediumInfo read;
  // The record is still accepted; only the capacity taken from it is limited.
  ASSERT_EQ(read.readUpdateInfo(f.file, 1), 1);
  // The allocated capacity stays at or below 65536 whatever the file asks for.
  EXPECT_LE(read.getInternalLengthOfKernelOriginalSequence(), 1 << 16);
  // The kernel data is still read in place: the fill stored 1536 at coordinate 1, position 1.
  EXPECT_EQ(read.getKernelOriginalSequence()[1][1], 1536);
}

}  // namespace
