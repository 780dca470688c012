#include "temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "tool_error.h"

namespace zet_tool {
namespace {

constexpr const char* kIntermediatePrefix = "zetmatrix-";
// The library's whole-file writer names its temporaries the same way; each sweeps the other's.
constexpr const char* kOutputTemporaryInfix = ".zsave-";

std::string processId() { return std::to_string(static_cast<long>(getpid())); }

// Hexadecimal digits nobody can predict, so that a name in a shared folder cannot be taken first.
std::string randomTag(int digits) {
  static std::mutex lock;
  static std::random_device device;
  std::lock_guard guard(lock);
  static const char* const kHex = "0123456789abcdef";
  std::string tag;
  for (int i = 0; i < digits; i += 8) {
    unsigned value = device();
    for (int j = 0; j < 8 && i + j < digits; ++j, value >>= 4) tag += kHex[value & 15];
  }
  return tag;
}

// A process id written in decimal at the start of text and followed by '-'; 0 when there is none.
pid_t leadingProcessId(const char* text) {
  long value = 0;
  int digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9' && digits < 10; ++digits) value = value * 10 + (text[digits] - '0');
  if (digits == 0 || text[digits] != '-' || value <= 0) return 0;
  return static_cast<pid_t>(value);
}

// Only "no such process" counts as ended: a process of another user (EPERM) is running.
bool processHasEnded(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

bool writeAll(int descriptor, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Creates "<target>.zsave-<pid>-<tag>" for writing, with the mode a plain create of the target
// would give (the process's umask applies); the name is returned in *name. -1 on failure.
int createOutputTemporary(const std::string& target, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = target + kOutputTemporaryInfix + processId() + "-" + randomTag(6);
    const int descriptor = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

void syncDirectory(const std::string& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

int removeTemporariesOfEndedProcesses(const std::string& directory, const std::string& prefix) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const pid_t pid = leadingProcessId(entry->d_name + prefix.size());
    if (pid == 0 || pid == self || !processHasEnded(pid)) continue;
    const std::string path = directory + "/" + entry->d_name;
    if (unlink(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

void removeIntermediatesOfEndedProcesses() {
  static std::once_flag swept;
  std::call_once(swept, [] {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (!error) removeTemporariesOfEndedProcesses(folder.string(), kIntermediatePrefix);
  });
}

TemporaryFile::TemporaryFile(const std::string& suffix, Use use) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // What killed processes left here is removed once per process, before its first file.
  removeIntermediatesOfEndedProcesses();
  // The process id keeps running processes apart, the counter the files of this one; the random
  // tag makes the name impossible to take first.
  static std::atomic<unsigned> counter{0};
  const std::string name =
      kIntermediatePrefix + processId() + "-" + std::to_string(++counter) + "-" + randomTag(8) + suffix;
  const std::string path = (folder / name).string();
  if (use == Use::kPrivateFile) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) throw FileError(path + ": cannot create a temporary file: " + std::strerror(errno));
    close(descriptor);
  }
  _path = path;
}

TemporaryFile::~TemporaryFile() { std::remove(_path.c_str()); }

void writeWholeFile(const std::string& target, const std::string& bytes, const std::string& what) {
  std::filesystem::path parent = std::filesystem::path(target).parent_path();
  if (parent.empty()) parent = ".";
  removeTemporariesOfEndedProcesses(parent.string(),
                                    std::filesystem::path(target).filename().string() + kOutputTemporaryInfix);
  std::string temporary;
  const int descriptor = createOutputTemporary(target, &temporary);
  if (descriptor < 0)
    throw FileError(target + ": the " + what + " could not be written: " + std::strerror(errno));
  // A file written over keeps its mode.
  struct stat existing;
  if (stat(target.c_str(), &existing) == 0) fchmod(descriptor, existing.st_mode & 07777);
  int error = 0;
  if (!writeAll(descriptor, bytes) || fsync(descriptor) != 0) error = errno != 0 ? errno : EIO;
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    throw FileError(target + ": the " + what + " could not be written (" + std::strerror(error) +
                    "); any earlier file is unchanged");
  }
  syncDirectory(parent.string());
}

WholeFileOutput::WholeFileOutput(const std::string& target, const std::string& what) : _target(target), _what(what) {
  std::filesystem::path parent = std::filesystem::path(target).parent_path();
  if (parent.empty()) parent = ".";
  removeTemporariesOfEndedProcesses(parent.string(),
                                    std::filesystem::path(target).filename().string() + kOutputTemporaryInfix);
  _descriptor = open(parent.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (_descriptor < 0) throw FileError(target + ": the " + what + " could not be written: " + std::strerror(errno));
  // A file written over keeps its mode; a new one gets what a plain create would give.
  struct stat existing;
  if (stat(target.c_str(), &existing) == 0) {
    fchmod(_descriptor, existing.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(_descriptor, 0666 & ~mask);
  }
}

WholeFileOutput::~WholeFileOutput() {
  if (_descriptor >= 0) close(_descriptor);  // the unnamed file goes with it
}

void WholeFileOutput::fail(int error) {
  if (_descriptor >= 0) close(_descriptor);
  _descriptor = -1;
  throw FileError(_target + ": the " + _what + " could not be written (" + std::strerror(error) +
                  "); any earlier file is unchanged");
}

void WholeFileOutput::write(const std::string& bytes) {
  if (_descriptor < 0) fail(EBADF);
  if (!writeAll(_descriptor, bytes)) fail(errno != 0 ? errno : EIO);
}

void WholeFileOutput::commit() {
  if (_descriptor < 0) fail(EBADF);
  if (fsync(_descriptor) != 0) fail(errno);
  // Named with this process's id from here to the rename: a kill in between leaves a complete
  // temporary that the next write of the target removes.
  std::string temporary;
  for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
    const std::string name = _target + kOutputTemporaryInfix + processId() + "-" + randomTag(6);
    const std::string self = "/proc/self/fd/" + std::to_string(_descriptor);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) temporary = name;
    else if (errno != EEXIST) fail(errno);
  }
  if (temporary.empty()) fail(EEXIST);
  if (rename(temporary.c_str(), _target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    fail(error);
  }
  close(_descriptor);
  _descriptor = -1;
  std::filesystem::path parent = std::filesystem::path(_target).parent_path();
  syncDirectory(parent.empty() ? "." : parent.string());
}

}  // namespace zet_tool
