// Files the music operations refuse: a clear message, nothing learned from them, and learning
// goes on with the next file of a folder.
#include "corpus/corpus_test_util.h"

using namespace corpus_test;

namespace {

// One refused input: the test's name, what to write as the file, whether it goes to the MIDI or
// the kern reader, and a piece of text the refusal's printed message must contain.
struct BadFile {
  const char* name;
  const char* file;  // written into the folder; "" for none, or "empty", "truncated", "header-only"
  // True gives the .mid suffix and updateMatrixWithMIDIFile, false the .krn suffix and
  // updateMatrixWithKERNFile.
  bool midi;
  const char* message;
};

// Keeps the first half of a real tune, so the file opens as MIDI but breaks off mid-data; a
// 1001-byte file keeps 500 bytes.
std::vector<unsigned char> truncatedDemo() {
  std::vector<unsigned char> bytes = readBytes(fixture("midi-music/demo.mid"));
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// A header announcing two tracks and nothing after it.
const unsigned char kHeaderOnly[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x0C, 0x00};

class BadInput : public testing::TestWithParam<BadFile> {};

TEST_P(BadInput, IsRefusedWithAMessageAndTeachesNothing) {
  const BadFile& c = GetParam();
  TempDir dir;
  const std::string name = std::string(c.name) + (c.midi ? ".mid" : ".krn");
  // The three keywords build their bytes, any other non-empty text is written as it stands, and ""
  // writes nothing, so the path names a missing file.
  if (std::string(c.file) == "truncated") dir.write(name, truncatedDemo());
  else if (std::string(c.file) == "empty") dir.write(name, std::vector<unsigned char>());
  else if (std::string(c.file) == "header-only") dir.write(name, std::vector<unsigned char>(kHeaderOnly, kHeaderOnly + 14));
  else if (c.file[0] != '\0') dir.write(name, c.file);

  MediumPtr m = musicMatrix(1003);
  zetSetGlobalDebugLevel(-1);
  // Something learned before must stay exactly as it is.
  ASSERT_EQ(m->updateMatrixWithMIDIFile(const_cast<char*>(fixture("midi-music/daramud.mid").c_str()), nullptr), 1);
  const MatrixPrint before = fingerprint(m.get());
  int notes = -1;
  // Output is captured only around the refused call, so printed holds that call's message.
  CapturedOutput out(1);
  const std::string path = dir.file(name);
  const int result = c.midi ? m->updateMatrixWithMIDIFile(const_cast<char*>(path.c_str()), &notes)
                            : m->updateMatrixWithKERNFile(const_cast<char*>(path.c_str()), &notes);
  const std::string printed = out.text();
  EXPECT_EQ(result, 0);
  // notes starts at -1, so this proves the refused call wrote 0 and did not just leave it alone.
  EXPECT_EQ(notes, 0);
  EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
  EXPECT_EQ(fingerprint(m.get()), before);
  // A refused file must not change the matrix's preprocessing type either.
  EXPECT_EQ(m->getGlobalPreProcessingType(), 1003);
}

// Each case is named after its name field, so a failure names the bad file.
INSTANTIATE_TEST_SUITE_P(
    Corpus, BadInput,
    testing::Values(
        BadFile{"MissingMidi", "", true, "updateMatrixWithMIDIFile: cannot open"},
        BadFile{"MissingKern", "", false, "updateMatrixWithKernFile: cannot open"},
        BadFile{"TextNamedMid", "these are not the notes you are looking for\n", true,
                "is not a readable Standard MIDI file"},
        BadFile{"EmptyMid", "empty", true, "is not a readable Standard MIDI file"},
        BadFile{"TruncatedMidi", "truncated", true, "is damaged or truncated; nothing learned"},
        BadFile{"HeaderOnlyMidi", "header-only", true, "is damaged or truncated; nothing learned"},
        BadFile{"KernTrailingTab", "**kern\t**kern\n4c\t4e\t\n4d\t4f\n*-\t*-\n", false,
                "fails the Humdrum syntax check"},
        BadFile{"KernUnterminated", "**kern\n4c\n4d\n4e\n", false, "fails the Humdrum syntax check"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files 2 and 3 are refused; learning the whole folder must give the same matrix and note count as
// learning only files 1 and 4, in that order.
TEST(BadInputInFolders, LearningGoesOnWithTheNextFile) {
  zetSetGlobalDebugLevel(-1);
  TempDir dir;
  const std::string first = dir.copy(fixture("midi-music/daramud.mid"), "1.mid");
  dir.write("2.mid", truncatedDemo());
  dir.write("3.mid", "not MIDI");
  const std::string last = dir.copy(fixture("midi-music/dergasn.mid"), "4.mid");
  MediumPtr folder = musicMatrix(1003), goodOnly = musicMatrix(1003);
  int notes = 0, goodNotes = 0, n = 0;
  EXPECT_EQ(folder->updateMatrixWithMIDIFiles(const_cast<char*>(dir.path().c_str()), 0, &notes), 1);
  // n is overwritten by each call, so it is added to goodNotes after each one.
  goodOnly->updateMatrixWithMIDIFile(const_cast<char*>(first.c_str()), &n);
  goodNotes += n;
  goodOnly->updateMatrixWithMIDIFile(const_cast<char*>(last.c_str()), &n);
  goodNotes += n;
  EXPECT_EQ(fingerprint(folder.get()), fingerprint(goodOnly.get()));
  EXPECT_EQ(notes, goodNotes);

  // k2 has a trailing tab and is refused; k1 and k3 have three notes each, so the total is 6.
  dir.write("k1.krn", "**kern\n4c\n4d\n4e\n*-\n");
  dir.write("k2.krn", "**kern\n4c\t\n*-\n");
  dir.write("k3.krn", "**kern\n4g\n4a\n4b\n*-\n");
  MediumPtr kern = musicMatrix(1003);
  EXPECT_EQ(kern->updateMatrixWithKERNFiles(const_cast<char*>(dir.path().c_str()), 0, &notes), 1);
  EXPECT_EQ(notes, 6);
}

TEST(BadInputInFolders, MissingOrEmptyFoldersAreReported) {
  TempDir dir;
  MediumPtr m = musicMatrix(1003);
  // An existing empty folder and a path that does not exist must both be reported by name, with a
  // result of 0 and no notes.
  for (const std::string& folder : {dir.path(), dir.file("absent")}) {
    int notes = -1;
    CapturedOutput out(0);
    EXPECT_EQ(m->updateMatrixWithMIDIFiles(const_cast<char*>(folder.c_str()), 1, &notes), 0);
    EXPECT_EQ(m->updateMatrixWithKERNFiles(const_cast<char*>(folder.c_str()), 1, &notes), 0);
    const std::string printed = out.text();
    EXPECT_NE(printed.find("updateMatrixWithMIDIFiles: no MIDI files found in " + folder), std::string::npos);
    EXPECT_NE(printed.find("updateMatrixWithKERNFiles: no kern files found in " + folder), std::string::npos);
    EXPECT_EQ(notes, 0);
  }
  // Neither folder taught anything.
  EXPECT_TRUE(fingerprint(m.get()).empty());
}

// Both links lead back to tree itself, so the walk must stop and a.mid must be learned only once:
// the same note count and fingerprint as learning the file directly.
TEST(BadInputInFolders, SymbolicLinkLoopsEndAndLinkedFoldersAreLearnedOnce) {
  zetSetGlobalDebugLevel(-1);
  TempDir dir;
  dir.copy(fixture("midi-music/daramud.mid"), "tree/a.mid");
  std::filesystem::create_directory_symlink(dir.file("tree"), dir.file("tree/loop"));
  std::filesystem::create_directory_symlink(dir.file("tree"), dir.file("tree/again"));
  MediumPtr viaLinks = musicMatrix(1003), once = musicMatrix(1003);
  int notes = 0, single = 0;
  EXPECT_EQ(viaLinks->updateMatrixWithMIDIFiles(const_cast<char*>(dir.file("tree").c_str()), 1, &notes), 1);
  once->updateMatrixWithMIDIFile(const_cast<char*>(dir.file("tree/a.mid").c_str()), &single);
  EXPECT_EQ(notes, single);
  EXPECT_EQ(fingerprint(viaLinks.get()), fingerprint(once.get()));
}

}  // namespace
