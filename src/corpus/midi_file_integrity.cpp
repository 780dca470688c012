// Walks the chunk headers only: 8 bytes per chunk plus a seek, whatever the file's size.
#include "frame/internal/input_file.h"
#include "corpus/midi_file_integrity.h"

#include <cstdio>
#include <cstring>

namespace zet_corpus {
namespace {

unsigned long bigEndian32(const unsigned char* b) {
  return (static_cast<unsigned long>(b[0]) << 24) | (static_cast<unsigned long>(b[1]) << 16) |
         (static_cast<unsigned long>(b[2]) << 8) | b[3];
}

}  // namespace

bool midiFileIsComplete(const char* path) {
  FILE* f = zet::openWithoutWaiting(path);
  if (f == nullptr) return true;
  bool complete = true;
  long size = -1;
  unsigned char header[14];
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  if (size < 0 || std::fread(header, 1, 8, f) != 8 || std::memcmp(header, "MThd", 4) != 0) {
    std::fclose(f);
    return true;
  }
  const unsigned long headerLength = bigEndian32(header + 4);
  if (headerLength < 6 || 8 + static_cast<long long>(headerLength) > size || std::fread(header + 8, 1, 6, f) != 6) {
    std::fclose(f);
    return false;
  }
  const int announcedTracks = (header[10] << 8) | header[11];
  long long position = 8 + static_cast<long long>(headerLength);
  // Chunks of any type count against the announced number: the reader skips chunks that are not
  // tracks, and a writer that stored one may have counted it. Data is missing only when there are
  // fewer chunks of any kind than announced.
  int chunks = 0;
  while (position < size) {
    unsigned char chunk[8];
    if (std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) {
      complete = false;
      break;
    }
    const size_t got = std::fread(chunk, 1, 8, f);
    if (got != 8) {
      complete = false;  // a chunk header cut in two
      break;
    }
    const long long end = position + 8 + static_cast<long long>(bigEndian32(chunk + 4));
    if (end > size) {
      complete = false;
      break;
    }
    ++chunks;
    position = end;
  }
  std::fclose(f);
  return complete && chunks >= announcedTracks;
}

}  // namespace zet_corpus
