// Helpers shared by the header tests: byte images of files, temporary files, captured messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/frame/debug.h"

namespace header_test {

using Bytes = std::vector<unsigned char>;

inline int32_t int32At(const Bytes& bytes, size_t offset) {
  int32_t value = 0;
  memcpy(&value, bytes.data() + offset, 4);
  return value;
}
inline int64_t int64At(const Bytes& bytes, size_t offset) {
  int64_t value = 0;
  memcpy(&value, bytes.data() + offset, 8);
  return value;
}
inline void putInt32(Bytes& bytes, size_t offset, int32_t value) { memcpy(bytes.data() + offset, &value, 4); }
inline std::string textAt(const Bytes& bytes, size_t offset) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset));
}

// Appends little-endian fields, for building files of older versions by hand.
struct ByteBuilder {
  Bytes bytes;
  void int32(int32_t value) { append(&value, 4); }
  void int64(int64_t value) { append(&value, 8); }
  void text(const char* value, size_t size) {
    Bytes field(size, 0);
    memcpy(field.data(), value, strnlen(value, size));
    bytes.insert(bytes.end(), field.begin(), field.end());
  }
  void append(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
};

// A temporary file holding `bytes`, rewound for reading. The caller closes it.
inline FILE* fileWith(const Bytes& bytes) {
  FILE* file = tmpfile();
  if (file == nullptr) return nullptr;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
  rewind(file);
  return file;
}

// Everything written to the file so far.
inline Bytes contentsOf(FILE* file) {
  fflush(file);
  long end = ftell(file);
  Bytes bytes(static_cast<size_t>(end > 0 ? end : 0));
  rewind(file);
  if (!bytes.empty()) {
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  return bytes;
}

// Writes the header to a fresh temporary file and returns its bytes.
inline Bytes imageOf(ZetMatrixFileHeader& header) {
  FILE* file = tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(header.writeFileHeader(file), kZetOffsetOfOffsetToUpdateInfos);
  Bytes bytes = contentsOf(file);
  fclose(file);
  return bytes;
}

// Reads `bytes` as a header into `header`, capturing the messages printed meanwhile.
inline int readImage(ZetMatrixFileHeader& header, const Bytes& bytes, std::string* messages = nullptr,
                     long* endPosition = nullptr) {
  FILE* file = fileWith(bytes);
  EXPECT_NE(file, nullptr);
  testing::internal::CaptureStdout();
  int result = header.readFileHeader(file);
  std::string out = testing::internal::GetCapturedStdout();
  if (messages != nullptr) *messages = out;
  if (endPosition != nullptr) *endPosition = ftell(file);
  fclose(file);
  return result;
}

// Routes dbPrintf to standard output for the test and restores the previous settings afterwards.
class VerboseTest : public testing::Test {
 protected:
  void SetUp() override {
    _level = zetGetGlobalDebugLevel();
    _device = zetGetGlobalDebugOutputDevice();
    zetSetGlobalDebugLevel(9);
    zetSetGlobalDebugOutputDevice(1);
  }
  void TearDown() override {
    zetSetGlobalDebugLevel(_level);
    zetSetGlobalDebugOutputDevice(_device);
  }

 private:
  int _level = 0;
  int _device = 0;
};

}  // namespace header_test
