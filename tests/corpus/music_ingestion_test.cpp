// Learning MIDI and kern files and folders: folder order, repetition, the choice of submatrices,
// percussion, the upgrade and downgrade of the item layout, and the full level.
#include "corpus/corpus_test_util.h"
#include "zetmatrix/flat/flat_functions.h"

using namespace corpus_test;

namespace {

// Listed in sorted order, the same order in which the folder case learns its copies.
const std::vector<std::string> kMidiFixtures = {"daramud.mid", "demo.mid", "dergasn.mid", "drums.mid",
                                                "temperament.mid"};
const std::vector<std::string> kKernFixtures = {"slur.krn", "test-manipulators.krn", "test-null-4ths.krn",
                                                "test-simple-spine-split.krn", "test-spine-float.krn"};

int learnMidi(ZetMatrixMedium* m, const std::string& path, int* notes = nullptr) {
  int ignored = 0;
  // A local count is used when the caller does not want the note count, so the member function
  // always gets a valid pointer.
  return m->updateMatrixWithMIDIFile(const_cast<char*>(path.c_str()), notes != nullptr ? notes : &ignored);
}

int learnKern(ZetMatrixMedium* m, const std::string& path, int* notes = nullptr) {
  int ignored = 0;
  return m->updateMatrixWithKERNFile(const_cast<char*>(path.c_str()), notes != nullptr ? notes : &ignored);
}

// A monophonic piano melody in the given meter.
std::vector<unsigned char> pianoTune(int numerator, int exponent, const std::vector<int>& pitches) {
  // The exponent gives the denominator as a power of two: (3, 2) is 3/4 and (6, 3) is 6/8.
  return midiFile(numerator, exponent, {{0, 0, melody(0, pitches)}});
}

// Sum of the start counters of the one-item vectors: the number of sequences learned.
int sequencesLearned(const SubmatrixPrint& sub) {
  int starts = 0;
  for (const auto& [vector, counts] : sub.vectors)
    if (static_cast<int>(vector.size()) == sub.coordinateDimension) starts += counts.withoutPredecessor;
  return starts;
}

struct FolderCase {
  const char* name;
  bool midi;
  int preprocessing;
  int trackAnalyze;
};

class FolderEqualsFiles : public testing::TestWithParam<FolderCase> {};

// The files are spread over a subfolder and copied in an order unlike the sorted one, so a
// listing in any other order would give other submatrix IDs or kernels.
TEST_P(FolderEqualsFiles, LearningAFolderEqualsLearningItsFilesInSortedOrder) {
  const FolderCase& c = GetParam();
  zetSetGlobalDebugLevel(-1);
  TempDir dir;
  const auto& names = c.midi ? kMidiFixtures : kKernFixtures;
  std::vector<std::string> copies;
  // Walks backwards, with even indices going to "b/" and odd ones to "a/sub/"; for the MIDI names,
  // the sorted paths start a/sub/demo.mid, a/sub/drums.mid, b/daramud.mid, which is not their
  // order by name.
  for (size_t i = names.size(); i-- > 0;) {
    const std::string where = (i % 2 == 0 ? "b/" : "a/sub/") + names[i];
    copies.push_back(dir.copy(fixture((c.midi ? "midi-music/" : "kern/") + names[i]), where));
  }
  // A non-music file in the tree must be passed over by both folder loaders.
  dir.write("a/notes.txt", "not music");
  // Sorting the full paths gives the order in which the folder loader is expected to learn.
  std::sort(copies.begin(), copies.end());

  MediumPtr folder = musicMatrix(c.preprocessing, 16, c.trackAnalyze);
  MediumPtr oneByOne = musicMatrix(c.preprocessing, 16, c.trackAnalyze);
  // folderNotes starts at -1, so a loader that never sets it shows up as a mismatch.
  int folderNotes = -1, fileNotes = 0;
  const int result = c.midi ? folder->updateMatrixWithMIDIFiles(const_cast<char*>(dir.path().c_str()), 1, &folderNotes)
                            : folder->updateMatrixWithKERNFiles(const_cast<char*>(dir.path().c_str()), 1, &folderNotes);
  EXPECT_EQ(result, 1);
  for (const std::string& path : copies) {
    int notes = 0;
    if (c.midi) learnMidi(oneByOne.get(), path, &notes);
    else learnKern(oneByOne.get(), path, &notes);
    fileNotes += notes;
  }
  const MatrixPrint learned = fingerprint(folder.get());
  EXPECT_GE(learned.size(), 2u);
  EXPECT_EQ(learned, fingerprint(oneByOne.get()));
  EXPECT_EQ(folderNotes, fileNotes);
  EXPECT_GT(folderNotes, 0);

  // Without recursion only the files directly in the folder count: none here.
  MediumPtr flat = musicMatrix(c.preprocessing);
  CapturedOutput out(0);
  // All files lie in subfolders, so a walk without recursion finds none, returns 0, prints "files
  // found in" and reports 0 notes.
  EXPECT_EQ(c.midi ? flat->updateMatrixWithMIDIFiles(const_cast<char*>(dir.path().c_str()), 0, &folderNotes)
                   : flat->updateMatrixWithKERNFiles(const_cast<char*>(dir.path().c_str()), 0, &folderNotes),
            0);
  EXPECT_NE(out.text().find("files found in"), std::string::npos);
  EXPECT_EQ(folderNotes, 0);
  EXPECT_TRUE(fingerprint(flat.get()).empty());
}

INSTANTIATE_TEST_SUITE_P(Corpus, FolderEqualsFiles,
                         testing::Values(FolderCase{"Midi3", true, 1003, 0}, FolderCase{"Midi4Merged", true, 1004, 2},
                                         FolderCase{"Midi2", true, 1002, 1}, FolderCase{"Kern3", false, 1003, 0},
                                         FolderCase{"Kern2Merged", false, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MusicIngestion, LearningAFileTwiceDoublesEveryCounter) {
  zetSetGlobalDebugLevel(-1);
  for (const char* name : {"midi-music/dergasn.mid", "kern/test-null-4ths.krn"}) {
    SCOPED_TRACE(name);
    const bool midi = std::string(name).find(".mid") != std::string::npos;
    MediumPtr once = musicMatrix(1003), twice = musicMatrix(1003);
    for (int i = 0; i < 2; ++i) {
      if (i == 0) {
        EXPECT_EQ(midi ? learnMidi(once.get(), fixture(name)) : learnKern(once.get(), fixture(name)), 1);
      }
      // The "twice" matrix learns the file on both passes, while "once" learns it only on the
      // first pass.
      EXPECT_EQ(midi ? learnMidi(twice.get(), fixture(name)) : learnKern(twice.get(), fixture(name)), 1);
    }
    const MatrixPrint one = fingerprint(once.get());
    MatrixPrint two = fingerprint(twice.get());
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), two.size());
    for (const auto& [id, sub] : one) {
      ASSERT_EQ(sub.vectors.size(), two[id].vectors.size()) << "submatrix " << id;
      for (const auto& [vector, counts] : sub.vectors) {
        // Every counter of every vector must be exactly doubled; vectors that exist in only one
        // matrix fail the earlier size check.
        const Learned doubled{2 * counts.writeCount, 2 * counts.withSuccessor, 2 * counts.withoutPredecessor};
        ASSERT_EQ(two[id].vectors[vector], doubled) << "submatrix " << id;
      }
    }
  }
}

TEST(MusicIngestion, SameMeterTextureStyleAndFamilyShareASubmatrixOtherMetersDoNot) {
  zetSetGlobalDebugLevel(-1);
  TempDir dir;
  dir.write("a44.mid", pianoTune(4, 2, {60, 62, 64, 65, 67}));
  dir.write("b44.mid", pianoTune(4, 2, {72, 71, 69, 67, 65, 64}));
  dir.write("c34.mid", pianoTune(3, 2, {60, 64, 67, 72}));
  MediumPtr m = musicMatrix(1003);
  int notes = 0;
  EXPECT_EQ(learnMidi(m.get(), dir.file("a44.mid"), &notes), 1);
  // One note per pitch: the five pitches give 5.
  EXPECT_EQ(notes, 5);
  EXPECT_EQ(learnMidi(m.get(), dir.file("b44.mid")), 1);
  EXPECT_EQ(learnMidi(m.get(), dir.file("c34.mid")), 1);

  const MatrixPrint print = fingerprint(m.get());
  ASSERT_EQ(print.size(), 2u);
  const int fourFour = m->getMatrixIDForMidiTimeSignature(ZetMatrixTypeMIDITriple_NDMT, 4, 4);
  const int threeFour = m->getMatrixIDForMidiTimeSignature(ZetMatrixTypeMIDITriple_NDMT, 3, 4);
  ASSERT_GE(fourFour, 0);
  ASSERT_GE(threeFour, 0);
  EXPECT_NE(fourFour, threeFour);
  // Monophonic piano (family 1) in the shared submatrix, which learned both tunes.
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(4, 4, 4, 1, 0, 1), fourFour);
  EXPECT_EQ(print.at(fourFour).subType, 1);
  EXPECT_EQ(print.at(fourFour).soundID, 1);
  EXPECT_EQ(print.at(fourFour).coordinateDimension, 3);
  EXPECT_EQ(sequencesLearned(print.at(fourFour)), 2);
  EXPECT_EQ(sequencesLearned(print.at(threeFour)), 1);
  EXPECT_EQ(print.at(threeFour).numerator, 3);
  // The globals are as they were and the caller's submatrix is current again.
  EXPECT_EQ(m->getGlobalPreProcessingType(), 1003);
  EXPECT_EQ(m->getCurrentMatrixID(), 0);
}

