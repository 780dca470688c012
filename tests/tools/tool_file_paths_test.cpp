// No command writes over a file it reads, or writes two outputs to one file (the same file is
// found by what it is, one inode, not by how its path is spelled), and none reads a device.
#include <filesystem>

#include "tool_test_util.h"

using namespace tool_test;

TEST(ToolFilePaths, AnOutputThatIsAnInputOrAnotherOutputIsRefusedAndNothingChanges) {
  TempDir dir;
  const std::string model = dir.file("m.zmx"), other = dir.file("o.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", model, "-q"}).exitCode, 0);
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-b.mid"), "-o", other, "-q"}).exitCode, 0);
  std::filesystem::create_directory(dir.file("sub"));
  // The link resolves to the model itself, so the case that reads link.zmx and writes m.zmx must
  // be caught by comparing the files, not their spellings.
  std::filesystem::create_symlink(model, dir.file("link.zmx"));
  // Every refused case below is checked against these bytes to show the model was never touched.
  const std::string before = readFile(model);
  const std::string piece = dir.file("x.mid");

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The sub directory exists so that sub/../x.mid resolves to the same file as -o; ./m.zmx is
  // another spelling of the model.
  const Case cases[] = {
      {{"generate", model, "-n", "50", "-o", model}, "which this command reads"},
      {{"generate", model, "-n", "50", "-o", piece, "--svg", model}, "which this command reads"},
      {{"generate", model, "-n", "50", "-o", piece, "--svg", dir.file("sub/../x.mid")}, "is the same file as -o"},
      {{"generate", dir.file("link.zmx"), "-n", "50", "-o", model}, "which this command reads"},
      {{"prune", model, "--max-length", "4", "-o", dir.file("./m.zmx")}, "which this command reads"},
      {{"merge", other, model, "-o", model}, "which this command reads"},
      {{"learn", model, "--kind", "text", "-o", model}, "a model is not a training file"},
  };
  for (const Case& c : cases) {
    const ToolRun run = zetmatrix(dir.path(), c.args);
    // Exit code 2 marks these as usage errors, and each must be reported in exactly one line of
    // stderr.
    EXPECT_EQ(run.exitCode, 2) << c.args[0] << " " << c.args.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_EQ(readFile(model), before) << c.args[0];
    // The cases that send -o to x.mid are refused before any output is opened, so x.mid must not
    // exist after any of them.
    EXPECT_FALSE(std::filesystem::exists(piece)) << c.args[0];
  }
  // Distinct files are fine.
  const ToolRun fine = zetmatrix(dir.path(), {"generate", model, "-n", "50", "-o", piece, "--svg", dir.file("x.svg")});
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
}

TEST(ToolFilePaths, ADeviceIsNotReadAsATrainingFile) {
  TempDir dir;
  // /dev/zero never ends, so it has to be refused before reading; this is exit code 1, not the
  // usage code 2, and no model may be written.
  const ToolRun run = zetmatrix(dir.path(), {"learn", "/dev/zero", "--kind", "kern", "-o", dir.file("m.zmx")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zetmatrix: /dev/zero: not a regular file (a device, pipe or socket is not read)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("m.zmx")));
}
