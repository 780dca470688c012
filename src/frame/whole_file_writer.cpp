// The whole-or-nothing output file (see internal/whole_file_writer.h).
#include "frame/internal/whole_file_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zet {

namespace {

constexpr const char* kTemporaryInfix = ".zsave-";

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<target>.zsave-<pid>-" : the prefix of every named temporary of this process.
std::string temporaryPrefix(const std::string& target) {
  return target + kTemporaryInfix + std::to_string(static_cast<long>(getpid())) + "-";
}

// A process id written in decimal at the start of text, followed by '-'; 0 when there is none.
pid_t leadingProcessId(const char* text) {
  long value = 0;
  int digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9' && digits < 10; ++digits) value = value * 10 + (text[digits] - '0');
  if (digits == 0 || text[digits] != '-' || value <= 0) return 0;
  return static_cast<pid_t>(value);
}

bool processIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

int removeStaleTemporaries(const std::string& target) {
  const std::string directory = directoryOf(target);
  const std::string prefix = baseNameOf(target) + kTemporaryInfix;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const pid_t pid = leadingProcessId(entry->d_name + prefix.size());
    // Temporaries of running processes (this one included) and names of unknown form stay.
    if (pid == 0 || pid == getpid() || !processIsGone(pid)) continue;
    const std::string path = directory + "/" + entry->d_name;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

WholeFileWriter::WholeFileWriter(std::string target, Temporary temporary)
    : _target(std::move(target)), _directory(directoryOf(_target)), _kind(temporary) {}

WholeFileWriter::~WholeFileWriter() { abandon(); }

bool WholeFileWriter::open() {
  abandon();
  // Every write of a target clears what killed writers left beside it, whichever kind of
  // temporary this one uses: an unnamed temporary, too, carries a name for the instant between
  // its link and its rename, and a writer killed in that instant leaves it.
  removeStaleTemporaries(_target);
  if (_kind == Temporary::kUnnamedWhereSupported && openUnnamed()) return true;
  return openNamed();
}

bool WholeFileWriter::openUnnamed() {
#ifdef O_TMPFILE
  const int descriptor = ::open(_directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;  // the file system has no unnamed files: use a named one
  applyTargetMode(descriptor);
  _file = fdopen(descriptor, "w+b");
  if (_file == nullptr) {
    close(descriptor);
    return false;
  }
  _unnamed = true;
  setvbuf(_file, nullptr, _IOFBF, 1 << 16);
  return true;
#else
  return false;
#endif
}

bool WholeFileWriter::openNamed() {
  std::string name = temporaryPrefix(_target) + "XXXXXX";
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return false;
  _temporary = name;
  applyTargetMode(descriptor);
  _file = fdopen(descriptor, "w+b");
  if (_file == nullptr) {
    const int saved = errno;
    close(descriptor);
    unlink(_temporary.c_str());
    _temporary.clear();
    errno = saved;
    return false;
  }
  _unnamed = false;
  setvbuf(_file, nullptr, _IOFBF, 1 << 16);
  return true;
}

void WholeFileWriter::applyTargetMode(int descriptor) const {
  // The temporary is created for its owner only; give it the mode the target has, or the mode a
  // plain create would give.
  struct stat existing;
  mode_t mode;
  if (stat(_target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(descriptor, mode);
}

bool WholeFileWriter::linkUnnamedBesideTarget(std::string* name) {
  // linkat cannot replace a file, so the unnamed file gets a fresh name of its own first; the
  // rename that follows replaces the target in one step.
  const std::string procPath = "/proc/self/fd/" + std::to_string(fileno(_file));
  static std::atomic<unsigned> counter{0};  // writers on several threads draw different tags
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned tag = static_cast<unsigned>(time(nullptr)) * 2654435761u + ++counter * 40503u + attempt;
    *name = temporaryPrefix(_target) + std::to_string(tag % 1000000u);
    if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) continue;
#ifdef AT_EMPTY_PATH
    // Without /proc the descriptor itself may be linked (needs a privilege on most systems).
    if (errno == ENOENT && linkat(fileno(_file), "", AT_FDCWD, name->c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
    return false;
  }
  errno = EEXIST;
  return false;
}

bool WholeFileWriter::commit() {
  if (_file == nullptr) {
    errno = EBADF;
    return false;
  }
  bool ok = fflush(_file) == 0 && fsync(fileno(_file)) == 0;
  if (ok && _unnamed) {
    std::string linked;
    ok = linkUnnamedBesideTarget(&linked);
    if (ok) _temporary = linked;
  }
  int saved = errno;
  ok = fclose(_file) == 0 && ok;
  _file = nullptr;
  if (ok) ok = rename(_temporary.c_str(), _target.c_str()) == 0;
  if (!ok) {
    saved = errno;
    abandon();
    errno = saved;
    return false;
  }
  _temporary.clear();
  syncDirectory();
  return true;
}

void WholeFileWriter::abandon() {
  if (_file != nullptr) fclose(_file);
  _file = nullptr;
  if (!_temporary.empty()) unlink(_temporary.c_str());
  _temporary.clear();
}

void WholeFileWriter::syncDirectory() const {
  // The rename itself becomes durable with the directory entry.
  const int descriptor = ::open(_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace zet
