// The header in memory: defaults, setter rules, random generators, stop flags, debug settings, printout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "header_test_util.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/frame/debug.h"

using namespace header_test;

namespace {

// Fixture giving each test a header initialised with argument 1, which the printout test shows as
// matrixInfoType 1, with four stop flags. The base class first turns on verbose output to standard
// output, so messages printed during initialisation can already be captured.
class HeaderSettingsTest : public VerboseTest {
 protected:
  void SetUp() override {
    VerboseTest::SetUp();
    header.initFileHeader(1);
  }
  // The header is de-initialised before the base restores the saved debug level and device, so any
  // messages printed while tearing down still go to standard output.
  void TearDown() override {
    header.deInitFileHeader();
    VerboseTest::TearDown();
  }
  ZetMatrixFileHeader header;
};

// A header that is only constructed has no stop-flag array and reports -1 for counts that need
// initFileHeader; initFileHeader then fills in the file defaults and stores its argument as the
// matrix info type.
TEST(HeaderDefaultsTest, ConstructorAndInitState) {
  ZetMatrixFileHeader bare;
  EXPECT_EQ(bare.getNumberOfAppendedUpdates(), -1);
  EXPECT_EQ(bare.getMatrixInfoType(), -1);
  EXPECT_EQ(bare.getStopFlags(), nullptr);
  EXPECT_EQ(bare.getNumberOfStopFlags(), 0);
  EXPECT_EQ(bare.getMatrixInfoType(), -1);
  EXPECT_EQ(bare.matrixHasBeenRead(), 0);
  // With a state of 0 the generator returns (0 * 214013 + 2531011) & 0x7FFFFFFF, which is 2531011,
  // so the formula used below also holds before initialisation.
  EXPECT_EQ(bare.getUserRandomValue(), 2531011);  // the state starts at 0

  ZetMatrixFileHeader header;
  header.initFileHeader(2);
  EXPECT_STREQ(header.getFileType(), "zmatrix");
  EXPECT_STREQ(header.getMatrixDescription(), "");
  EXPECT_EQ(header.getLastSoftwareVersion(), 120);
  EXPECT_EQ(header.getIs64BitMatrix(), 0);
  EXPECT_EQ(header.getMaxNumberOfMatrices(), 4);
  EXPECT_EQ(header.getNumberOfMatrices(), 0);
  EXPECT_EQ(header.getMatrixAILevel(), 0);
  EXPECT_EQ(header.getOffsetToUpdateInfos(), 0);
  EXPECT_EQ(header.getMatrixBlockSize(), 0);
  EXPECT_EQ(header.getMaximalStack(), 0);
  EXPECT_EQ(header.getNumberOfMatrixUpdates(), 0);
  EXPECT_EQ(header.getNumberOfAppendedUpdates(), -1);
  EXPECT_EQ(header.getMatrixDebugOutputDevice(), 0);
  EXPECT_EQ(header.getUserRandomType(), 1);
  EXPECT_EQ(header.getSystemRandomType(), 1);
  EXPECT_EQ(header.getMatrixInfoType(), 2);
  EXPECT_STREQ(header.getMatrixDebugDirectory(), "");
  EXPECT_STREQ(header.getMatrixOriginFilename(), "");
  EXPECT_EQ(header.getFpUpdateInfos(), nullptr);
  // ASSERT rather than EXPECT, because the loop below reads four flags and must not run if fewer
  // exist.
  ASSERT_EQ(header.getNumberOfStopFlags(), 4);
  for (int id = 0; id < 4; ++id) EXPECT_EQ(header.getStopFlag(id), 0);
  header.deInitFileHeader();
  // De-initialisation frees the stop flags and resets the pointer to null, so a second deInit or
  // later getStopFlags call sees no array.
  EXPECT_EQ(header.getStopFlags(), nullptr);
}

TEST(HeaderDefaultsTest, OrdinaryAndSymbolParameterDefaults) {
  ZetMatrixFileHeader header;
  header.initFileHeader(0);
  struct Case {
    const char* name;
    int ordinary, symbol;
    int actualOrdinary, actualSymbol;
  };
  // Each actual value is read while the array is built, so it holds the default from
  // initFileHeader(0) and is not affected by the setters called after the loop.
  const Case cases[] = {
      {"MatrixType", 0, 2, header.getGlobalMatrixType(), header.getGlobalSymbolMatrixType()},
      {"CoordinateDimension", 1, 1, header.getGlobalCoordinateDimension(), header.getGlobalSymbolCoordinateDimension()},
      {"MemorySearchMethod", 1, 1, header.getGlobalMemorySearchMethod(), header.getGlobalSymbolMemorySearchMethod()},
      {"MaxPhraseLength", 64, 64, header.getGlobalMaxPhraseLengthForUpdateWithSequence(),
       header.getGlobalSymbolMaxPhraseLengthForUpdateWithSequence()},
      {"UsePhrasesForLongText", 1, 0, header.getGlobalUsePhrasesForUpdateMatrixWithLongANSIText(),
       header.getGlobalSymbolUsePhrasesForUpdateMatrixWithLongANSIText()},
      {"SkillOutputLevel", 256, 256, header.getGlobalSkillOutputLevel(), header.getGlobalSymbolSkillOutputLevel()},
      {"SuccessorMethod", 3, 3, header.getGlobalSuccessorMethod(), header.getGlobalSymbolSuccessorMethod()},
      {"TimeSignatureNom", 4, 0, header.getGlobalMidiTimeSignatureNom(), header.getGlobalSymbolMidiTimeSignatureNom()},
      {"TimeSignatureDenom", 4, 0, header.getGlobalMidiTimeSignatureDenom(),
       header.getGlobalSymbolMidiTimeSignatureDenom()},
      {"NoteOnQuantization", 16, 16, header.getGlobalMidiNoteOnQuantization(),
       header.getGlobalSymbolMidiNoteOnQuantization()},
      {"TrackAnalyze", 2, 2, header.getGlobalMidiTrackAnalyze(), header.getGlobalSymbolMidiTrackAnalyze()},
      {"OcronType", 4, 4, header.getGlobalOcronType(), header.getGlobalSymbolOcronType()},
      {"OcronEndSymbol", 10, 10, header.getGlobalOcronEndSymbol(), header.getGlobalSymbolOcronEndSymbol()},
      {"GocronPValue", 1, 1, header.getGlobalGocronPValue(), header.getGlobalSymbolGocronPValue()},
      {"GocronTWOValue", 2, 2, header.getGlobalGocronTWOValue(), header.getGlobalSymbolGocronTWOValue()},
      {"GocronPOWValue", 3, 3, header.getGlobalGocronPOWValue(), header.getGlobalSymbolGocronPOWValue()},
      {"GocronQValue", 4, 4, header.getGlobalGocronQValue(), header.getGlobalSymbolGocronQValue()},
      {"KeepSymbols", 1, 1, header.getGlobalKeepSymbolsWhenRemoveOverdeterminedElements(),
       header.getGlobalSymbolKeepSymbolsWhenRemoveOverdeterminedElements()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actualOrdinary, c.ordinary) << c.name;
    EXPECT_EQ(c.actualSymbol, c.symbol) << c.name;
  }
  EXPECT_EQ(header.getGlobalMatrixProperties()->_matrixType, 0);
  EXPECT_EQ(header.getGlobalSymbolMatrixProperties()->_matrixType, 2);
  // Re-initialising one record leaves the other alone.
  header.setGlobalMatrixType(3);
  header.setGlobalSymbolMatrixType(3);
  // Only the symbol record is reset, from 3 back to its default 2; the ordinary record keeps the 3
  // set just above.
  header.initGlobalSymbolParameters();
  EXPECT_EQ(header.getGlobalMatrixType(), 3);
  EXPECT_EQ(header.getGlobalSymbolMatrixType(), 2);
}

// Both generators start from the state 31459 after initialisation. One step gives 31459 * 214013 +
// 2531011 = 6735165978, and masking to 31 bits subtracts 3 * 2^31, which leaves 292715034.
TEST_F(HeaderSettingsTest, RandomGeneratorsAdvanceFromTheSeed) {
  EXPECT_EQ(header.getSystemRandomValue(), 292715034);
  EXPECT_EQ(header.getSystemRandomValue(), (292715034LL * 214013 + 2531011) & 0x7FFFFFFF);
  EXPECT_EQ(header.getUserRandomValue(), 292715034);  // independent of the system generator
  header.setUserRandomValue(31459);
  // Setting the state puts it back to 31459, so the next draw repeats 292715034 instead of
  // continuing from the previous value.
  EXPECT_EQ(header.getUserRandomValue(), 292715034);
  // The largest 64-bit state must still yield a draw between 0 and 2^31 - 1; the 0x7FFFFFFF mask
  // used in the formula above keeps any result in that range.
  header.setSystemRandomValue(0x7FFFFFFFFFFFFFFFLL);  // a hostile state stays in range
  long long next = header.getSystemRandomValue();
  EXPECT_GE(next, 0);
  EXPECT_LE(next, 2147483647);
}

// The count starts at 0 with a maximum of 4. Requests of -1 and 1 are ignored because they would
// lower the count, 5 is ignored because it is above the maximum, and 2 and 4 are accepted.
// Repeating 4 leaves the count at 4.
TEST_F(HeaderSettingsTest, NumberOfMatricesOnlyGrowsWithinTheMaximum) {
  struct Step {
    int request, expected;
  };
  for (Step s : {Step{0, 0}, Step{-1, 0}, Step{2, 2}, Step{1, 2}, Step{5, 2}, Step{4, 4}, Step{4, 4}}) {
    header.setNumberOfMatrices(s.request);
    EXPECT_EQ(header.getNumberOfMatrices(), s.expected) << s.request;
  }
}

// The matrix setting is mirrored into the global debug device that dbPrintf uses. The fixture's
// TearDown restores the saved global value, so this test does not change later tests.
TEST_F(HeaderSettingsTest, ClampedAndFilteredSettings) {
  struct Case {
    int request, expected;
  };
  // Requests from 0 to 3 are stored unchanged. In these cases -3 becomes 0 and 7 becomes 2.
  for (Case c : {Case{-3, 0}, Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{7, 2}}) {
    header.setMatrixDebugOutputDevice(c.request);
    EXPECT_EQ(header.getMatrixDebugOutputDevice(), c.expected) << c.request;
    EXPECT_EQ(zetGetGlobalDebugOutputDevice(), c.expected) << c.request;
  }
  // Sets the device back to 1 so that any messages from the AI-level setter still reach captured
  // standard output.
  header.setMatrixDebugOutputDevice(1);
  // Only 0 and 1 are accepted. Requests of 2 and -1 leave the previous value 1 unchanged.
  for (Case c : {Case{1, 1}, Case{2, 1}, Case{-1, 1}, Case{0, 0}}) {
    header.setMatrixAILevel(c.request);
    EXPECT_EQ(header.getMatrixAILevel(), c.expected) << c.request;
  }
}

// A 600-character text shows the capacity of each field: 7 characters for the file type, 503 for
// the description and 255 for each file name. Each setter cuts the text at that length and leaves
// the field null-terminated.
TEST_F(HeaderSettingsTest, TextSettersCopyBoundedAndIgnoreNull) {
  const std::string longText(600, 'a');
  char* text = const_cast<char*>(longText.c_str());
  header.setFileType(text);
  EXPECT_EQ(strlen(header.getFileType()), 7u);
  header.setMatrixDescription(text);
  EXPECT_EQ(strlen(header.getMatrixDescription()), 503u);
  header.setMatrixOriginFilename(text);
  EXPECT_EQ(strlen(header.getMatrixOriginFilename()), 255u);
  header.setMatrixDestinationFilename(text);
  EXPECT_EQ(strlen(header.getMatrixDestinationFilename()), 255u);
  header.setFpUpdateInfosFileName(text);
  EXPECT_EQ(strlen(header.getFpUpdateInfosFileName()), 255u);
  header.setGlobalNameOfUpdateFile(text);
  EXPECT_EQ(strlen(header.getGlobalNameOfUpdateFile()), 255u);
  header.setGlobalSymbolNameOfUpdateFile(const_cast<char*>("short"));
  EXPECT_STREQ(header.getGlobalSymbolNameOfUpdateFile(), "short");
  // Passing a field's own buffer as the source must leave the text intact.
  header.setGlobalSymbolNameOfUpdateFile(header.getGlobalSymbolNameOfUpdateFile());  // copying onto itself
  EXPECT_STREQ(header.getGlobalSymbolNameOfUpdateFile(), "short");

  header.setMatrixOriginFilename(const_cast<char*>("kept"));
  header.setMatrixOriginFilename(nullptr);
  header.setGlobalNameOfUpdateFile(nullptr);
  // A null source is ignored by each of these setters, so the earlier "kept" stays in place.
  header.setGlobalMidiChannelFilterArray(nullptr);
  EXPECT_STREQ(header.getMatrixOriginFilename(), "kept");

  // The last entry is 9, not 0 or 1, to show that all 16 bytes are copied as given.
  char filter[16] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 9};
  header.setGlobalSymbolMidiChannelFilterArray(filter);
  EXPECT_EQ(memcmp(header.getGlobalSymbolMidiChannelFilterArray(), filter, 16), 0);
  // The symbol filter and the ordinary filter are separate arrays, so the ordinary filter still
  // has its default 0.
  EXPECT_EQ(header.getGlobalMidiChannelFilterArray()[15], 0);
}

