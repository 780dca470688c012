// The whole-or-nothing output file shared by the matrix save and the generated output files.
#include "frame/internal/whole_file_writer.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "matrix_file_test_util.h"

using namespace matrix_file_test;
using zet::WholeFileWriter;

namespace {

// Lists a directory's entries other than "." and "..", in the order readdir gives them and
// unsorted. The tests compare it only with a one-entry vector, or sort it first.
std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

void writeText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

std::string readText(const std::string& path) {
  Bytes bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Each TEST_P below runs once for each temporary kind listed in the instantiation further down.
// Every test must therefore hold for both the unnamed and the named temporary.
class WholeFileWriterTest : public ::testing::TestWithParam<WholeFileWriter::Temporary> {};

TEST_P(WholeFileWriterTest, CommitReplacesTheTargetAndAbandonKeepsIt) {
  ScratchDir dir;
  const std::string target = dir.file("out.txt");
  writeText(target, "old");
  {
    WholeFileWriter writer(target, GetParam());
    ASSERT_TRUE(writer.open());
    fputs("half of the new", writer.file());
    // Destroyed without commit: the target keeps its content.
  }
  EXPECT_EQ(readText(target), "old");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});

  WholeFileWriter writer(target, GetParam());
  ASSERT_TRUE(writer.open());
  // The expectation ties isUnnamed() to the requested kind. So on the platform the tests run on,
  // asking for an unnamed temporary must actually give one.
  EXPECT_EQ(writer.isUnnamed(), GetParam() == WholeFileWriter::Temporary::kUnnamedWhereSupported);
  fputs("new content", writer.file());
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(readText(target), "new content");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST_P(WholeFileWriterTest, MissingDirectoryFailsToOpen) {
  ScratchDir dir;
  WholeFileWriter writer(dir.file("missing/out.txt"), GetParam());
  // Once open() has failed, file() is null and commit() also fails. A caller that skips the open
  // result still cannot replace the target.
  EXPECT_FALSE(writer.open());
  EXPECT_EQ(writer.file(), nullptr);
  EXPECT_FALSE(writer.commit());
}

INSTANTIATE_TEST_SUITE_P(BothTemporaries, WholeFileWriterTest,
                         ::testing::Values(WholeFileWriter::Temporary::kUnnamedWhereSupported,
                                           WholeFileWriter::Temporary::kNamed));

// A writer with a named temporary that is killed before it commits leaves the temporary; the next
// writer of the same target removes it, and leaves alone those of running processes.
TEST(WholeFileWriterStale, NextWriterRemovesTemporariesOfDeadProcesses) {
  ScratchDir dir;
  const std::string target = dir.file("out.txt");
  // The child writes one byte to the pipe only after its temporary exists and holds flushed data.
  // The parent blocks on that byte so the kill never comes before the temporary is on disk.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WholeFileWriter writer(target, WholeFileWriter::Temporary::kNamed);
    if (!writer.open()) _exit(2);
    fputs("partial", writer.file());
    fflush(writer.file());
    const char go = 'g';
    if (write(ready[1], &go, 1) != 1) _exit(2);
    // pause() keeps the child alive until SIGKILL arrives. _exit skips the destructors and exit
    // handlers this forked copy of the test process inherited, so the child never commits.
    pause();
    _exit(0);
  }
  close(ready[1]);
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);
  // A temporary of a process that still runs (this one) must survive the cleanup.
  const std::string alive = target + ".zsave-" + std::to_string(getpid()) + "-keep";
  writeText(alive, "x");
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // The two entries are the killed child's temporary and the one made above. The target itself was
  // never created because no writer committed.
  ASSERT_EQ(namesIn(dir.path()).size(), 2u) << "the killed writer should have left its temporary";

  WholeFileWriter writer(target, WholeFileWriter::Temporary::kNamed);
  ASSERT_TRUE(writer.open());
  fputs("whole", writer.file());
  ASSERT_TRUE(writer.commit());
  std::vector<std::string> names = namesIn(dir.path());
  std::sort(names.begin(), names.end());
  // Only the committed target and this process's temporary remain. The dead child's temporary has
  // been removed by the new writer's open or commit.
  EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "out.txt.zsave-" + std::to_string(getpid()) + "-keep"}));
  EXPECT_EQ(readText(target), "whole");
}

}  // namespace
