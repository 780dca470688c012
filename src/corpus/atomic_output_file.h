// An output file that appears whole or not at all.
//
// The content is written to a temporary file in the target's folder (same file system, so the
// final rename is atomic); commit() flushes it to disk and renames it over the target. Until then
// the target is untouched: a failed or abandoned write leaves an earlier good file where it stood.
// The destructor removes a temporary that was not committed. Not thread-safe.
#pragma once

#include <string>

namespace zet_corpus {

class AtomicOutputFile {
 public:
  explicit AtomicOutputFile(const std::string& target);
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;
  ~AtomicOutputFile();

  // Creates the (empty) temporary beside the target; false when the folder does not allow it.
  bool open();
  // The temporary's path, for writers that open files by name. Empty before open().
  const std::string& temporaryPath() const { return _temporary; }
  // Syncs the temporary and renames it over the target. false (temporary removed) on failure.
  bool commit();
  // Removes the temporary.
  void abandon();

 private:
  std::string _target;
  std::string _temporary;
};

}  // namespace zet_corpus