// After initialisation there are four flags, so valid IDs are 0 to 3. An invalid ID prints an
// "illegal matrixID" message; the getter returns 0 and the setter changes nothing.
TEST_F(HeaderSettingsTest, StopFlagsRefuseBadIDsAndSurviveResizing) {
  header.setStopFlag(1, 5);
  header.setStopFlag(3, 7);
  testing::internal::CaptureStdout();
  header.setStopFlag(4, 1);
  header.setStopFlag(-1, 1);
  EXPECT_EQ(header.getStopFlag(4), 0);
  EXPECT_EQ(header.getStopFlag(-7), 0);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("setStopFlag: illegal matrixID: 4\n"), std::string::npos);
  EXPECT_NE(messages.find("getStopFlag: illegal matrixID: -7\n"), std::string::npos);

  // Growing the array keeps flags 1 and 3 and fills the new entries with 0. The resize returns 1
  // on success.
  ASSERT_EQ(header.resizeStopFlags(6), 1);
  EXPECT_EQ(header.getNumberOfStopFlags(), 6);
  const int expected[] = {0, 5, 0, 7, 0, 0};
  for (int id = 0; id < 6; ++id) EXPECT_EQ(header.getStopFlags()[id], expected[id]) << id;
  header.setStopFlag(5, 2);
  EXPECT_EQ(header.getStopFlag(5), 2);
  // Shrinking to two flags keeps the first two values; the 5 stored at ID 1 survives.
  ASSERT_EQ(header.resizeStopFlags(2), 1);
  EXPECT_EQ(header.getStopFlag(1), 5);
  testing::internal::CaptureStdout();
  // A negative size returns 0 and keeps the two-entry array. ID 3 is out of range after the
  // shrink, so reading it prints a message, which is discarded here.
  EXPECT_EQ(header.resizeStopFlags(-1), 0);
  EXPECT_EQ(header.getStopFlag(3), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(header.getNumberOfStopFlags(), 2);

  // The maximal number of matrices is a plain value; the flags follow only an explicit resize.
  header.setMaxNumberOfMatrices(10);
  EXPECT_EQ(header.getMaxNumberOfMatrices(), 10);
  EXPECT_EQ(header.getNumberOfStopFlags(), 2);

  // A header that was never initialised has no flag array. Get returns 0 and set does nothing
  // apart from printing a message.
  ZetMatrixFileHeader bare;
  testing::internal::CaptureStdout();
  EXPECT_EQ(bare.getStopFlag(0), 0);
  bare.setStopFlag(0, 1);
  testing::internal::GetCapturedStdout();
}

