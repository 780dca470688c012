// Damaged, truncated and hostile matrix files are refused with a message, never crash, and leave
// a matrix that tried to load them as it was.
#include "matrix_file_test_util.h"

#include "file/matrix_file_internal.h"

#include <climits>
#include <functional>

using namespace matrix_file_test;

namespace {

constexpr size_t kHeader = 2204;

// Offset in the file of the record of block position `position` (which must be occupied), found
// by walking the element section. 0 when not found.
size_t recordOffset(const Bytes& bytes, int position) {
  size_t at = kHeader;
  for (int k = 0; k < int32At(bytes, 524); ++k) at += static_cast<size_t>(int32At(bytes, at));
  int p = 0;
  while (at + 4 <= bytes.size()) {
    const int32_t first = int32At(bytes, at);
    if (first < 0) {
      p += -first;
      at += 4;
      continue;
    }
    if (p == position) return at;
    at += 32;
    ++p;
  }
  return 0;
}

// Run as small files load (one thread) and as large ones do (the section copied by a second
// thread, the block checked by two walks).
class MatrixFileDamage : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      zet::file::matrixFileLimits().parallelCheckElements = 0;
      zet::file::matrixFileLimits().backgroundCopyBytes = 0;
    }
    ZetMatrixBase* m = createAndInitMatrixBase();
    fillRandomly(m, 40, 4, 6, {0, 1}, nullptr);
    path_ = dir_.file("good.zmx");
    ASSERT_EQ(m->saveMatrixToDisk(c(path_)), 1);
    good_ = readBytes(path_);
    // A used matrix that will try to load the damaged files, and its twin to compare with.
    target_ = createAndInitMatrixBase();
    fillRandomly(target_, 300, 6, 30, {0, 3}, nullptr, 5);
    ASSERT_EQ(target_->saveMatrixToDisk(c(dir_.file("target.zmx"))), 1);
    twin_ = createAndInitMatrixBaseWithFile(c(dir_.file("target.zmx")), -1);
    ASSERT_NE(twin_, nullptr);
    deleteMatrixBase(m);
  }
  void TearDown() override {
    zet::file::matrixFileLimits() = defaults_;
    deleteMatrixBase(target_);
    deleteMatrixBase(twin_);
  }
  // Loads bytes as a file both ways; returns what the messages said.
  std::string refuse(const Bytes& bytes) {
    const std::string path = dir_.file("damaged.zmx");
    writeBytes(path, bytes);
    Messages messages;
    testing::internal::CaptureStdout();
    ZetMatrixBase* fresh = createAndInitMatrixBaseWithFile(c(path), 0);
    EXPECT_EQ(fresh, nullptr);
    deleteMatrixBase(fresh);
    zetSetGlobalDebugLevel(9);
    zetSetGlobalDebugOutputDevice(1);
    EXPECT_EQ(target_->readAndInitMatrixFromDisk(c(path), 0), -1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sameMatrix(target_, twin_)) << "a refused load changed the matrix";
    return said;
  }

  const zet::file::MatrixFileLimits defaults_ = zet::file::matrixFileLimits();
  ScratchDir dir_;
  std::string path_;
  Bytes good_;
  ZetMatrixBase* target_ = nullptr;
  ZetMatrixBase* twin_ = nullptr;
};

