// Stale temporaries of the whole-or-nothing writer: whichever kind of temporary a write uses, it
// first removes those beside its target that processes killed mid-write left, and only those.
#include "frame/internal/whole_file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using zet::WholeFileWriter;

namespace {

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zet_writer_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  std::string file(const std::string& name) const { return _path + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(_path)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::string _path;
};

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The id of a process that has ended: a child that is killed and reaped. What it leaves is what a
// writer killed at its final rename leaves, a complete file under a temporary name.
pid_t endedProcessLeaving(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  writeText(path + std::to_string(child) + "-517579", "the whole earlier file");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return child;
}

class StaleTemporaries : public ::testing::TestWithParam<WholeFileWriter::Temporary> {};

TEST_P(StaleTemporaries, EveryOpenRemovesThoseOfEndedProcessesBesideItsTargetOnly) {
  Folder folder;
  const std::string target = folder.file("model.zmx");
  const pid_t ended = endedProcessLeaving(target + ".zsave-");
  const std::string own = std::to_string(getpid());
  // What must stay: a temporary of this running process, one of another target, and names that do
  // not carry a process id where the writer puts it.
  const std::vector<std::string> staying = {
      "model.zmx.zsave-" + own + "-123456",
      "other.zmx.zsave-" + std::to_string(ended) + "-123456",
      "model.zmx.zsave-notapid",
      "model.zmx.zsave--42",
      "model.zmx.zsave-" + std::to_string(ended),
  };
  for (const std::string& name : staying) writeText(folder.file(name), "x");
  writeText(target, "old");

  WholeFileWriter writer(target, GetParam());
  ASSERT_TRUE(writer.open());
  fputs("new", writer.file());
  ASSERT_TRUE(writer.commit());

  std::vector<std::string> expected = staying;
  expected.push_back("model.zmx");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.names(), expected) << "the temporary of process " << ended << " should be gone, nothing else";
  EXPECT_EQ(readText(target), "new");
}

// A write that is abandoned leaves nothing of its own, and has still cleared what an ended process
// left beside the target.
TEST_P(StaleTemporaries, AnAbandonedWriteLeavesNoTemporaryAndStillSweeps) {
  Folder folder;
  const std::string target = folder.file("piece.mid");
  endedProcessLeaving(target + ".zsave-");
  {
    WholeFileWriter writer(target, GetParam());
    ASSERT_TRUE(writer.open());
    fputs("half a piece", writer.file());
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothTemporaries, StaleTemporaries,
                         ::testing::Values(WholeFileWriter::Temporary::kUnnamedWhereSupported,
                                           WholeFileWriter::Temporary::kNamed),
                         [](const auto& info) {
                           return info.param == WholeFileWriter::Temporary::kNamed ? "Named" : "UnnamedWhereSupported";
                         });

}  // namespace
