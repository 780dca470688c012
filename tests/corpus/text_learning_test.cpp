// Learning text files and folders into submatrices chosen by language, at both sequence levels.
#include <set>

#include "text_corpus_test_util.h"

using namespace text_corpus_test;

namespace {

// Typed fixture: each test runs once per sequence level and gets a fresh scratch folder, removed
// with the fixture.
template <typename Level>
class TextLearning : public ::testing::Test {
 protected:
  // Copies the four fixtures into a scratch folder, in an order unlike their sorted order.
  void SetUp() override {
    // The copies are written in an unsorted order, so FolderEqualsItsFilesOneByOneInSortedOrder
    // passes only if folder learning orders the files by name itself.
    for (const char* name : {"en-tom-sawyer-2.txt", "de-grimm-maerchen-1.txt", "en-tom-sawyer-1.txt",
                             "de-grimm-maerchen-2.txt"})
      writeFile(folder_.file(name), readFile(fixture(name)));
    // This file lacks the .txt suffix, and the byte totals in these tests leave it out.
    writeFile(folder_.file("notes.md"), "not a text file by its suffix");
  }
  ScratchDir folder_;
};

using Levels = ::testing::Types<MediumLevel, FullLevel>;
// Registers every TYPED_TEST below for MediumLevel and for FullLevel.
TYPED_TEST_SUITE(TextLearning, Levels);

TYPED_TEST(TextLearning, FolderEqualsItsFilesOneByOneInSortedOrder) {
  MatrixOf<TypeParam> byFolder, byFile;
  int bytes = 0;
  EXPECT_EQ(byFolder->updateMatrixWithANSIFiles(c(this->folder_.path()), 0, &bytes), 1);
  long long total = 0;
  for (const char* name : {"de-grimm-maerchen-1.txt", "de-grimm-maerchen-2.txt", "en-tom-sawyer-1.txt",
                           "en-tom-sawyer-2.txt"}) {
    int n = 0;
    // A limit of 0 reads the whole file, so n becomes its size.
    ASSERT_EQ(byFile->updateMatrixWithANSIFile(c(this->folder_.file(name)), &n, 0), 1) << name;
    total += n;
  }
  EXPECT_EQ(bytes, total);
  // The four sizes in sorted order: German 1, German 2, English 1, English 2, 19359 bytes in all.
  EXPECT_EQ(total, 4886 + 4920 + 4949 + 4604);
  const Snapshot folder = snapshotOf(byFolder.m);
  // The lower bound keeps two nearly empty snapshots from passing as equal.
  EXPECT_GT(folder.size(), 10000u);
  // The snapshots are compared with == inside EXPECT_TRUE, so a failure does not print two maps of
  // more than 10000 entries.
  EXPECT_TRUE(folder == snapshotOf(byFile.m)) << "learning the folder differs from learning its files in order";
  // Submatrices 0 to 3 are compared one by one for their write counts and languages.
  for (int id = 0; id < 4; ++id) {
    byFolder->setCurrentMatrixID(id);
    byFile->setCurrentMatrixID(id);
    EXPECT_EQ(byFolder->getNumberOfWriteElements(), byFile->getNumberOfWriteElements()) << id;
    EXPECT_EQ(byFolder->getLanguage(), byFile->getLanguage()) << id;
  }
}

TYPED_TEST(TextLearning, EnglishAndGermanLandInDifferentSubmatrices) {
  MatrixOf<TypeParam> m;
  int bytes = 0;
  ASSERT_EQ(m->updateMatrixWithANSIFiles(c(this->folder_.path()), 0, &bytes), 1);
  // The guess gives 2 for the English fixture and 1 for the German one; these are the language
  // numbers passed to getMatrixIDForLanguage below.
  EXPECT_EQ(m->getLanguageIDFromAnsiFile(c(fixture("en-tom-sawyer-1.txt"))), 2);
  EXPECT_EQ(m->getLanguageIDFromAnsiFile(c(fixture("de-grimm-maerchen-1.txt"))), 1);
  const int english = m->getMatrixIDForLanguage(3, 2, 1000);
  const int german = m->getMatrixIDForLanguage(3, 1, 1000);
  ASSERT_GE(english, 0);
  ASSERT_GE(german, 0);
  EXPECT_NE(english, german);
  // German sorts first, so it took the first free submatrix; both files of a language share one.
  EXPECT_EQ(german, 0);
  EXPECT_EQ(english, 1);
  // Four files of two languages fill exactly two submatrices.
  EXPECT_EQ(m->getNumberOfMatrices(), 2);
  EXPECT_EQ(m->getCurrentMatrixID(), 0) << "the current submatrix is restored";
  m->setCurrentMatrixID(english);
  // Bytes only the German text has (the umlauts of Windows-1252) are not in the English submatrix.
  int umlaut[] = {0xE4};
  // A result of at most 0 counts as absent here, and one of at least 2 as present.
  EXPECT_LE(m->existMatrixData(umlaut, 1), 0);
  m->setCurrentMatrixID(german);
  EXPECT_GE(m->existMatrixData(umlaut, 1), 2);
  // The German submatrix keeps the name of the last German file learned, which in sorted order is
  // the second.
  EXPECT_EQ(std::string(m->getNameOfUpdateFile()), this->folder_.file("de-grimm-maerchen-2.txt"));
}

TYPED_TEST(TextLearning, LearningAFileTwiceDoublesItsWriteCounters) {
  MatrixOf<TypeParam> once, twice;
  const std::string path = fixture("en-tom-sawyer-1.txt");
  int n = 0;
  ASSERT_EQ(once->updateMatrixWithANSIFile(c(path), &n, 0), 1);
  ASSERT_EQ(twice->updateMatrixWithANSIFile(c(path), &n, 0), 1);
  // n is set by each call rather than added to, so after the second call it still holds one file's
  // size.
  ASSERT_EQ(twice->updateMatrixWithANSIFile(c(path), &n, 0), 1);
  EXPECT_EQ(n, 4949);
  const Snapshot a = snapshotOf(once.m), b = snapshotOf(twice.m);
  ASSERT_EQ(a.size(), b.size()) << "the second pass must not create elements";
  for (const auto& [key, counters] : a) {
    const auto found = b.find(key);
    ASSERT_NE(found, b.end());
    // Only the vector counters must double; the value, the second counter, is not compared.
    if (key.second.empty()) continue;  // the root counts items, not writes of a vector
    EXPECT_EQ(std::get<0>(found->second), 2 * std::get<0>(counters));
    EXPECT_EQ(std::get<2>(found->second), 2 * std::get<2>(counters));
    EXPECT_EQ(std::get<3>(found->second), 2 * std::get<3>(counters));
  }
  once->setCurrentMatrixID(0);
  twice->setCurrentMatrixID(0);
  // Each learned file adds one to the update index of the submatrix it went into.
  EXPECT_EQ(twice->getUpdateIndex(), 2 * once->getUpdateIndex());
}

TYPED_TEST(TextLearning, BadInputIsReportedAndLearningGoesOn) {
  MatrixOf<TypeParam> m;
  // n starts nonzero, so the test can see a failed call reset it to 0.
  int n = 7;
  {
    CapturedOutput out(0);
    EXPECT_EQ(m->updateMatrixWithANSIFile(c(this->folder_.file("missing.txt")), &n, 0), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(out.text().find("updateMatrixWithANSI: cannot open " + this->folder_.file("missing.txt") + "...\n"),
              std::string::npos);
  }
  {
    CapturedOutput out(0);
    // A folder path passed to the single-file learner is refused with 0.
    EXPECT_EQ(m->updateMatrixWithANSIFile(c(this->folder_.path()), &n, 0), 0);
    EXPECT_NE(out.text().find("is not a regular file"), std::string::npos);
  }
  ScratchDir empty;
  {
    CapturedOutput out(0);
    int bytes = 0;
    // An empty folder is not a failure: the call returns 1 and reports 0 bytes, with a message.
    EXPECT_EQ(m->updateMatrixWithANSIFiles(c(empty.path()), 1, &bytes), 1);
    EXPECT_EQ(bytes, 0);
    EXPECT_NE(out.text().find("no text files (.txt, .TXT) found in " + empty.path()), std::string::npos);
  }
  // An empty file teaches nothing and takes no submatrix.
  writeFile(empty.file("empty.txt"), "");
  EXPECT_EQ(m->updateMatrixWithANSIFile(c(empty.file("empty.txt")), &n, 0), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m->getNumberOfWriteElements(), 0);
  // A folder with an empty file and a link to nowhere: the others are learned all the same.
  writeFile(this->folder_.file("z-empty.txt"), "");
  // A link whose target does not exist is named in the output and skipped.
  ASSERT_EQ(symlink("/nonexistent/target.txt", c(this->folder_.file("y-dangling.txt"))), 0);
  {
    CapturedOutput out(0);
    int bytes = 0;
    EXPECT_EQ(m->updateMatrixWithANSIFiles(c(this->folder_.path()), 0, &bytes), 1);
    // The total is unchanged: the empty file adds 0 bytes and the dangling link adds none.
    EXPECT_EQ(bytes, 4886 + 4920 + 4949 + 4604);
    EXPECT_NE(out.text().find(this->folder_.file("y-dangling.txt") + " was not learned; going on with the next file"),
              std::string::npos);
  }
  EXPECT_GE(m->getMatrixIDForLanguage(3, 1, 1000), 0);
  EXPECT_GE(m->getMatrixIDForLanguage(3, 2, 1000), 0);
}

TEST(TextLearningMedium, MaxBytesLimitsWhatIsRead) {
  MatrixOf<MediumLevel> m;
  int n = 0;
  // The last argument caps the bytes learned, so n is exactly 100.
  ASSERT_EQ(m->updateMatrixWithANSIFile(c(fixture("en-tom-sawyer-1.txt")), &n, 100), 1);
  EXPECT_EQ(n, 100);
  // The guess still reads the whole file: the first 100 bytes hold no " is ", the file does.
  EXPECT_EQ(m->getMatrixIDForLanguage(3, 2, 1000), 0);
}

TEST(TextLearningMedium, EqualCountsOfIsAndIstGiveLanguageZero) {
  ScratchDir dir;
  writeFile(dir.file("both.txt"), "Das ist gut. This is fine. Es ist so. It is so.\n");
  writeFile(dir.file("none.txt"), "Nothing here.\n");
  MatrixOf<MediumLevel> m;
  // Equal counts, no cue at all, and a file that cannot be opened all give language 0.
  EXPECT_EQ(m->getLanguageIDFromAnsiFile(c(dir.file("both.txt"))), 0);
  EXPECT_EQ(m->getLanguageIDFromAnsiFile(c(dir.file("none.txt"))), 0);
  EXPECT_EQ(m->getLanguageIDFromAnsiFile(c(dir.file("missing.txt"))), 0);
}

TEST(TextLearningMedium, TenThousandSmallFiles) {
  ScratchDir dir;
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    writeFile(dir.file(name), i % 2 ? "Tom is here.\n" : "Er ist da.\n");
  }
  MatrixOf<MediumLevel> m;
  int bytes = 0;
  EXPECT_EQ(m->updateMatrixWithANSIFiles(c(dir.path()), 0, &bytes), 1);
  // Odd-numbered files hold 13 bytes of English and even-numbered ones 11 bytes of German: 5000 *
  // 13 + 5000 * 11 = 120000.
  EXPECT_EQ(bytes, kFiles / 2 * 13 + kFiles / 2 * 11);
  const int english = m->getMatrixIDForLanguage(3, 2, 1000);
  ASSERT_GE(english, 0);
  m->setCurrentMatrixID(english);
  int tom[] = {'T', 'o', 'm'};
  int existence = 0, writes = 0, withSuccessor = 0, start = 0;
  // Reads the counters of the vector 'T', 'o', 'm'; only the write count is checked.
  m->readMatrixData(tom, 3, &existence, &writes, &withSuccessor, &start);
  // Each English file holds "Tom" once, so 5000 files give 5000 writes and 5000 updates.
  EXPECT_EQ(writes, kFiles / 2);
  EXPECT_EQ(m->getUpdateIndex(), kFiles / 2);
}

TEST(TextLearningMedium, FlatFunctionsForwardAndRefuseANullMatrix) {
  MatrixOf<MediumLevel> m;
  int n = 0;
  EXPECT_EQ(s_updateMatrixWithANSIFile_Medium(m.m, c(fixture("de-grimm-maerchen-1.txt")), &n, 0), 1);
  EXPECT_EQ(n, 4886);
  EXPECT_EQ(s_getMatrixIDForLanguage_Medium(m.m, 3, 1, 1000), 0);
  CapturedOutput out(0);
  // With a null matrix the flat functions report failure instead of forwarding: 0 here and -1 for
  // the ID lookup, with a message.
  EXPECT_EQ(s_updateMatrixWithANSIFile(nullptr, c(fixture("de-grimm-maerchen-1.txt")), &n, 0), 0);
  EXPECT_EQ(s_getMatrixIDForLanguage(nullptr, 3, 1, 1000), -1);
  EXPECT_NE(out.text().find("s_updateMatrixWithANSIFile: error: matrix is NULL"), std::string::npos);
}

}  // namespace
