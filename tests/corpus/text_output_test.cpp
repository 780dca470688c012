// Generated text: result codes, bytes of the training text only, the same text for the same seed,
// and a file that is written whole or not at all.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <set>

#include "text_corpus_test_util.h"

using namespace text_corpus_test;

namespace {

template <typename Level>
class TextOutput : public ::testing::Test {
 protected:
  // Learns the English fixture and makes its submatrix current.
  int learnEnglish(MatrixOf<Level>& m) {
    int n = 0;
    EXPECT_EQ(m->updateMatrixWithANSIFile(c(fixture("en-tom-sawyer-1.txt")), &n, 0), 1);
    const int id = m->getMatrixIDForLanguage(3, 2, 1000);
    m->setCurrentMatrixID(id);
    return id;
  }
  ScratchDir dir_;
};

using Levels = ::testing::Types<MediumLevel, FullLevel>;
TYPED_TEST_SUITE(TextOutput, Levels);

TYPED_TEST(TextOutput, UsesOnlyBytesOfTheTrainingTextAndRepeatsForTheSameSeed) {
  MatrixOf<TypeParam> m;
  ASSERT_GE(this->learnEnglish(m), 0);
  const std::string training = readFile(fixture("en-tom-sawyer-1.txt"));
  const std::set<unsigned char> allowed(training.begin(), training.end());
  const std::string first = this->dir_.file("first.txt"), second = this->dir_.file("second.txt");
  m->setSuccessorRandomValue(4711);
  ASSERT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(3000, c(first)), 1);
  const std::string text = readFile(first);
  EXPECT_GE(text.size(), 3000u);
  for (unsigned char byte : text) {
    // CR comes only with the LF that marks the end of a generated sequence.
    if (byte == 0x0D) continue;
    EXPECT_TRUE(allowed.count(byte)) << "byte " << int(byte) << " is not in the training text";
  }
  EXPECT_EQ(text.find("\r\n") == std::string::npos, text.find('\r') == std::string::npos);
  m->resetKernelSequence(0);
  m->setSuccessorRandomValue(4711);
  ASSERT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(3000, c(second)), 1);
  EXPECT_EQ(readFile(second), text) << "the same seed and kernel give the same text";
}

TYPED_TEST(TextOutput, ResultCodesBeforeWriting) {
  MatrixOf<TypeParam> m;
  const std::string path = this->dir_.file("out.txt");
  CapturedOutput out(0);
  EXPECT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(10, c(path)), -1) << "submatrix 0 is not a text matrix";
  m->setDefaultMatrixPropertiesForANSIText(nullptr);
  EXPECT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(10, c(path)), -2) << "an empty text matrix";
  m->setCurrentMatrixID(1);
  int text[] = {'a', 'b', 'c', ' ', 'a', 'b'};
  m->setDefaultMatrixPropertiesForANSIText(nullptr);
  m->setPreProcessingType(1);
  ASSERT_EQ(m->updateMatrixWithLongANSISequence(text, 6), 1);
  EXPECT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(10, c(path)), -3) << "differences are no text preprocessing";
  const int id = this->learnEnglish(m);
  EXPECT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(10, c(this->dir_.file("missing/out.txt"))), -5);
  const std::string said = out.text();
  EXPECT_NE(said.find("error: readAnsiObjexsAndWriteToAnsiFile: matrix is not ANSI type: 0\n"), std::string::npos);
  EXPECT_NE(said.find("readAnsiObjexsAndWriteToAnsiFile: matrix is empty!\n"), std::string::npos);
  EXPECT_NE(said.find("readAnsiObjexsAndWriteToAnsiFile: matrix has wrong preProcessingType: 1\n"), std::string::npos);
  EXPECT_NE(said.find("readAnsiObjexsAndWriteToAnsiFile: could not open ansifile " +
                      this->dir_.file("missing/out.txt") + " for writing\n"),
            std::string::npos);
  EXPECT_EQ(readFile(path), "") << "no code below 1 writes a file";
  EXPECT_GE(id, 0);
}

TYPED_TEST(TextOutput, ZeroStepsWriteOnlyTheKernelsInitialValues) {
  MatrixOf<TypeParam> m;
  ASSERT_GE(this->learnEnglish(m), 0);
  // Text needs no original items before its preprocessed kernel: a kernel has no initial values,
  // and zero steps give an empty file that replaces whatever stood there.
  int kernel[] = {'T', 'h', 'e'};
  ASSERT_EQ(m->initializeKernelSequenceWithOriginalSequence(kernel, 3, 1), 3);
  const std::string path = this->dir_.file("kernel.txt");
  writeFile(path, "old");
  ASSERT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(0, c(path)), 1);
  EXPECT_EQ(readFile(path), "");
  // One step continues the kernel "The" with a byte that follows it in the training text.
  ASSERT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(1, c(path)), 1);
  const std::string next = readFile(path);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(readFile(fixture("en-tom-sawyer-1.txt")).find("The" + next), std::string::npos) << next;
}

TEST(TextOutputFailure, AFailedGenerationLeavesThePreviousFile) {
  ScratchDir dir;
  const std::string path = dir.file("story.txt");
  writeFile(path, "the good story");
  // The child may write at most 4 KiB per file: generating 100000 items fails part way.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    MatrixOf<MediumLevel> m;
    int n = 0;
    m->updateMatrixWithANSIFile(c(fixture("en-tom-sawyer-1.txt")), &n, 0);
    m->setCurrentMatrixID(0);
    zetSetGlobalDebugOutputDevice(0);
    _exit(m->readAnsiObjexsAndWriteToAnsiFile(100000, c(path)) == -5 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported as -5";
  EXPECT_EQ(readFile(path), "the good story");
}

TEST(TextOutputFullLevel, MoreThanOneLevelBelowIsRefused) {
  MatrixOf<FullLevel> m;
  // 2 -> 1 -> 0: submatrix 2 lies two levels above submatrix 0.
  m->setCurrentMatrixID(1);
  m->setCurrentMatrixIDLevelDown(0);
  m->setCurrentMatrixID(2);
  m->setCurrentMatrixIDLevelDown(1);
  CapturedOutput out(0);
  EXPECT_EQ(m->readAnsiObjexsAndWriteToAnsiFile(5, c("/tmp/never-written.txt")), -1);
  EXPECT_NE(out.text().find("### error readAnsiObjexsAndWriteToAnsiFile: cannot write Objex for AILevel 2\n"),
            std::string::npos);
}

}  // namespace