// A directory that can be written to is stored exactly as given, with or without a trailing slash.
// An empty path and a 248-character path fall back to "./" silently, while a missing nested
// directory falls back with the warning.
TEST_F(HeaderSettingsTest, DebugDirectoryIsProbedForWriteAccess) {
  const std::string warning =
      "warning: setDebugDirectory to directory without write access! Current working directory will be used!\n";
  const std::string dir = testing::TempDir() + "zet_debug_dir_test";
  mkdir(dir.c_str(), 0700);
  struct Case {
    std::string path;
    std::string expected;
    bool warns;
  };
  const Case cases[] = {
      {dir, dir, false},
      {dir + "/", dir + "/", false},
      {"", "./", false},
      {std::string(248, 'd'), "./", false},
      {dir + "/missing/deeper", "./", true},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    header.setMatrixDebugDirectory(const_cast<char*>(c.path.c_str()));
    std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_EQ(header.getMatrixDebugDirectory(), c.expected) << c.path;
    EXPECT_EQ(messages == warning, c.warns) << messages;
  }
  // The probe file is removed again.
  EXPECT_EQ(fopen((dir + "/._y13xpq").c_str(), "r"), nullptr);
  rmdir(dir.c_str());
  // A null path is treated like the empty path and selects "./".
  header.setMatrixDebugDirectory(nullptr);
  EXPECT_STREQ(header.getMatrixDebugDirectory(), "./");
}

