#include "frame/internal/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zetmatrix/frame/debug.h"

namespace zet {
namespace {

// Opened without waiting (a pipe without writer does not block the open).
int openNonBlocking(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// Clears O_NONBLOCK again once the open is done: reads then behave as fopen's would.
FILE* blockingStream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

FILE* openWithoutWaiting(const char* path) {
  if (path == nullptr) return nullptr;
  const int fd = openNonBlocking(path);
  return fd < 0 ? nullptr : blockingStream(fd);
}

FILE* openInputWithin(const char* path, long long limit, const char* reader, bool* refused) {
  *refused = false;
  if (path == nullptr) return nullptr;
  const int fd = openNonBlocking(path);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *refused = true;
    dbPrintf(0, "%s: %s is not a regular file; nothing read\n", reader, path);
    return nullptr;
  }
  if (static_cast<long long>(info.st_size) > limit) {
    close(fd);
    *refused = true;
    dbPrintf(0, "%s: %s holds %lld bytes, more than the %lld this reader takes; nothing read\n", reader, path,
             static_cast<long long>(info.st_size), limit);
    return nullptr;
  }
  return blockingStream(fd);
}

}  // namespace zet
