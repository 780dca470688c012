// Writing generated music: the file read back by this library and by midicsv, its meter, its
// repeatability, the result codes, and output that appears whole or not at all.
#include <cstdio>

#include "corpus/corpus_test_util.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

using namespace corpus_test;

namespace {

// A matrix that learned a 3/4 waltz (3-value items) in submatrix `id`, which is current.
MediumPtr waltzMatrix(TempDir& dir, int preprocessing = 1003) {
  std::vector<Note> notes;
  const int pitches[] = {60, 64, 67, 64, 62, 65, 69, 65, 64, 67, 72, 67, 60, 64, 67, 60};
  // Notes start 3072 ticks apart; every third note (i % 3 == 2) is half as long, at 1536.
  for (int i = 0; i < 16; ++i) notes.push_back({0, pitches[i], i * 3072, i % 3 == 2 ? 1536 : 3072});
  dir.write("waltz.mid", midiFile(3, 2, {{0, 0, notes}}));
  MediumPtr m = musicMatrix(preprocessing);
  zetSetGlobalDebugLevel(-1);
  int n = 0;
  EXPECT_EQ(m->updateMatrixWithMIDIFile(const_cast<char*>(dir.file("waltz.mid").c_str()), &n), 1);
  // The first argument is the matrix type: 4, which the track cases show with 3 coordinates, for
  // preprocessing 1003; and 1, the 2-coordinate type, otherwise.
  m->setCurrentMatrixID(m->getMatrixIDForMidiTimeSignature(preprocessing == 1003 ? 4 : 1, 3, 4));
  return m;
}

// Setting the seed and then resetting the kernel sequence makes a given seed reproduce the same
// output on every call.
int generate(ZetMatrixMedium* m, int count, const std::string& path, long long seed) {
  m->setSuccessorRandomValue(seed);
  m->resetKernelSequence(0);
  return m->readMidiObjexsAndWriteToMidiFile(count, const_cast<char*>(path.c_str()));
}

struct ReadBack {
  int result = 0, signatures = 0, numerator = 0, denominator = 0, notes = 0;
};

ReadBack readBack(const std::string& path) {
  ReadBack r;
  ZetMidiTrackList* list = createZetMidiTrackList();
  r.result = ZetMidiFile::readEventsFromFileWithPath(list, path.c_str());
  r.signatures = list->getMidiTimeSignatureFromTrackList(&r.numerator, &r.denominator);
  const int statusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};
  list->updateMIDIObjectTracksFromMIDIEventTracks(statusFilter, nullptr, 0);
  // Counting starts at object track 1, and only objects of type 1 are counted; this total is later
  // compared with the Note_on_c lines from midicsv.
  for (int t = 1; t < list->getNumberOfMidiObjectTracks(); ++t)
    for (int i = 0; i < list->getMidiObjectTrackAtIndex(t)->getCount(); ++i)
      r.notes += list->getMidiObjectTrackAtIndex(t)->getMidiObjectAtIndex(i)->getType() == 1 ? 1 : 0;
  deleteZetMidiTrackList(list);
  return r;
}

// Every other file adds 100 and the named one adds 1, so the total is 1 only when that file alone
// sits beside waltz.mid; for example, a leftover temporary gives 101.
bool onlyFileIn(const std::string& folder, const std::string& name) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != "waltz.mid") count += entry.path().filename() == name ? 1 : 100;
  return count == 1;
}

TEST(MidiOutput, GeneratedFileCarriesTheMeterReadsBackAndRepeatsForTheSameSeed) {
  for (int preprocessing : {1003, 1}) {
    SCOPED_TRACE(preprocessing);
    TempDir dir;
    MediumPtr m = waltzMatrix(dir, preprocessing);
    ASSERT_EQ(generate(m.get(), 40, dir.file("out.mid"), 4711), 1);
    const ReadBack r = readBack(dir.file("out.mid"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.signatures, 1);
    EXPECT_EQ(r.numerator, 3);
    EXPECT_EQ(r.denominator, 4);
    EXPECT_GT(r.notes, 10);
    // The bytes of the 3/4 time signature event.
    const std::vector<unsigned char> bytes = readBytes(dir.file("out.mid"));
    // FF 58 04 is the time signature meta event: numerator 3, denominator exponent 2 (2^2 = 4),
    // then 24 and 8, the same values midicsv prints below.
    const unsigned char signature[] = {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), signature, signature + 7), bytes.end());

    ASSERT_EQ(generate(m.get(), 40, dir.file("again.mid"), 4711), 1);
    // Regenerating with seed 4711 must give byte-identical output.
    EXPECT_EQ(readBytes(dir.file("again.mid")), bytes);

    if (!midicsvInstalled()) {
      GTEST_LOG_(INFO) << "midicsv is not installed; the peer check is skipped";
      continue;
    }
    const std::string csv = dir.file("out.csv");
    ASSERT_EQ(std::system(("midicsv " + dir.file("out.mid") + " " + csv + " 2>/dev/null").c_str()), 0);
    const std::vector<unsigned char> text = readBytes(csv);
    const std::string lines(text.begin(), text.end());
    EXPECT_NE(lines.find("Time_signature, 3, 2, 24, 8"), std::string::npos);
    EXPECT_NE(lines.find("Copyright_t, \"ZETM\""), std::string::npos);
    int noteOns = 0;
    // Each search starts one character past the last match, so every "Note_on_c" line is counted
    // once.
    for (size_t at = lines.find("Note_on_c"); at != std::string::npos; at = lines.find("Note_on_c", at + 1)) ++noteOns;
    EXPECT_EQ(noteOns, r.notes);
  }
}

