// The host's files that exist only for a while: intermediate files the library reads or writes by
// name, and the temporaries through which the tool's own output files appear whole or not at all.
//
// Every such file carries the id of the process that made it, so that what a killed process left
// can be told from what a running one still uses: a later process removes the former and leaves
// the latter alone.
//  - Intermediate files: "<temporary folder>/zetmatrix-<pid>-<n>-<tag><suffix>"; the first
//    TemporaryFile a process makes removes those of processes that no longer run (and whatever
//    the library's writer left beside them, which starts with the same name).
//  - Output temporaries: "<target>.zsave-<pid>-XXXXXX" beside the target, the form the library's
//    own whole-file writer uses; a write of a target, by the host or by the library, removes the
//    ones of that target whose process no longer runs.
#pragma once

#include <string>

namespace zet_tool {

// An intermediate file in the system's temporary folder (TMPDIR, else /tmp), named uniquely among
// running processes and the threads of this one, and hard to guess; removed when the object goes.
class TemporaryFile {
 public:
  enum class Use {
    // Created at once, empty, for its owner only (mode 0600): the host or the library writes and
    // reads it by name, and a copy of a model or of a text is nobody else's to read. A process
    // killed while it exists leaves it for the next process's sweep.
    kPrivateFile,
    // Only the name is reserved: for a file the library writes whole (through a temporary that
    // has no name until complete) and the host then reads. While the library writes, nothing
    // named exists that a killed process could leave behind.
    kLibraryOutput,
  };

  // suffix: what the name ends in (".mid", ".txt"); the library picks readers by it. FileError
  // when a private file cannot be created.
  explicit TemporaryFile(const std::string& suffix, Use use = Use::kPrivateFile);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

// Removes, once per process, the intermediate files that processes no longer running left in the
// temporary folder (the first TemporaryFile does it too). The tool calls it as it starts, so that
// every run cleans up after a killed one, whether or not it makes intermediate files itself.
void removeIntermediatesOfEndedProcesses();

// Writes bytes to target whole or not at all: into "<target>.zsave-<pid>-XXXXXX" beside it, synced
// and renamed over the target. Removes the stale temporaries of target first. FileError naming
// target and `what` ("piano roll") when it cannot be written; the target is then as it was.
void writeWholeFile(const std::string& target, const std::string& bytes, const std::string& what);

// An output written piece by piece that appears whole or not at all: the pieces go into a file
// without a name in the target's folder (nothing is left should the process be killed), which
// commit() names "<target>.zsave-<pid>-XXXXXX" and renames over the target. Destroyed without
// commit(), it leaves the target as it was.
class WholeFileOutput {
 public:
  // FileError naming target and `what` when the folder cannot take a file.
  WholeFileOutput(const std::string& target, const std::string& what);
  ~WholeFileOutput();
  WholeFileOutput(const WholeFileOutput&) = delete;
  WholeFileOutput& operator=(const WholeFileOutput&) = delete;

  // FileError when the bytes cannot be written (the target stays as it was).
  void write(const std::string& bytes);
  void commit();

 private:
  [[noreturn]] void fail(int error);

  std::string _target, _what;
  int _descriptor = -1;
};

// Removes the entries of directory named "<prefix><pid>-..." whose process no longer runs (not
// those of running processes, this one included, nor names of another form). Returns how many.
int removeTemporariesOfEndedProcesses(const std::string& directory, const std::string& prefix);

}  // namespace zet_tool
