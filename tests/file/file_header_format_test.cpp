// The header's file form: byte layout, round trip, older versions, validation, hostile input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "header_test_util.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"

using namespace header_test;

namespace {

using IntSetter = void (ZetMatrixFileHeader::*)(int);
using IntGetter = int (ZetMatrixFileHeader::*)();

// Ties one int parameter's offset inside a record to its setter and getter for the ordinary and
// the symbol record, so a single loop can set, locate and read back every int parameter.
struct ParameterSlot {
  // The offset counts from the start of the record; the ordinary record begins at kGlobalOffset
  // and the symbol record at kSymbolOffset.
  int offset;  // within the 424-byte record
  IntSetter setOrdinary;
  IntGetter getOrdinary;
  IntSetter setSymbol;
  IntGetter getSymbol;
};

// The macro builds all four member pointers from one name, e.g. Language gives setGlobalLanguage,
// getGlobalLanguage, setGlobalSymbolLanguage and getGlobalSymbolLanguage.
#define SLOT(offset, Name) \
  { offset, &ZetMatrixFileHeader::setGlobal##Name, &ZetMatrixFileHeader::getGlobal##Name, \
    &ZetMatrixFileHeader::setGlobalSymbol##Name, &ZetMatrixFileHeader::getGlobalSymbol##Name }

// Every int-typed parameter with its offset in the record, written out independently of the field list.
const ParameterSlot kIntParameters[] = {
    SLOT(0, MatrixType),
    SLOT(4, AllowLargeIndices),
    SLOT(8, CoordinateDimension),
    SLOT(12, MemorySearchMethod),
    SLOT(16, IsPhraseMatrix),
    SLOT(20, PreProcessingType),
    SLOT(280, MaxPhraseLengthForUpdateWithSequence),
    SLOT(284, UseStartOfSequence),
    SLOT(288, UseEndOfSequence),
    SLOT(292, UsePhrasesForUpdateMatrixWithLongANSIText),
    SLOT(296, SkillOutputLevel),
    SLOT(300, SuccessorMethod),
    SLOT(304, RestartWithTrueStartItem),
    SLOT(308, EnableStopItem),
    SLOT(312, IncludeOverdeterminedRules),
    SLOT(316, AddUpdateInfo),
    SLOT(320, AddSequenceToUpdateInfo),
    SLOT(324, AddSequenceToUpdateInfoMode),
    SLOT(328, MidiTimeSignatureNom),
    SLOT(332, MidiTimeSignatureDenom),
    SLOT(336, Language),
    SLOT(340, MidiSubType),
    SLOT(348, MidiNoteOnQuantization),
    SLOT(352, MidiDurationQuantization),
    SLOT(356, MidiTrackAnalyze),
    SLOT(380, OcronType),
    SLOT(384, OcronEndSymbol),
    SLOT(388, OcronAlgorithm),
    SLOT(392, GocronAlgorithm),
    SLOT(396, GocronNumberBase),
    SLOT(400, GocronASTERISKValue),
    SLOT(404, GocronPValue),
    SLOT(408, GocronTWOValue),
    SLOT(412, GocronPOWValue),
    SLOT(416, GocronQValue),
    SLOT(420, KeepSymbolsWhenRemoveOverdeterminedElements),
};
#undef SLOT

// The sound ID and music style take enum values, so they are checked outside the int table;
// offsets 344 and 360 are the gaps in it.
constexpr int kSoundIDOffset = 344;
constexpr int kMusicStyleOffset = 360;
// The 256-byte update file name fills offsets 24 to 279, between the first six ints and the int at
// 280.
constexpr int kNameOffset = 24;
// The 16-byte channel filter fills 364 to 379, just before the ocron values at 380.
constexpr int kFilterOffset = 364;
// 8 bytes of file type, 504 of description, the fixed ints and random values, then three 256-byte
// texts from 588: the last ends at 1100 + 256 = 1356.
constexpr int kGlobalOffset = 1356;
// One 424-byte record after the ordinary one: 1356 + 424 = 1780, and the image ends at 1780 + 424
// = 2204.
constexpr int kSymbolOffset = 1780;

// The table has 36 entries, so ordinary values 1000..1035 and symbol values 5000..5035 never meet;
// a value read at the wrong offset or from the wrong record shows.
int ordinaryValue(size_t i) { return 1000 + static_cast<int>(i); }
int symbolValue(size_t i) { return 5000 + static_cast<int>(i); }

// A header in which every field holds a distinct, non-default value.
void fillDistinct(ZetMatrixFileHeader& header) {
  // The argument is the info type, which getMatrixInfoType returns after the round trip.
  header.initFileHeader(1);
  header.setMatrixDescription(const_cast<char*>("a description"));
  header.setMaxNumberOfMatrices(6);
  header.setNumberOfMatrices(3);
  header.setMatrixAILevel(1);
  header.setOffsetToUpdateInfos(777);
  header.setMatrixBlockSize(64000);
  header.setMatrixBlockSizeOld(40000);
  header.setMaximalStack(1234);
  header.setNumberOfMatrixUpdates(5);
  header.setNumberOfAppendedUpdates(2);
  // Both random values exceed 32 bits, so writing or reading them as 32-bit ints would be seen.
  header.setUserRandomValue(0x123456789LL);
  header.setUserRandomType(7);
  header.setSystemRandomValue(0x0FEDCBA987LL);
  header.setSystemRandomType(8);
  header.setMatrixDebugDirectory(const_cast<char*>("/tmp/"));
  header.setMatrixOriginFilename(const_cast<char*>("origin.zmx"));
  header.setMatrixDestinationFilename(const_cast<char*>("destination.zmx"));
  // Sets each int parameter of both records through its member pointer.
  for (size_t i = 0; i < std::size(kIntParameters); ++i) {
    const IntSetter setOrdinary = kIntParameters[i].setOrdinary;
    const IntSetter setSymbol = kIntParameters[i].setSymbol;
    (header.*setOrdinary)(ordinaryValue(i));
    (header.*setSymbol)(symbolValue(i));
  }
  header.setGlobalMidiSoundID(static_cast<ZetMatrixSoundID>(11));
  header.setGlobalSymbolMidiSoundID(static_cast<ZetMatrixSoundID>(12));
  header.setGlobalMusicStyle(static_cast<ZetMatrixMusicStyle>(13));
  header.setGlobalSymbolMusicStyle(static_cast<ZetMatrixMusicStyle>(14));
  header.setGlobalNameOfUpdateFile(const_cast<char*>("update.txt"));
  header.setGlobalSymbolNameOfUpdateFile(const_cast<char*>("symbols.txt"));
  char filter[16];
  // Ordinary filter bytes 1..16 and symbol bytes 100..115 differ from each other and from zero.
  for (int i = 0; i < 16; ++i) filter[i] = static_cast<char>(i + 1);
  header.setGlobalMidiChannelFilterArray(filter);
  for (int i = 0; i < 16; ++i) filter[i] = static_cast<char>(100 + i);
  header.setGlobalSymbolMidiChannelFilterArray(filter);
}

class HeaderFormatTest : public VerboseTest {};

TEST_F(HeaderFormatTest, WritesEveryFieldAtItsOffset) {
  ZetMatrixFileHeader header;
  fillDistinct(header);
  // Set to an old version to show that writing replaces it with 120, both in the bytes and in the
  // object.
  header.setLastSoftwareVersion(104);  // writing always stamps the current version
  Bytes b = imageOf(header);
  ASSERT_EQ(b.size(), 2204u);
  // The file type is "zmatrix" with its terminating zero, 8 bytes in all.
  EXPECT_EQ(memcmp(b.data(), "zmatrix\0", 8), 0);
  EXPECT_EQ(textAt(b, 8), "a description");
  EXPECT_EQ(int32At(b, 512), 120);
  EXPECT_EQ(header.getLastSoftwareVersion(), 120);
  // Offset 516 must stay 0; a nonzero value there is refused as a 64-bit file.
  EXPECT_EQ(int32At(b, 516), 0);
  EXPECT_EQ(int32At(b, 520), 6);
  EXPECT_EQ(int32At(b, 524), 3);
  EXPECT_EQ(int32At(b, 528), 1);
  EXPECT_EQ(int32At(b, 532), 777);
  EXPECT_EQ(int32At(b, 536), 64000);
  EXPECT_EQ(int32At(b, 540), 40000);
  EXPECT_EQ(int32At(b, 544), 1234);
  EXPECT_EQ(int32At(b, 548), 5);
  EXPECT_EQ(int32At(b, 552), 2);
  // Offset 556 holds the debug output device.
  EXPECT_EQ(int32At(b, 556), 0);
  // The 64-bit values lie at 560 and 572; 572 is not a multiple of 8, so the fields are packed
  // without padding.
  EXPECT_EQ(int64At(b, 560), 0x123456789LL);
  EXPECT_EQ(int32At(b, 568), 7);
  EXPECT_EQ(int64At(b, 572), 0x0FEDCBA987LL);
  EXPECT_EQ(int32At(b, 580), 8);
  // Offset 584 holds the info type given to initFileHeader.
  EXPECT_EQ(int32At(b, 584), 1);
  EXPECT_EQ(textAt(b, 588), "/tmp/");
  EXPECT_EQ(textAt(b, 844), "origin.zmx");
  EXPECT_EQ(textAt(b, 1100), "destination.zmx");
  for (size_t i = 0; i < std::size(kIntParameters); ++i) {
    SCOPED_TRACE(kIntParameters[i].offset);
    EXPECT_EQ(int32At(b, kGlobalOffset + kIntParameters[i].offset), ordinaryValue(i));
    EXPECT_EQ(int32At(b, kSymbolOffset + kIntParameters[i].offset), symbolValue(i));
  }
  EXPECT_EQ(int32At(b, kGlobalOffset + kSoundIDOffset), 11);
  EXPECT_EQ(int32At(b, kSymbolOffset + kSoundIDOffset), 12);
  EXPECT_EQ(int32At(b, kGlobalOffset + kMusicStyleOffset), 13);
  EXPECT_EQ(int32At(b, kSymbolOffset + kMusicStyleOffset), 14);
  EXPECT_EQ(textAt(b, kGlobalOffset + kNameOffset), "update.txt");
  EXPECT_EQ(textAt(b, kSymbolOffset + kNameOffset), "symbols.txt");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(b[kGlobalOffset + kFilterOffset + i], i + 1);
    EXPECT_EQ(b[kSymbolOffset + kFilterOffset + i], 100 + i);
  }
}

// The returned position lets a caller seek back and patch the update offset after the data is
// written.
TEST_F(HeaderFormatTest, ReturnsThePositionOfTheUpdateOffsetAfterLeadingBytes) {
  ZetMatrixFileHeader header;
  header.initFileHeader(0);
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  fwrite("xyz", 1, 3, file);
  // The three bytes already in the file plus 532, the field's offset within the header.
  EXPECT_EQ(header.writeFileHeader(file), 3 + 532);
  fclose(file);
}

TEST_F(HeaderFormatTest, ReportsAWriteError) {
  ZetMatrixFileHeader header;
  header.initFileHeader(0);
  // Every write to /dev/full fails, so the header write cannot succeed.
  FILE* file = fopen("/dev/full", "wb");
  if (file == nullptr) GTEST_SKIP() << "/dev/full not available";
  setvbuf(file, nullptr, _IONBF, 0);  // unbuffered, so the failing write is seen at once
  testing::internal::CaptureStdout();
  EXPECT_EQ(header.writeFileHeader(file), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("writeFileHeader: write error"), std::string::npos);
  fclose(file);
  testing::internal::CaptureStdout();
  // A null file is refused with -1 as well; its output is captured only to keep it quiet.
  EXPECT_EQ(header.writeFileHeader(nullptr), -1);
  testing::internal::GetCapturedStdout();
}

TEST_F(HeaderFormatTest, RoundTripRestoresEveryField) {
  ZetMatrixFileHeader written;
  fillDistinct(written);
  Bytes image = imageOf(written);
  ZetMatrixFileHeader read;
  // Initialized with info type 0, so the 1 read back must come from the image.
  read.initFileHeader(0);
  long end = 0;
  std::string messages;
  ASSERT_EQ(readImage(read, image, &messages, &end), 1) << messages;
  EXPECT_EQ(end, 2204);
  // Rewriting what was read gives the same bytes: every field survived.
  EXPECT_EQ(imageOf(read), image);
  EXPECT_STREQ(read.getMatrixDebugDirectory(), "/tmp/");
  EXPECT_EQ(read.getMatrixInfoType(), 1);
  EXPECT_EQ(read.getGlobalMusicStyle(), 13);
  for (size_t i = 0; i < std::size(kIntParameters); ++i) {
    const IntGetter getOrdinary = kIntParameters[i].getOrdinary;
    const IntGetter getSymbol = kIntParameters[i].getSymbol;
    EXPECT_EQ((read.*getOrdinary)(), ordinaryValue(i)) << kIntParameters[i].offset;
    EXPECT_EQ((read.*getSymbol)(), symbolValue(i)) << kIntParameters[i].offset;
  }
}

// Header image of an older version, built field by field. Version 104 lacks the appended-update
// count, the info type and the two AddSequence values; versions below 112 lack the ten ocron and
// gocron values.
Bytes olderImage(int version) {
  // Versions above 104 carry the info type, the appended-update count and the AddSequence pair;
  // from 112 on, the ocron and gocron values too.
  const bool hasInfoType = version > 104;
  const bool hasOcron = version >= 112;
  ByteBuilder out;
  out.text("zmatrix", 8);
  out.text("old matrix", 504);
  // Ten ints at 512..548: version, 64-bit flag 0, 4 reserved matrices, 2 matrices, AI level 1,
  // update offset 0, block size 64000, old block size 0, stack 900, 3 updates.
  for (int v : {version, 0, 4, 2, 1, 0, 64000, 0, 900, 3}) out.int32(v);
  // The appended-update count at 552, read back as 6.
  if (hasInfoType) out.int32(6);
  out.int32(0);  // debug output device
  out.int64(99);
  out.int32(1);
  out.int64(77);
  out.int32(1);
  // The info type, read back as 1.
  if (hasInfoType) out.int32(1);
  out.text("dir/", 256);
  out.text("origin", 256);
  out.text("destination", 256);
  for (int record = 0; record < 2; ++record) {
    // The six leading ints are 0..5 in the ordinary record and 10..15 in the symbol record:
    // preprocessing type reads 5 and symbol matrix type 10.
    for (int i = 0; i < 6; ++i) out.int32(10 * record + i);
    out.text(record ? "sym" : "name", 256);
    // The 21 ints cover offsets 280..360; i = 0 is the maximal phrase length, i = 10 and 11 the
    // AddSequence pair at 320 and 324, and i = 20 the music style.
    for (int i = 0; i < 21; ++i) {
      const bool addSequence = i == 10 || i == 11;
      if (addSequence && !hasInfoType) continue;
      // The ordinary record gets 100 + i and the symbol record 200 + i, e.g.
      // AddSequenceToUpdateInfo 110 and symbol AddSequenceToUpdateInfoMode 211.
      out.int32(100 * (record + 1) + i);
    }
    out.text("", 16);  // channel filter
    if (hasOcron)
      for (int i = 0; i < 10; ++i) out.int32(50 + i);
    // KeepSymbolsWhenRemoveOverdeterminedElements, 42 in the ordinary record and 43 in the symbol
    // record.
    out.int32(42 + record);
  }
  return out.bytes;
}

TEST_F(HeaderFormatTest, ReadsOlderVersions) {
  struct Case {
    int version;
    long headerSize;
  };
  // Version 104 lacks two header ints (8 bytes) and, per record, two AddSequence ints and ten
  // ocron ints: 2204 - 8 - 16 - 80 = 2100; version 110 lacks only the ocron ints: 2124.
  for (Case c : {Case{104, 2204 - 8 - 2 * 8 - 2 * 40}, Case{110, 2204 - 2 * 40}, Case{112, 2204}}) {
    SCOPED_TRACE(c.version);
    Bytes image = olderImage(c.version);
    ASSERT_EQ(static_cast<long>(image.size()), c.headerSize);
    ZetMatrixFileHeader header;
    // Values an old file does not hold are preset, so the test sees which fields the reader resets
    // (appended updates, info type, AddSequence) and which it leaves alone (ocron values before
    // 112).
    header.initFileHeader(2);
    header.setNumberOfAppendedUpdates(9);
    header.setGlobalAddSequenceToUpdateInfo(5);
    header.setGlobalSymbolAddSequenceToUpdateInfoMode(5);
    header.setGlobalOcronType(7);
    header.setGlobalSymbolGocronQValue(7);
    long end = 0;
    std::string messages;
    EXPECT_EQ(readImage(header, image, &messages, &end), 1) << messages;
    EXPECT_EQ(end, c.headerSize);
    EXPECT_EQ(header.getLastSoftwareVersion(), c.version);
    EXPECT_EQ(header.getMaximalStack(), 900);
    EXPECT_EQ(header.getNumberOfMatrixUpdates(), 3);
    // The stored 77 is not kept as is; it goes through one step of x * 214013 + 2531011 masked to
    // 31 bits: 77 * 214013 + 2531011 = 19010012.
    EXPECT_EQ(header.getSystemRandomValue(), (77 * 214013LL + 2531011) & 0x7FFFFFFF);
    EXPECT_STREQ(header.getMatrixDestinationFilename(), "destination");
    EXPECT_EQ(header.getGlobalPreProcessingType(), 5);
    EXPECT_EQ(header.getGlobalSymbolMatrixType(), 10);
    EXPECT_STREQ(header.getGlobalSymbolNameOfUpdateFile(), "sym");
    EXPECT_EQ(header.getGlobalMaxPhraseLengthForUpdateWithSequence(), 100);
    EXPECT_EQ(header.getGlobalMusicStyle(), 120);  // the last of the 21 values
    EXPECT_EQ(header.getGlobalKeepSymbolsWhenRemoveOverdeterminedElements(), 42);
    EXPECT_EQ(header.getGlobalSymbolKeepSymbolsWhenRemoveOverdeterminedElements(), 43);
    if (c.version <= 104) {
      // Without the fields, both counts become -1, and the AddSequence values become 0 instead of
      // the preset 5.
      EXPECT_EQ(header.getNumberOfAppendedUpdates(), -1);
      EXPECT_EQ(header.getMatrixInfoType(), -1);
      EXPECT_EQ(header.getGlobalAddSequenceToUpdateInfo(), 0);
      EXPECT_EQ(header.getGlobalSymbolAddSequenceToUpdateInfoMode(), 0);
      EXPECT_NE(messages.find("ReadFileHeader: illegal number of appended updates: -1\n"), std::string::npos);
    } else {
      EXPECT_EQ(header.getNumberOfAppendedUpdates(), 6);
      EXPECT_EQ(header.getMatrixInfoType(), 1);
      EXPECT_EQ(header.getGlobalAddSequenceToUpdateInfo(), 110);
      EXPECT_EQ(header.getGlobalSymbolAddSequenceToUpdateInfoMode(), 211);
    }
    if (c.version < 112) {
      // Before 112 the ocron values keep the preset 7.
      EXPECT_EQ(header.getGlobalOcronType(), 7);
      EXPECT_EQ(header.getGlobalSymbolGocronQValue(), 7);
    } else {
      EXPECT_EQ(header.getGlobalOcronType(), 50);
      EXPECT_EQ(header.getGlobalSymbolGocronQValue(), 59);
    }
  }
}

TEST_F(HeaderFormatTest, RefusesInvalidHeadersWithTheirMessage) {
  ZetMatrixFileHeader good;
  // Nonzero block size and stack plus one update and no appended updates give a base image that
  // reads without warnings.
  good.initFileHeader(1);
  good.setMatrixBlockSize(64000);
  good.setMaximalStack(10);
  good.setNumberOfMatrixUpdates(1);
  good.setNumberOfAppendedUpdates(0);
  const Bytes image = imageOf(good);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"file type", [](Bytes& b) { b[3] = 'z'; }, "ReadFileHeader: this is not a valid matrix file\n"},
      {"no terminating zero", [](Bytes& b) { b[7] = 'x'; }, "ReadFileHeader: this is not a valid matrix file\n"},
      {"64 bit", [](Bytes& b) { putInt32(b, 516, 1); }, "ReadFileHeader:Cannot read 64Bit version of matrix file\n"},
      {"block size", [](Bytes& b) { putInt32(b, 536, 0); },
       "ReadFileHeader: this is not a valid matrix file (illegal blockSIze or stackSize)\n"},
      {"stack", [](Bytes& b) { putInt32(b, 544, 0); },
       "ReadFileHeader: this is not a valid matrix file (illegal blockSIze or stackSize)\n"},
      {"old version", [](Bytes& b) { putInt32(b, 512, 82); },
       "ReadFileHeader: cannot read matrix file with old format version: 82: 82\n"},
      {"truncated", [](Bytes& b) { b.resize(2203); },
       "ReadFileHeader: this is not a valid matrix file (file too short)\n"},
  };
  // Each case damages a fresh copy and checks only the last message, which must be the refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = image;
    c.damage(bad);
    ZetMatrixFileHeader header;
    header.initFileHeader(1);
    std::string messages;
    EXPECT_EQ(readImage(header, bad, &messages), -1);
    // Makes sure the message is at least as long as the expected ending before taking its tail.
    ASSERT_GE(messages.size(), strlen(c.message));
    EXPECT_EQ(messages.substr(messages.size() - strlen(c.message)), c.message) << messages;
  }
  // An old version is refused only after the warnings.
  Bytes old = image;
  // Version 50 is not above 104, so as for version 104 the appended-update count is taken as
  // absent and reported as -1 before the version is refused.
  putInt32(old, 512, 50);
  putInt32(old, 528, 3);
  ZetMatrixFileHeader header;
  std::string messages;
  EXPECT_EQ(readImage(header, old, &messages), -1);
  // The refusal names the file's version and 82; for version 82 itself both numbers are 82.
  EXPECT_EQ(messages,
            "ReadFileHeader:Warning: this matrix AI level is illegal or higher than this software version allows (3)\n"
            "ReadFileHeader: illegal number of appended updates: -1\n"
            "ReadFileHeader: cannot read matrix file with old format version: 50: 82\n");
}