TEST(MidiOutput, CountZeroWritesTheMetaEventsAndTheKernelOnly) {
  TempDir dir;
  MediumPtr m = waltzMatrix(dir);
  // A kernel started from two items of the tune: their initial values are the only notes.
  int start[6] = {60, 0, 3072, 64, 3072, 3072};
  m->initializeKernelSequenceWithOriginalSequence(start, 6, 1);
  int initial = 0, coordinates = 0;
  // Only the two counts are needed, so the returned vector is freed at once.
  s_Free(m->createKernelOriginalSequenceInitialValuesObjexVector(&initial, &coordinates));
  ASSERT_GT(initial, 0);
  ASSERT_EQ(m->readMidiObjexsAndWriteToMidiFile(0, const_cast<char*>(dir.file("empty.mid").c_str())), 1);
  const ReadBack r = readBack(dir.file("empty.mid"));
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.numerator, 3);
  // With a count of 0, the notes written are exactly the kernel's initial values.
  EXPECT_EQ(r.notes, initial);
}

struct ResultCase {
  const char* name;
  void (*prepare)(ZetMatrixMedium* m);
  int expected;
  const char* message;
};

// Submatrix 5 as a 3-value MIDI submatrix with another coordinate dimension or preprocessing type
// (as a damaged matrix file could hold), holding one written vector.
void writtenTripleSubmatrix(ZetMatrixMedium* m, int coordinates, int preprocessing) {
  m->setCurrentMatrixID(5);
  m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr);
  m->setCoordinateDimension(coordinates);
  m->setPreProcessingType(preprocessing);
  int vector[3] = {60, 0, 3072};
  // The written vector gives the submatrix content, so the refusal is caused by the layout rather
  // than by an empty matrix.
  ASSERT_EQ(m->writeMatrixData(vector, coordinates, 0, 1, 1), 1);
}

class OutputRefusal : public testing::TestWithParam<ResultCase> {};

// A refused generation leaves a good file where it stood and no temporary beside it.
TEST_P(OutputRefusal, ReturnsItsCodeAndLeavesTheOldFile) {
  const ResultCase& c = GetParam();
  TempDir dir;
  MediumPtr m = waltzMatrix(dir);
  const std::string path = dir.file("keep.mid");
  dir.write("keep.mid", "an earlier good file");
  c.prepare(m.get());
  CapturedOutput out(0);
  // Only the -5 case writes into a folder that does not exist; every other case aims at keep.mid
  // itself, which must still hold its old text afterwards.
  const std::string target = c.expected == -5 ? dir.file("missing/folder.mid") : path;
  EXPECT_EQ(m->readMidiObjexsAndWriteToMidiFile(10, const_cast<char*>(target.c_str())), c.expected);
  EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
  const std::vector<unsigned char> kept = readBytes(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier good file");
  // A refused write must leave no temporary file beside keep.mid.
  EXPECT_TRUE(onlyFileIn(dir.path(), "keep.mid"));
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, OutputRefusal,
    testing::Values(
        ResultCase{"NotMidiType", [](ZetMatrixMedium* m) { m->setCurrentMatrixID(5); m->setMatrixType(3); }, -1,
                   "matrix is not MIDI type. Cannot read MIDI data from other matrixType: 3"},
        ResultCase{"Empty",
                   [](ZetMatrixMedium* m) {
                     m->setCurrentMatrixID(5);
                     m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr);
                   },
                   -2, "readMidiObjexsAndWriteToMidiFile: matrix is empty!"},
        ResultCase{"WrongPreprocessing",
                   [](ZetMatrixMedium* m) { writtenTripleSubmatrix(m, 3, 0); }, -3,
                   "readMidiObjexsAndWriteToMidiFile: matrix has wrong preProcessingType: 0"},
        ResultCase{"ItemSizeNotOfThePreprocessing",
                   [](ZetMatrixMedium* m) { writtenTripleSubmatrix(m, 2, 1003); }, -4,
                   "readMidiObjexsAndWriteToMidiFile: matrix is corrupted!"},
        ResultCase{"UnwritableFolder", [](ZetMatrixMedium*) {}, -5, "could not open midifile"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiOutput, AGoodFileReplacesTheOldOneWithoutLeavingATemporary) {
  TempDir dir;
  MediumPtr m = waltzMatrix(dir);
  dir.write("piece.mid", "old");
  ASSERT_EQ(generate(m.get(), 20, dir.file("piece.mid"), 99), 1);
  EXPECT_EQ(readBack(dir.file("piece.mid")).result, 1);
  // The new file takes the place of "old" and no temporary is left behind.
  EXPECT_TRUE(onlyFileIn(dir.path(), "piece.mid"));
}

TEST(MidiOutput, IllegalSignatureIsWrittenAsFourFour) {
  TempDir dir;
  MediumPtr m = waltzMatrix(dir);
  // A numerator and denominator of 0 are illegal; the writer prints a warning and falls back to
  // 4/4.
  m->setMidiTimeSignatureNom(0);
  m->setMidiTimeSignatureDenom(0);
  CapturedOutput out(0);
  ASSERT_EQ(generate(m.get(), 20, dir.file("plain.mid"), 5), 1);
  EXPECT_NE(out.text().find("illegal values for timeSignature, assuming 4/4"), std::string::npos);
  const ReadBack r = readBack(dir.file("plain.mid"));
  EXPECT_EQ(r.numerator, 4);
  EXPECT_EQ(r.denominator, 4);
}

}  // namespace
