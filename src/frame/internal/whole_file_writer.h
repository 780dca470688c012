// WholeFileWriter: an output file that appears at its target path whole or not at all.
//
// The content is written into a temporary file in the target's directory; commit() flushes it,
// syncs it to disk and moves it over the target in one rename, so a reader sees either the old
// file or the complete new one, and a failed or killed writer never leaves a truncated file where
// a good one stood.
//
// Where the file system offers unnamed files (O_TMPFILE), the temporary has no name while it is
// written: a process killed part way leaves nothing behind, the kernel frees the space. The file
// gets a name only at commit, for the instant between linking it in and renaming it over the
// target. Elsewhere the temporary is named "<target>.zsave-<pid>-XXXXXX". Either way a named
// temporary starts with "<target>.zsave-<pid>-": every open() removes those of its target whose
// process no longer runs, whichever kind of temporary it goes on to use, so what a killed writer
// leaves lives only until the next write of the same target. (The host's writer of the tool's
// own output files names its temporaries the same way, so that each sweeps the other's.)
//
// Invariants:
//  1. The target is replaced only by commit(), and only with a file that was flushed and synced.
//  2. After the writer is destroyed (committed or not), no temporary of its own remains.
// One thread per writer and one writer per target at a time within a process; writers of different
// targets may run on different threads.
#pragma once

#include <cstdio>
#include <string>

namespace zet {

class WholeFileWriter {
 public:
  enum class Temporary { kUnnamedWhereSupported, kNamed };

  explicit WholeFileWriter(std::string target, Temporary temporary = Temporary::kUnnamedWhereSupported);
  ~WholeFileWriter();  // abandons an uncommitted file
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Removes the stale temporaries beside the target (see removeStaleTemporaries), then creates the
  // temporary (readable and writable, positioned at 0) with the mode the target has, or the mode
  // a plain create would give. False with errno set when it cannot be created.
  bool open();
  // The stream to write to; null before open().
  FILE* file() const { return _file; }
  // Flushes, syncs and puts the file in place of the target. False (temporary gone, target as it
  // was) on any error, with errno set.
  bool commit();
  // Drops the file written so far; the target stays as it was.
  void abandon();
  // True when the temporary is an unnamed file (for tests and diagnostics).
  bool isUnnamed() const { return _unnamed; }

 private:
  bool openUnnamed();
  bool openNamed();
  bool linkUnnamedBesideTarget(std::string* name);
  void applyTargetMode(int descriptor) const;
  void syncDirectory() const;

  std::string _target;
  std::string _directory;
  std::string _temporary;  // name of a named temporary while it exists
  Temporary _kind;
  FILE* _file = nullptr;
  bool _unnamed = false;
};

// Removes the named temporaries beside `target` ("<target>.zsave-<pid>-...") whose process no
// longer runs. Returns the number removed.
int removeStaleTemporaries(const std::string& target);

}  // namespace zet