TEST_F(HeaderFormatTest, WarnsWithoutRefusing) {
  ZetMatrixFileHeader good;
  good.initFileHeader(1);
  good.setMatrixBlockSize(64000);
  good.setMaximalStack(10);
  good.setMaxNumberOfMatrices(8);
  good.setNumberOfMatrices(5);
  Bytes image = imageOf(good);
  // An AI level of -1 draws a warning, yet the read still returns 1.
  putInt32(image, 528, -1);
  ZetMatrixFileHeader header;
  std::string messages;
  EXPECT_EQ(readImage(header, image, &messages), 1);
  // Updates and appended updates are not set here; the values initFileHeader left are reported as
  // 0 and -1.
  EXPECT_EQ(messages,
            "ReadFileHeader:Warning: this matrix file contains more matrices than default (5)\n"
            "ReadFileHeader:Warning: this matrix file reserves memory for more matrices than default (8)\n"
            "ReadFileHeader:Warning: this matrix AI level is illegal or higher than this software version allows (-1)\n"
            "ReadFileHeader: illegal number of matrix updates: 0\n"
            "ReadFileHeader: illegal number of appended updates: -1\n");
  // The count of matrices from the file is kept despite the warning.
  EXPECT_EQ(header.getNumberOfMatrices(), 5);
}