TEST(MusicIngestion, LookupRefusesNonMidiTypesAndMatchesZeroAsAnything) {
  MediumPtr m = musicMatrix(1003);
  CapturedOutput out(0);
  // Type 3 is a text type, so the lookup prints a message and returns -1.
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignature(ZetMatrixTypeANSIText, 4, 4), -1);
  EXPECT_NE(out.text().find("getMatrixIDForMidiParameters: type 3 unexpected"), std::string::npos);
  m->setCurrentMatrixID(2);
  m->setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT(nullptr);
  m->setMidiSubType(2);
  m->setMidiSoundID(6);
  m->setMusicStyle(3);
  // Passing 0 for a field matches any stored value: submatrix 2 stores subtype 2, style 3 and
  // sound 6, yet a lookup by meter alone finds it.
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignature(4, 4, 4), 2);
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(4, 4, 4, 2, 3, 6), 2);
  // A nonzero field must match exactly: subtype 1 against the stored 2 gives -1, as do style 4,
  // sound 7 and type 5 below.
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignatureAndSubType(4, 4, 4, 1), -1);
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyle(4, 4, 4, 0, 4), -1);
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(4, 4, 4, 0, 0, 7), -1);
  EXPECT_EQ(m->getMatrixIDForMidiTimeSignature(5, 4, 4), -1);
}