TEST_P(MatrixFileDamage, HostileValuesAreRefusedWithTheirMessage) {
  const int stack = int32At(good_, 544);
  // The first member of submatrix 0's field of first indices.
  const int root0Child = 0 + int32At(good_, recordOffset(good_, 0) + 24);
  const size_t childRecord = recordOffset(good_, root0Child);
  ASSERT_NE(childRecord, 0u);
  // Its next sibling, and the first run of empty positions in the section.
  const int siblingOffset = int32At(good_, childRecord + 16);
  ASSERT_NE(siblingOffset, 0);
  const size_t siblingRecord = recordOffset(good_, root0Child + siblingOffset);
  size_t firstRun = recordOffset(good_, 0);
  while (int32At(good_, firstRun) >= 0) firstRun += 32;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"block size beyond the largest block", [](Bytes& b) { putInt32(b, 536, 200000000); }, "illegal block size"},
      {"maximal stack outside the block", [&](Bytes& b) { putInt32(b, 544, int32At(b, 536)); }, "illegal block size"},
      {"a billion submatrices", [](Bytes& b) { putInt32(b, 520, 1000000000); }, "illegal number of submatrices"},
      {"more in use than provided", [](Bytes& b) { putInt32(b, 524, 5); }, "illegal number of matrices in use"},
      {"no submatrix in use", [](Bytes& b) { putInt32(b, 524, 0); }, "illegal number of matrices in use"},
      {"a medium record", [](Bytes& b) { putInt32(b, kHeader + 8, 1); }, "is of info type 1 (should be 0(Basic"},
      {"a record size that lies", [](Bytes& b) { putInt32(b, kHeader, 50); }, "has a wrong size"},
      {"an overflowing maximal index", [](Bytes& b) { putInt32(b, kHeader + 48, INT_MAX); },
       "illegal maximal matrix index"},
      {"a run beyond the maximal stack", [&](Bytes& b) { putInt32(b, firstRun, -(stack + 1)); }, "> _maxinalStack"},
      {"a huge negative run", [&](Bytes& b) { putInt32(b, firstRun, INT_MIN); }, "> _maxinalStack"},
      {"a maximal stack beyond the section", [&](Bytes& b) { putInt32(b, 544, stack + 1); }, "EOF reached"},
      {"a child link into the roots", [&](Bytes& b) { putInt32(b, childRecord + 24, -root0Child); },
       "is corrupt: a field begins outside"},
      {"a root that lost its field", [](Bytes& b) { putInt32(b, recordOffset(b, 0) + 24, 0); },
       "not reachable from a root"},
      {"a parent link elsewhere", [&](Bytes& b) { putInt32(b, childRecord + 28, int32At(b, childRecord + 28) + 1); },
       "does not link back to its parent"},
      {"a sibling link backwards", [&](Bytes& b) { putInt32(b, childRecord + 16, -1); }, "points backwards"},
      {"a field base that moves", [&](Bytes& b) { putInt32(b, siblingRecord + 12, int32At(b, siblingRecord + 12) + 7); },
       "off its field base"},
      {"appended records beyond the file", [](Bytes& b) { putInt32(b, 532, static_cast<int>(b.size()) + 100); },
       "outside the file"},
      {"appended records inside the elements", [](Bytes& b) { putInt32(b, 532, 3000); }, "outside the file"},
      {"not a matrix file", [](Bytes& b) { b[0] = 'Z'; }, "not a valid matrix file"},
  };
  for (const Case& k : cases) {
    Bytes bytes = good_;
    k.damage(bytes);
    const std::string said = refuse(bytes);
    EXPECT_NE(said.find(k.message), std::string::npos) << k.name << ":\n" << said;
    EXPECT_NE(said.find("createAndInitMatrixBaseWithFile: readAndInitMatrixFromDisk failed\n"), std::string::npos)
        << k.name;
  }
}

TEST_P(MatrixFileDamage, EveryTruncationIsRefused) {
  // A file cut anywhere (header, records, section) is refused; the whole file loads.
  for (size_t length = 0; length < good_.size(); length += (length < kHeader ? 97 : 1)) {
    const std::string path = dir_.file("cut.zmx");
    writeBytes(path, Bytes(good_.begin(), good_.begin() + static_cast<long>(length)));
    ZetMatrixBase* m = createAndInitMatrixBaseWithFile(c(path), -1);
    EXPECT_EQ(m, nullptr) << "length " << length;
    deleteMatrixBase(m);
  }
  ZetMatrixBase* whole = createAndInitMatrixBaseWithFile(c(path_), -1);
  EXPECT_NE(whole, nullptr);
  deleteMatrixBase(whole);
}

TEST_P(MatrixFileDamage, FlippedBytesNeverCrashAndWhatLoadsIsUsable) {
  // Every byte after the texts of the header, inverted: the load either refuses or gives a matrix
  // that reads, writes and saves (the sanitizer builds check the memory accesses).
  int loaded = 0;
  for (size_t at = 512; at < good_.size(); ++at) {
    Bytes bytes = good_;
    bytes[at] ^= 0xFF;
    const std::string path = dir_.file("flip.zmx");
    writeBytes(path, bytes);
    ZetMatrixBase* m = createAndInitMatrixBaseWithFile(c(path), -1);
    if (m == nullptr) continue;
    ++loaded;
    int v[3] = {1, 2, 3};
    m->writeMatrixData(v, 3, 1);
    int existence = 0;
    m->readMatrixData(v, 3, &existence, nullptr);
    EXPECT_EQ(m->saveMatrixToDisk(c(dir_.file("resaved.zmx"))), 1);
    deleteMatrixBase(m);
  }
  EXPECT_GT(loaded, 0);  // values such as write counts may change without harm
}

INSTANTIATE_TEST_SUITE_P(CheckWalks, MatrixFileDamage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TwoThreads" : "OneThread"; });

}  // namespace
