// A save that is killed or fails part way leaves the previous file as it was.
#include "matrix_file_test_util.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace matrix_file_test;

namespace {

// Occupies `count` positions after the roots with hand-made elements: a large block that saves
// quickly to build (the file need not load; only its size matters here).
ZetMatrixBase* largeMatrix(int count) {
  ZetMatrixBase* m = createAndInitMatrixBase();
  if (m->setInitialMatrixBlocksize(count + 16) != 1) return m;
  for (int p = 4; p < count + 4; ++p) {
    ZetMatrixBaseElement* e = m->allocateElementAt(p, false);
    if (e == nullptr) break;
    e->_writeCount = p;
  }
  return m;
}

// Names of the files in a directory other than `except`.
std::vector<std::string> otherFiles(const std::string& directory, const std::string& except) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != except) names.push_back(name);
  }
  closedir(dir);
  return names;
}

class MatrixFileAtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ZetMatrixBase* m = createAndInitMatrixBase();
    fillRandomly(m, 200, 5, 20, {0, 1}, nullptr);
    target_ = dir_.file("matrix.zmx");
    ASSERT_EQ(m->saveMatrixToDisk(c(target_)), 1);
    previous_ = readBytes(target_);
    deleteMatrixBase(m);
  }
  void expectPreviousFileIntact() {
    EXPECT_TRUE(readBytes(target_) == previous_) << "the previous file was changed";
    ZetMatrixBase* m = createAndInitMatrixBaseWithFile(c(target_), -1);
    EXPECT_NE(m, nullptr);
    deleteMatrixBase(m);
  }

  ScratchDir dir_;
  std::string target_;
  Bytes previous_;
};

TEST_F(MatrixFileAtomicSave, ProcessKilledDuringALargeSaveLeavesThePreviousFile) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 6 million elements: a file of about 190 MB, far more than is written before the kill.
    ZetMatrixBase* m = largeMatrix(6000000);
    const char go = 'g';
    if (write(ready[1], &go, 1) != 1) _exit(2);
    while (true) m->saveMatrixToDisk(c(target_));
  }
  close(ready[1]);
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  expectPreviousFileIntact();
  // The save wrote into an unnamed file: the kill took it along, nothing lies beside the target.
  EXPECT_TRUE(otherFiles(dir_.path(), "matrix.zmx").empty()) << "the killed save left its temporary file";
}

TEST_F(MatrixFileAtomicSave, WriteErrorIsReportedAndThePreviousFileStays) {
  // The child may write at most 64 KiB per file; the save of a larger matrix fails part way.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    ZetMatrixBase* m = largeMatrix(20000);
    zetSetGlobalDebugOutputDevice(0);
    _exit(m->saveMatrixToDisk(c(target_)) == -1 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported";
  expectPreviousFileIntact();
  EXPECT_TRUE(otherFiles(dir_.path(), "matrix.zmx").empty()) << "the failed save left its temporary file";
}

TEST_F(MatrixFileAtomicSave, UnwritableDirectoryIsReported) {
  ZetMatrixBase* m = createAndInitMatrixBase();
  Messages messages;
  testing::internal::CaptureStdout();
  EXPECT_EQ(m->saveMatrixToDisk(c(dir_.file("missing/matrix.zmx"))), -1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("saveMatrixToDisk: Could not open file " + dir_.file("missing/matrix.zmx") + " for writing!\n"),
            std::string::npos)
      << said;
  deleteMatrixBase(m);
}

}  // namespace