// How a track is handled by its sound families and the global item layout.
struct TrackCase {
  const char* name;
  int preprocessing;
  std::vector<Track> tracks;
  const char* message;              // printed while learning
  int notes;                        // the note count reported
  std::vector<int> typesLearned;    // matrix types of the submatrices learned, by ID
  std::vector<int> dimensions;      // and their coordinate dimensions
};

class TrackHandling : public testing::TestWithParam<TrackCase> {};

TEST_P(TrackHandling, LearnsOrDiscardsTheTrackAndRestoresTheGlobalLayout) {
  const TrackCase& c = GetParam();
  TempDir dir;
  dir.write("tune.mid", midiFile(4, 2, c.tracks));
  MediumPtr m = musicMatrix(c.preprocessing);
  // Saves the global layout so it can be compared after learning, however the track was upgraded
  // or downgraded.
  const int before[3] = {m->getGlobalPreProcessingType(), m->getGlobalCoordinateDimension(), m->getGlobalMatrixType()};
  int notes = -1;
  CapturedOutput out(1);
  learnMidi(m.get(), dir.file("tune.mid"), &notes);
  const std::string printed = out.text();
  EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
  EXPECT_EQ(notes, c.notes);
  std::vector<int> types, dimensions;
  for (const auto& [id, sub] : fingerprint(m.get())) {
    types.push_back(sub.matrixType);
    dimensions.push_back(sub.coordinateDimension);
    // The first stored vector of each submatrix is one item long, so its size must equal that
    // submatrix's dimension.
    EXPECT_EQ(sub.vectors.begin()->first.size(), static_cast<size_t>(sub.coordinateDimension));
  }
  EXPECT_EQ(types, c.typesLearned);
  EXPECT_EQ(dimensions, c.dimensions);
  const int after[3] = {m->getGlobalPreProcessingType(), m->getGlobalCoordinateDimension(), m->getGlobalMatrixType()};
  EXPECT_TRUE(std::equal(before, before + 3, after));
}

