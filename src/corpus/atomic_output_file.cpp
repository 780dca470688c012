// Temporary-and-rename output on POSIX file systems.
#include "corpus/atomic_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace zet_corpus {

AtomicOutputFile::AtomicOutputFile(const std::string& target) : _target(target) {}

AtomicOutputFile::~AtomicOutputFile() { abandon(); }

bool AtomicOutputFile::open() {
  abandon();
  // "<target>.tmp-XXXXXX": beside the target, unique, and recognisable as ours if a killed process
  // leaves one behind.
  std::string pattern = _target + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner only; the output gets the permissions of a plain new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  _temporary.assign(name.data());
  return true;
}

bool AtomicOutputFile::commit() {
  if (_temporary.empty()) return false;
  bool ok = true;
  const int fd = ::open(_temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) ok = false;
  if (fd >= 0) ::close(fd);
  if (ok && std::rename(_temporary.c_str(), _target.c_str()) != 0) ok = false;
  if (!ok) {
    abandon();
    return false;
  }
  _temporary.clear();
  return true;
}

void AtomicOutputFile::abandon() {
  if (_temporary.empty()) return;
  ::unlink(_temporary.c_str());
  _temporary.clear();
}

}  // namespace zet_corpus
