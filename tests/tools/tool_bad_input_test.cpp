// Bad input: a one-line error naming the file and the reason, exit code 1, and a model file that is
// never left half-written or damaged.
#include "tool_test_util.h"

using namespace tool_test;

// Every case below reuses this model, and each run is followed by a byte comparison with this
// first copy. A command that damaged or rewrote the model on failure is therefore caught at the
// case that did it.
TEST(ToolBadInput, OneLineErrorExitOneAndTheModelIsUntouched) {
  TempDir dir;
  const std::string model = dir.file("m.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", model, "-q"}).exitCode, 0);
  const std::string original = readFile(model);
  ASSERT_FALSE(original.empty());

  const std::string truncated = dir.file("truncated.zmx");
  // The first half of a valid model may still pass as a model at the start and break off later, so
  // it expects "corrupt or truncated". The 3000 'x' bytes never look like a model at all, so they
  // expect "not a model file".
  writeFile(truncated, original.substr(0, original.size() / 2));
  const std::string garbage = dir.file("garbage.zmx");
  writeFile(garbage, std::string(3000, 'x'));
  const std::string full = dir.file("full.zmx");
  // This full-level model is learned only to be the second input of the merge case. That case
  // expects the message to name this file, not the medium model.
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-b.mid"), "-o", full, "--level", "full", "-q"}).exitCode, 0);

  struct Case {
    std::vector<std::string> args;
    std::string names;    // the file the message must name
    const char* reason;   // and a word of its reason
  };
  // The "nowhere/..." outputs point into a folder that is never created, so writing there must
  // fail with "does not exist". The submatrix 9 case names the model, since the bad value concerns
  // what it holds.
  const std::vector<Case> cases = {
      {{"learn", dir.file("missing.mid"), "-o", model}, dir.file("missing.mid"), "no such file"},
      {{"learn", fixture("not-midi.mid"), "-o", model}, fixture("not-midi.mid"), "not a Standard MIDI file"},
      {{"learn", fixture("tune-b.mid"), "-o", dir.file("nowhere/m.zmx")}, dir.file("nowhere/m.zmx"), "does not exist"},
      {{"info", truncated}, truncated, "corrupt or truncated"},
      {{"info", garbage}, garbage, "not a model file"},
      {{"info", dir.file("none.zmx")}, dir.file("none.zmx"), "no such file"},
      {{"merge", model, full, "-o", dir.file("merged.zmx")}, full, "full-level"},
      {{"generate", model, "-n", "10", "-o", dir.file("nowhere/x.mid")}, dir.file("nowhere/x.mid"), "does not exist"},
      {{"generate", model, "-n", "10", "-o", dir.file("x.mid"), "--submatrix", "9"}, model, "submatrix 9"},
      {{"score", model, fixture("not-midi.mid")}, fixture("not-midi.mid"), "not a readable"},
      {{"score", model, fixture("en-tom-sawyer-excerpt.txt")}, fixture("en-tom-sawyer-excerpt.txt"), "no text submatrix"},
  };
  // Bad input must give exit code 1, exactly one stderr line holding both the file and the reason,
  // and an untouched model.
  for (const Case& c : cases) {
    const ToolRun run = zetmatrix(dir.path(), c.args);
    EXPECT_EQ(run.exitCode, 1) << c.reason << ": " << run.err;
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(readFile(model), original) << c.reason;
  }
  // The refused merge must not leave a partial output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("merged.zmx")));
  // A refused file inside a folder is counted, not fatal.
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::copy_file(fixture("tune-b.mid"), dir.file("folder/b.mid"));
  std::filesystem::copy_file(fixture("not-midi.mid"), dir.file("folder/c.mid"));
  // This learn writes into the model on purpose, after the loop's checks. One of the two folder
  // files is not MIDI, yet the run succeeds, and the refusal appears as a count in the output
  // instead of an error.
  const ToolRun folder = zetmatrix(dir.path(), {"learn", dir.file("folder"), "-o", model, "-q"});
  EXPECT_EQ(folder.exitCode, 0) << folder.err;
  EXPECT_NE(folder.out.find("1 x midi: not a Standard MIDI file"), std::string::npos) << folder.out;
}