const Track kPiano{0, 0, melody(0, {60, 62, 64, 65})};
const Track kDrums{-1, 9, melody(9, {36, 38, 36, 38, 42})};
const Track kTimpani{47, 1, melody(1, {40, 45, 40, 45})};  // program 47: family 14
const Track kOneNote{0, 2, melody(2, {70})};

INSTANTIATE_TEST_SUITE_P(
    Corpus, TrackHandling,
    testing::Values(
        TrackCase{"PercussiveFamilyOnlyIsDiscarded", 1003, {kTimpani},
                  "discarding track with ID 1 (contains only percussion notes)", 0, {}, {}},
        TrackCase{"DrumsUpgradeToFourValuesNextTrackStaysThree", 1003, {kDrums, kPiano},
                  "upgrade track with ID 1 to ZetMatrixTypeMIDIGMQuadruple_NDMTS", 9, {5, 4}, {4, 3}},
        TrackCase{"DrumsUpgradeFromTwoValues", 1002, {kPiano, kDrums},
                  "upgrade track with ID 2 to ZetMatrixTypeMIDIGMQuadruple_NDMTS", 9, {1, 5}, {2, 4}},
        TrackCase{"SingleFamilyDowngradesFromFourValues", 1004, {kPiano, kDrums},
                  "downgrade track with ID 1 to ZetMatrixTypeMIDITriple_NDMT", 9, {4, 5}, {3, 4}},
        TrackCase{"OneNoteTrackIsSkippedAndNotCounted", 1003, {kOneNote, kPiano},
                  "end updateMatrixWithMIDIFile, 4 midiNotes processed", 4, {4}, {3}},
        TrackCase{"NoMidiLayoutIsReported", 0, {kPiano}, "has no MIDI item layout", 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MusicIngestion, DrumChannelGivesSoundFamilyNineInTheItems) {
  TempDir dir;
  dir.write("drums.mid", midiFile(4, 2, {kDrums}));
  MediumPtr m = musicMatrix(1003);
  zetSetGlobalDebugLevel(-1);
  ASSERT_EQ(learnMidi(m.get(), dir.file("drums.mid")), 1);
  const MatrixPrint print = fingerprint(m.get());
  ASSERT_EQ(print.size(), 1u);
  const SubmatrixPrint& sub = print.begin()->second;
  // Drums force the 4-value layout (preprocessing 1004) even though the matrix was set up for
  // 1003.
  EXPECT_EQ(sub.soundID, 9);
  EXPECT_EQ(sub.preprocessing, 1004);
  EXPECT_EQ(sub.subType, 1);
}

TEST(MusicIngestion, NoTimeSignatureDiscardsEveryTrackAndNoFreeSubmatrixStops) {
  TempDir dir;
  // Numerator 0 leaves the file without a time signature, so each track is discarded and the load
  // returns 0.
  dir.write("nometer.mid", midiFile(0, 0, {kPiano, kPiano}));
  MediumPtr m = musicMatrix(1003);
  {
    CapturedOutput out(0);
    EXPECT_EQ(learnMidi(m.get(), dir.file("nometer.mid")), 0);
    const std::string printed = out.text();
    EXPECT_NE(printed.find("ambigous or no time signature in Midi file detected (0 items)"), std::string::npos);
    EXPECT_NE(printed.find("discarding track 2 of file"), std::string::npos);
  }
  EXPECT_TRUE(fingerprint(m.get()).empty());

  // Four submatrices: four meters take them, a fifth finds none free and changes nothing.
  MediumPtr four = musicMatrix(1003, 4);
  zetSetGlobalDebugLevel(-1);
  for (int numerator : {2, 3, 4, 5}) {
    dir.write("tune.mid", pianoTune(numerator, 2, {60, 62, 64}));
    EXPECT_EQ(learnMidi(four.get(), dir.file("tune.mid")), 1);
  }
  const MatrixPrint before = fingerprint(four.get());
  EXPECT_EQ(before.size(), 4u);
  dir.write("tune.mid", pianoTune(6, 3, {60, 62, 64}));
  CapturedOutput out(0);
  EXPECT_EQ(learnMidi(four.get(), dir.file("tune.mid")), 0);
  EXPECT_NE(out.text().find("could not find a free matrixID for timeSignature 6/8"), std::string::npos);
  // The refused 6/8 file must leave every submatrix as it was.
  EXPECT_EQ(fingerprint(four.get()), before);
}

TEST(MusicIngestion, KernWithoutTempoAndMeterIsLearnedAsFourFour) {
  TempDir dir;
  // Four quarter notes with no tempo or meter record; the submatrix gets meter 4/4.
  dir.write("plain.krn", "**kern\n4c\n4d\n4e\n4f\n*-\n");
  MediumPtr m = musicMatrix(1003);
  int notes = 0;
  zetSetGlobalDebugLevel(-1);
  EXPECT_EQ(learnKern(m.get(), dir.file("plain.krn"), &notes), 1);
  EXPECT_EQ(notes, 4);
  const MatrixPrint print = fingerprint(m.get());
  ASSERT_EQ(print.size(), 1u);
  EXPECT_EQ(print.begin()->second.numerator, 4);
  EXPECT_EQ(print.begin()->second.denominator, 4);
  EXPECT_EQ(sequencesLearned(print.begin()->second), 1);
}

TEST(MusicIngestion, FullLevelLearnsTheSameAndSetsItsKeepSymbolsFlag) {
  zetSetGlobalDebugLevel(-1);
  MediumPtr medium = musicMatrix(1003);
  FullPtr full(createAndInitMatrix());
  prepareForMusic(full.get(), 1003);
  // The full level's global keep-symbols flag is set to 0 before learning, so the check below can
  // tell it apart from a submatrix's own value.
  full->setGlobalKeepSymbolsWhenRemoveOverdeterminedElements(0);
  for (const std::string& name : kMidiFixtures) {
    learnMidi(medium.get(), fixture("midi-music/" + name));
    int notes = 0;
    full->updateMatrixWithMIDIFile(const_cast<char*>(fixture("midi-music/" + name).c_str()), &notes);
  }
  const MatrixPrint print = fingerprint(full.get());
  // Both levels must learn identical submatrices from the same files.
  EXPECT_EQ(print, fingerprint(medium.get()));
  for (const auto& [id, sub] : print) {
    full->setCurrentMatrixID(id);
    // 3-value submatrices take the global flag; the upgraded 4-value one keeps its own.
    if (sub.coordinateDimension == 3) {
      EXPECT_EQ(full->getKeepSymbolsWhenRemoveOverdeterminedElements(), 0);
    }
  }
  full->setCurrentMatrixID(0);
  EXPECT_NE(std::string(full->getMatrixDescription()).find("CPP-Version), MIDI Data read from File"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(MusicFlatFunctions, ForwardAtBothLevelsAndRefuseANullMatrix) {
  zetSetGlobalDebugLevel(-1);
  MediumPtr medium = musicMatrix(1003);
  FullPtr full(createAndInitMatrix());
  prepareForMusic(full.get(), 1003);
  const std::string path = fixture("midi-music/demo.mid");
  int mediumNotes = 0, fullNotes = 0;
  EXPECT_EQ(s_updateMatrixWithMIDIFile_Medium(medium.get(), const_cast<char*>(path.c_str()), &mediumNotes), 1);
  EXPECT_EQ(s_updateMatrixWithMIDIFile(full.get(), const_cast<char*>(path.c_str()), &fullNotes), 1);
  EXPECT_GT(mediumNotes, 0);
  // Both levels must report the same note count for the same file.
  EXPECT_EQ(mediumNotes, fullNotes);
  EXPECT_EQ(s_getMatrixIDForMidiTimeSignature_Medium(medium.get(), 4, 4, 4),
            s_getMatrixIDForMidiTimeSignature(full.get(), 4, 4, 4));

  CapturedOutput out(0);
  // A null matrix is refused with 0, or -1 for the ID lookup, and the write wrapper prints an
  // error naming the null matrix.
  EXPECT_EQ(s_updateMatrixWithKERNFile_Medium(nullptr, const_cast<char*>(path.c_str()), &mediumNotes), 0);
  EXPECT_EQ(s_getMatrixIDForMidiTimeSignature(nullptr, 4, 4, 4), -1);
  EXPECT_EQ(s_readMidiObjexsAndWriteToMidiFile(nullptr, 1, const_cast<char*>("x.mid")), 0);
  EXPECT_NE(out.text().find("s_readMidiObjexsAndWriteToMidiFile: error: matrix is NULL"), std::string::npos);
}

}  // namespace
