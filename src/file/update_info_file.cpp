// The temporary file that carries the appended update records of a matrix from its origin file
// to the next save. It lives in the system's temporary directory (TMPDIR, else /tmp) under a
// unique name; deInitMatrix closes and removes it by the name stored in the header.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "file/matrix_file_internal.h"
#include "zetmatrix/frame/debug.h"

namespace zet::file {

FILE* createUpdateInfoFile(char* name, size_t size) {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
  std::string pattern = directory;
  if (pattern.back() != '/') pattern += '/';
  pattern += "zetmatrix-updates-XXXXXX";
  if (pattern.size() >= size) {
    dbPrintf(0, "error: temporary directory name too long for the update records: %s\n", directory);
    return nullptr;
  }
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) {
    dbPrintf(0, "error: cannot create a temporary file for the update records in %s: %s\n", directory,
             std::strerror(errno));
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "w+b");
  if (file == nullptr) {
    close(descriptor);
    unlink(path.data());
    dbPrintf(0, "error: cannot open the temporary file for the update records\n");
    return nullptr;
  }
  std::memcpy(name, path.data(), path.size());
  return file;
}

bool copyToEnd(FILE* from, FILE* to) {
  char buffer[1 << 16];
  while (true) {
    const size_t got = fread(buffer, 1, sizeof buffer, from);
    if (got > 0 && fwrite(buffer, 1, got, to) != got) return false;
    if (got < sizeof buffer) return ferror(from) == 0;
  }
}

}  // namespace zet::file
