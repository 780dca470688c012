// A file of a unique name in the system's temporary folder, removed when the object goes. Unique
// per process and thread (made by mkstemp), so that models used from several threads at once do
// not write over each other's intermediate files.
#pragma once

#include <string>

namespace zet_tool {

class TemporaryFile {
 public:
  // suffix: what the name ends in (".mid", ".txt"); the library picks readers by it.
  explicit TemporaryFile(const std::string& suffix);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

}  // namespace zet_tool
