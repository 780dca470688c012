// Reading a text file into items and guessing its language.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "frame/internal/input_file.h"
#include "corpus/text_learning_internal.h"
#include "zetmatrix/frame/debug.h"

namespace zet::corpus {

namespace {

// Items are int32: a text of more bytes than this would not fit the int lengths of the learning
// step (and would need four times its size in memory).
constexpr long long kMaxTextBytes = 0x7fffffffLL / 4;

struct ClosingFile {
  FILE* file;
  ~ClosingFile() {
    if (file != nullptr) fclose(file);
  }
};

// Non-overlapping occurrences of word (with its surrounding spaces) in the items.
long long occurrences(const int* items, long long n, const char* word) {
  const long long length = static_cast<long long>(std::strlen(word));
  long long count = 0;
  for (long long i = 0; i + length <= n;) {
    long long k = 0;
    while (k < length && items[i + k] == static_cast<unsigned char>(word[k])) ++k;
    if (k == length) {
      ++count;
      i += length;
    } else {
      ++i;
    }
  }
  return count;
}

}  // namespace

bool readTextFile(const char* path, int maxBytes, std::vector<int>* items, long long* fileLength, bool report) {
  *fileLength = 0;
  // Messages only when asked (the language guess reads quietly).
  auto say = [report](const char* format, auto... values) {
    if (report) dbPrintf(0, format, values...);
  };
  ClosingFile input{zet::openWithoutWaiting(path)};
  if (input.file == nullptr) {
    say("updateMatrixWithANSI: cannot open %s...\n", path ? path : "(null)");
    return false;
  }
  struct stat info;
  if (fstat(fileno(input.file), &info) != 0 || !S_ISREG(info.st_mode)) {
    // A directory, a device or a pipe: nothing to learn, and reading it may never end.
    say("updateMatrixWithANSI: %s is not a regular file; nothing learned\n", path);
    return false;
  }
  *fileLength = static_cast<long long>(info.st_size);
  long long wanted = *fileLength;
  if (maxBytes > 0 && maxBytes < wanted) wanted = maxBytes;
  if (wanted > kMaxTextBytes) {
    say("updateMatrixWithANSI: %s holds %lld bytes, more than %lld can be learned at once; "
             "learn it in parts (maxBytes)\n", path, wanted, kMaxTextBytes);
    return false;
  }
  try {
    items->resize(static_cast<size_t>(wanted));
  } catch (const std::exception&) {
    say("updateMatrixWithANSI: not enough memory for the %lld bytes of %s\n", wanted, path);
    return false;
  }
  if (report) dbPrintf(1, "***************ANSI inputFile (reading 1 byte values) ***************\n");
  unsigned char buffer[1 << 16];
  size_t read = 0;
  while (read < items->size()) {
    const size_t chunk = items->size() - read < sizeof buffer ? items->size() - read : sizeof buffer;
    const size_t got = fread(buffer, 1, chunk, input.file);
    for (size_t i = 0; i < got; ++i) (*items)[read + i] = buffer[i];
    read += got;
    if (got < chunk) break;  // the file shrank while it was read, or a read error
  }
  if (ferror(input.file)) {
    say("updateMatrixWithANSI: read error on %s (%s); nothing learned\n", path, std::strerror(errno));
    return false;
  }
  items->resize(read);
  return true;
}

int languageOfItems(const int* items, long long n) {
  const long long english = occurrences(items, n, " is ");
  const long long german = occurrences(items, n, " ist ");
  if (english > german) return 2;
  if (german > english) return 1;
  return 0;
}

}  // namespace zet::corpus