TEST_F(HeaderFormatTest, ValidReadReleasesTheOldUpdateInfoFile) {
  ZetMatrixFileHeader good;
  good.initFileHeader(1);
  good.setMatrixBlockSize(64000);
  good.setMaximalStack(10);
  const Bytes image = imageOf(good);
  char path[] = "/tmp/zet_header_updatesXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ZetMatrixFileHeader header;
  header.initFileHeader(1);
  // Attaching an update info file makes matrixHasBeenRead report 1.
  header.setFpUpdateInfos(fdopen(fd, "w+b"));
  header.setFpUpdateInfosFileName(path);
  ASSERT_EQ(header.matrixHasBeenRead(), 1);
  // After a valid read the attached file is closed, its name cleared and the file itself removed,
  // which the failed fopen shows.
  EXPECT_EQ(readImage(header, image), 1);
  EXPECT_EQ(header.matrixHasBeenRead(), 0);
  EXPECT_STREQ(header.getFpUpdateInfosFileName(), "");
  EXPECT_EQ(fopen(path, "rb"), nullptr);
}

TEST_F(HeaderFormatTest, ShortOrDamagedFilesAreHandledSafely) {
  ZetMatrixFileHeader good;
  fillDistinct(good);
  const Bytes image = imageOf(good);
  // Every truncation is refused; texts stay terminated and nothing reads past the file.
  for (size_t length = 0; length < image.size(); length += (length < 600 ? 1 : 7)) {
    ZetMatrixFileHeader header;
    header.initFileHeader(0);
    std::string messages;
    ASSERT_EQ(readImage(header, Bytes(image.begin(), image.begin() + length), &messages), -1) << length;
    // A text cut off by the file's end still ends with a zero inside its field.
    EXPECT_LT(strlen(header.getFileType()), 8u);
    EXPECT_LT(strlen(header.getMatrixDescription()), 504u);
    EXPECT_LT(strlen(header.getGlobalSymbolNameOfUpdateFile()), 256u);
  }
  // Random bytes, and texts without any terminator, are read without harm.
  std::mt19937 random(12345);
  // 200 rounds of 64 random byte overwrites; even rounds also fill everything after the file type
  // with 'x', so no text field has a terminator.
  for (int round = 0; round < 200; ++round) {
    Bytes noise = image;
    for (int flips = 0; flips < 64; ++flips) noise[random() % noise.size()] = static_cast<unsigned char>(random());
    if (round % 2 == 0) memset(noise.data() + 8, 'x', 2204 - 8);
    ZetMatrixFileHeader header;
    header.initFileHeader(0);
    // The result is ignored: only the lengths of the texts read are checked.
    readImage(header, noise);
    EXPECT_LT(strlen(header.getMatrixDescription()), 504u);
    EXPECT_LT(strlen(header.getMatrixDebugDirectory()), 256u);
    EXPECT_LT(strlen(header.getMatrixOriginFilename()), 256u);
    EXPECT_LT(strlen(header.getMatrixDestinationFilename()), 256u);
    EXPECT_LT(strlen(header.getGlobalNameOfUpdateFile()), 256u);
  }
  testing::internal::CaptureStdout();
  ZetMatrixFileHeader header;
  // A null file is refused with -1.
  EXPECT_EQ(header.readFileHeader(nullptr), -1);
  testing::internal::GetCapturedStdout();
}

