// What the tool leaves behind when it is killed: every output (model, MIDI, text, piano roll) is
// written through a temporary that has no name while it is written, or one named with the id of
// its process, which the next write of the same file removes once that process has ended; the
// intermediate files in the temporary folder are named the same way and removed by the next run.
// No fixed-name ".part" files, nothing in the temporary folder that outlives a kill unremoved.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tool_test_util.h"

using namespace tool_test;

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts `zetmatrix args` with TMPDIR set to temporaryFolder and its output thrown away.
pid_t startTool(const std::vector<std::string>& args, const std::string& temporaryFolder) {
  const pid_t child = fork();
  if (child != 0) return child;
  setenv("TMPDIR", temporaryFolder.c_str(), 1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(ZET_TOOL_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(ZET_TOOL_PATH, argv.data());
  _exit(127);
}

int exitCodeOf(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int runTool(const std::vector<std::string>& args, const std::string& temporaryFolder) {
  return exitCodeOf(startTool(args, temporaryFolder));
}

// Whether the process has a file open in one of the folders: an output or intermediate file it
// is writing (an unnamed temporary shows as "<folder>/#<inode> (deleted)").
bool writesInto(pid_t pid, const std::vector<std::string>& folders) {
  // The process may end at any moment: every step reports instead of throwing.
  std::error_code error;
  std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end;
  for (; !error && entry != end; entry.increment(error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry->path(), unreadable).string();
    for (const std::string& folder : folders)
      if (!unreadable && target.rfind(folder + "/", 0) == 0) return true;
  }
  return false;
}

// The id of a process that has ended (forked, exited and reaped).
pid_t endedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The two models every case generates from, learned once.
class ToolOutputTemporaries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    models = new TempDir;
    text = models->file("text.zmx");
    music = models->file("music.zmx");
    ASSERT_EQ(runTool({"learn", "-q", "-o", text, ZET_DEMO_TEXT}, models->path()), 0);
    ASSERT_EQ(runTool({"learn", "-q", "-o", music, fixture("tune-a.mid"), fixture("tune-b.mid")}, models->path()), 0);
  }
  static void TearDownTestSuite() {
    delete models;
    models = nullptr;
  }

  static TempDir* models;
  static std::string text, music;
};

// The arguments with "@name" made the file name in folder.
std::vector<std::string> inFolder(std::vector<std::string> args, const TempDir& folder) {
  for (std::string& a : args)
    if (a[0] == '@') a = folder.file(a.substr(1));
  return args;
}

TempDir* ToolOutputTemporaries::models = nullptr;
std::string ToolOutputTemporaries::text, ToolOutputTemporaries::music;

// Killed while it writes its output, the tool leaves nothing: not in the output folder, not in the
// temporary folder.
TEST_F(ToolOutputTemporaries, AKillMidWriteLeavesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "@name": the file name in the output folder
  };
  const std::vector<Case> cases = {
      {"text to a file", {"generate", text, "-n", "3000000", "-o", "@out.txt"}},
      {"MIDI and its piano roll", {"generate", music, "-n", "3000000", "-o", "@out.mid", "--svg", "@out.svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out, temporaries;
    const pid_t tool = startTool(inFolder(c.args, out), temporaries.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!(seen = writesInto(tool, {out.path(), temporaries.path()})) &&
           std::chrono::steady_clock::now() < deadline && waitpid(tool, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(tool, SIGKILL);
    EXPECT_TRUE(seen) << "the tool was never seen writing";
    EXPECT_EQ(exitCodeOf(tool), -SIGKILL) << "the tool should have been killed mid-write";
    EXPECT_EQ(namesIn(out.path()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(temporaries.path()), std::vector<std::string>{});
  }
}

// Text to standard output goes there as it is composed: no file anywhere, killed or not.
TEST_F(ToolOutputTemporaries, TextToStandardOutputMakesNoFile) {
  TempDir temporaries;
  const pid_t tool = startTool({"generate", text, "-n", "3000000", "-o", "-"}, temporaries.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(tool, SIGKILL);
  exitCodeOf(tool);
  EXPECT_EQ(namesIn(temporaries.path()), std::vector<std::string>{});
  EXPECT_EQ(runTool({"generate", text, "-n", "20000", "-o", "-"}, temporaries.path()), 0);
  EXPECT_EQ(namesIn(temporaries.path()), std::vector<std::string>{});
}

// A process killed at the final rename of an output leaves a complete temporary named with its
// id beside the target (intermediate files: in the temporary folder). The next run that writes
// that target, or makes an intermediate file, removes it, and nothing of running processes or of
// unknown form.
TEST_F(ToolOutputTemporaries, TheNextRunRemovesWhatAKilledRunLeft) {
  struct Case {
    const char* what;
    std::vector<std::string> args;          // "@name": the file name in the output folder
    std::vector<std::string> outputs;       // in the output folder; each gets a stale temporary
    std::vector<std::string> intermediate;  // stale files of an ended process in the temporary folder
  };
  const std::string ended = std::to_string(endedProcessId());
  const std::string running = std::to_string(getpid());
  const std::vector<Case> cases = {
      {"model", {"learn", "-q", "-o", "@model.zmx", ZET_DEMO_TEXT}, {"model.zmx", "model.zmx.text.json"}, {}},
      {"text", {"generate", text, "-n", "2000", "-o", "@out.txt"}, {"out.txt"}, {}},
      {"MIDI and piano roll",
       {"generate", music, "-n", "200", "-o", "@out.mid", "--svg", "@out.svg"},
       {"out.mid", "out.svg"},
       {}},
      {"text to standard output",
       {"generate", text, "-n", "2000", "-o", "-"},
       {},
       {"zetmatrix-" + ended + "-1-0123abcd.txt", "zetmatrix-" + ended + "-2-4567cdef.txt.zsave-" + ended + "-517579"}},
  };
  // Never removed: the files of a running process (this one) and names without a process id
  // (sorted, as folder listings are here).
  const std::vector<std::string> keptIntermediate = {"zetmatrix-" + running + "-1-89abcdef.txt",
                                                     "zetmatrix-AbC123.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out, temporaries;
    std::vector<std::string> expected = c.outputs;
    for (const std::string& output : c.outputs) {
      writeFile(out.file(output + ".zsave-" + ended + "-517579"), "complete, but never renamed");
      writeFile(out.file(output + ".zsave-" + running + "-517579"), "being written");
      expected.push_back(output + ".zsave-" + running + "-517579");
    }
    for (const std::string& name : c.intermediate) writeFile(temporaries.file(name), "left by a killed run");
    for (const std::string& name : keptIntermediate) writeFile(temporaries.file(name), "not ours to remove");
    ASSERT_EQ(runTool(inFolder(c.args, out), temporaries.path()), 0);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(out.path()), expected);
    EXPECT_EQ(namesIn(temporaries.path()), keptIntermediate)
        << "the ended process's files should be gone, and nothing of the run's own left";
  }
}

}  // namespace