TEST_F(HeaderSettingsTest, CountersAndPlainValues) {
  header.incrementNumberOfMatrixUpdates();
  header.incrementNumberOfMatrixUpdates();
  EXPECT_EQ(header.getNumberOfMatrixUpdates(), 2);
  // The appended-update counter starts at -1, so the first increment brings it to 0.
  header.incrementNumberOfAppendedUpdates();  // from "not available" (-1) to 0
  EXPECT_EQ(header.getNumberOfAppendedUpdates(), 0);
  header.setNumberOfAppendedUpdates(4);
  header.incrementNumberOfAppendedUpdates();
  EXPECT_EQ(header.getNumberOfAppendedUpdates(), 5);
}

// The printed random values are 31459 because no draw happens before printing, so both generators
// still hold their initial state.
TEST_F(HeaderSettingsTest, PrintsTheHeaderAndTheOrdinaryParameters) {
  header.setMatrixDescription(const_cast<char*>("printed"));
  header.setMatrixBlockSize(64000);
  testing::internal::CaptureStdout();
  header.printMatrixFileHeader();
  std::string out = testing::internal::GetCapturedStdout();
  const std::string expectedStart =
      "*************************matrixFileHeader:***************************************\n"
      "fileType: zmatrix\n"
      "description: printed\n"
      "last Software Version: 120\n"
      "is64BitMatrix: 0 \n"
      "maximal number of matrices: 4\n"
      "number of matrices: 0\n"
      "matrix AI level: 0\n"
      "offsetToUpdateInfos : 0\n"
      "matrixBlockSize: 64000\n"
      "matrixBlockSizeOld: 0\n"
      "maximalStack: 0\n"
      "numberMatrixUpdates: 0\n"
      "numberAppendedUpdates: -1\n"
      "debugOutputDevice: 0\n"
      "userRandomValue: 31459\n"
      "userRandomType: 1\n"
      "systemRandomValue: 31459\n"
      "systemRandomType: 1\n"
      "matrixInfoType: 1"
      "debugOutputDirectory: \n"
      "originMatrixFile: \n"
      "destinationMatrixFile: \n"
      "*************************matrix global Parameters:***************************************\n"
      "GLOBAL matrixType: 0\n"
      "GLOBAL allowLargeIndices: 0\n";
  // The block size of 64000 set above appears in the matrixBlockSize line; matrixBlockSizeOld
  // stays 0.
  EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(out.find("GLOBAL nameOfUpdateFile: \nGLOBAL maxPhraseLengthForUpdateWithSequence: 64\n"), std::string::npos);
  EXPECT_NE(out.find("GLOBAL musicStyle: 0\nGLOBAL midiChannelFilter: (0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                     "GLOBAL ocronType: 4\n"),
            std::string::npos);
  const std::string expectedEnd =
      "GLOBAL gocronQValue: 4\n"
      ")\n"
      "GLOBAL keepSymbolsWhenRemoveOverdeterminedElements: 1\n"
      "fpUpdateInfos: (nil)\n"
      "fpUpdateInfosFileName: \n"
      "\n\n";
  ASSERT_GE(out.size(), expectedEnd.size());
  EXPECT_EQ(out.substr(out.size() - expectedEnd.size()), expectedEnd);
  // Only the ordinary record is printed: one line per field plus the filter's closing line.
  size_t lines = 0;
  // Each search restarts one character after the previous match, so every occurrence of "GLOBAL "
  // is counted once.
  for (size_t at = out.find("GLOBAL "); at != std::string::npos; at = out.find("GLOBAL ", at + 1)) ++lines;
  EXPECT_EQ(lines, 40u);
}

// matrixHasBeenRead reports 1 as soon as an update-info stream is set. deInitFileHeader closes
// that stream, resets the flag to 0 and frees the stop flags, but leaves the named file on disk.
TEST_F(HeaderSettingsTest, DeInitClosesTheUpdateInfoFileWithoutRemovingIt) {
  char path[] = "/tmp/zet_header_deinitXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  header.setFpUpdateInfos(fdopen(fd, "w+b"));
  header.setFpUpdateInfosFileName(path);
  EXPECT_EQ(header.matrixHasBeenRead(), 1);
  header.deInitFileHeader();
  EXPECT_EQ(header.matrixHasBeenRead(), 0);
  EXPECT_EQ(header.getStopFlags(), nullptr);
  // Reopening the file by name shows it still exists; the test then removes it itself.
  FILE* still = fopen(path, "rb");
  EXPECT_NE(still, nullptr);
  if (still != nullptr) fclose(still);
  remove(path);
}

}  // namespace
