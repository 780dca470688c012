// Helpers shared by the music tests: temporary files, test data paths, captured diagnostics.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/frame/debug.h"

namespace music_test {

inline std::string dataPath(const std::string& relative) {
  return std::string(ZET_TEST_DATA_DIR) + "/music/" + relative;
}

// A file in the temporary directory that is removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& suffix) {
    static int counter = 0;
    _path = "/tmp/zet_music_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix;
  }
  ~TempFile() { std::remove(_path.c_str()); }
  const char* path() const { return _path.c_str(); }
  void write(const std::vector<unsigned char>& bytes) const {
    FILE* f = fopen(_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  void write(const std::string& text) const { write(std::vector<unsigned char>(text.begin(), text.end())); }
  std::vector<unsigned char> read() const {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(_path.c_str(), "rb");
    if (f == nullptr) return bytes;
    int c;
    while ((c = getc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    fclose(f);
    return bytes;
  }

 private:
  std::string _path;
};


// A Standard MIDI file: header and the given track chunks (lengths filled in).
inline std::vector<unsigned char> smf(int format, int division, const std::vector<std::vector<unsigned char>>& tracks) {
  std::vector<unsigned char> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<unsigned char>(format), 0,
                                  static_cast<unsigned char>(tracks.size()),
                                  static_cast<unsigned char>((division >> 8) & 0xFF),
                                  static_cast<unsigned char>(division & 0xFF)};
  for (const auto& t : tracks) {
    const size_t n = t.size();
    b.insert(b.end(), {'M', 'T', 'r', 'k', static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                       static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

// One chunk of any type: its four-character type, the length of `data`, and `data`.
inline std::vector<unsigned char> chunk(const char* type, const std::vector<unsigned char>& data) {
  const size_t n = data.size();
  std::vector<unsigned char> b = {static_cast<unsigned char>(type[0]), static_cast<unsigned char>(type[1]),
                                  static_cast<unsigned char>(type[2]), static_cast<unsigned char>(type[3]),
                                  static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace music_test