// Writes each test's bytes to one temp file, removed again in TearDown.
class InfoTypeFromFileTest : public VerboseTest {
 protected:
  void TearDown() override {
    remove(_path.c_str());
    VerboseTest::TearDown();
  }
  // Writes bytes to a file of its own and asks it for the info type.
  int infoTypeOf(const Bytes& bytes, std::string* messages) {
    FILE* file = fopen(_path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    testing::internal::CaptureStdout();
    int type = ZetMatrixFileHeader::getMatrixInfoTypeFromFile(const_cast<char*>(_path.c_str()));
    *messages = testing::internal::GetCapturedStdout();
    return type;
  }
  std::string _path = testing::TempDir() + "zet_info_type_test.zmx";
};

TEST_F(InfoTypeFromFileTest, TakesTheTypeFromTheHeaderOrTheFirstRecord) {
  std::string messages;
  // A current header holds its info type, and the reader returns it as written.
  for (int type : {0, 1, 2}) {
    ZetMatrixFileHeader header;
    header.initFileHeader(type);
    EXPECT_EQ(infoTypeOf(imageOf(header), &messages), type);
  }
  struct Case {
    int magic;
    int type;
    int expected;
    const char* message;
  };
  // For a version 104 header the type comes from the record after it: magic 43112609 with types 2
  // and 0 gives that type, types 3 and -4 give -1, and another magic gives -1.
  for (Case c : {Case{43112609, 2, 2, ""}, Case{43112609, 0, 0, ""},
                 Case{43112609, 3, -1, "error getMatrixInfoTypeFromFile: illegal matrixInfoTypemagicNumber!\n"},
                 Case{43112609, -4, -1, "error getMatrixInfoTypeFromFile: illegal matrixInfoTypemagicNumber!\n"},
                 Case{1234, 1, -1, "error getMatrixInfoTypeFromFile: illegal magicNumber!\n"}}) {
    ByteBuilder file;
    file.bytes = olderImage(104);
    // Record size, magic number and type follow the header directly.
    file.int32(400);  // size of the first information record
    file.int32(c.magic);
    file.int32(c.type);
    EXPECT_EQ(infoTypeOf(file.bytes, &messages), c.expected);
    if (*c.message) {
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
  }
  // A version 104 header with nothing after it.
  EXPECT_EQ(infoTypeOf(olderImage(104), &messages), -1);
  EXPECT_NE(messages.find("error getMatrixInfoTypeFromFile: illegal magicNumber!\n"), std::string::npos);
  testing::internal::CaptureStdout();
  // A path that cannot be opened, and a null path, both give -2.
  EXPECT_EQ(ZetMatrixFileHeader::getMatrixInfoTypeFromFile(const_cast<char*>("/nonexistent/dir/file.zmx")), -2);
  EXPECT_EQ(ZetMatrixFileHeader::getMatrixInfoTypeFromFile(nullptr), -2);
  testing::internal::GetCapturedStdout();
}

}  // namespace
