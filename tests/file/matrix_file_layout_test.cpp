// Byte layout of saved matrix files: header offsets, the fresh basic record, the element section
// with its runs of empty positions.
#include "matrix_file_test_util.h"

#include "zetmatrix/flat/flat_functions.h"

using namespace matrix_file_test;

namespace {

constexpr size_t kHeader = 2204;
constexpr size_t kFreshRecord = 104;

TEST(MatrixFileLayout, FreshBasicMatrixIsHeaderOneRecordFourRootsAndOneRun) {
  ScratchDir dir;
  ZetMatrixBase* m = createAndInitMatrixBase();
  const std::string path = dir.file("fresh.zmx");
  ASSERT_EQ(s_saveMatrixToDisk_Base(m, c(path)), 1);
  const Bytes bytes = readBytes(path);
  // Header, the record of submatrix 0 (the only one counted), roots 0 ... 3, and position 4
  // (the maximal stack after the factory) as a run of one.
  ASSERT_EQ(bytes.size(), kHeader + kFreshRecord + 4 * 32 + 4);
  EXPECT_EQ(memcmp(bytes.data(), "zmatrix\0", 8), 0);
  EXPECT_EQ(int32At(bytes, 512), 120);          // version
  EXPECT_EQ(int32At(bytes, 520), 4);            // maxNumberOfMatrices
  EXPECT_EQ(int32At(bytes, 524), 1);            // numberOfMatrices
  EXPECT_EQ(int32At(bytes, 532), 0);            // offsetToUpdateInfos
  EXPECT_EQ(int32At(bytes, 536), 64000);        // block size
  EXPECT_EQ(int32At(bytes, 544), 4);            // maximal stack
  EXPECT_EQ(int32At(bytes, 584), 0);            // matrix info type
  // The fresh record: size 104, magic number, type 0, ID 0, C = 1, D = 0 and both flags 0.
  EXPECT_EQ(int32At(bytes, kHeader + 0), 104);
  EXPECT_EQ(int32At(bytes, kHeader + 4), 43112609);
  EXPECT_EQ(int32At(bytes, kHeader + 8), 0);
  EXPECT_EQ(int32At(bytes, kHeader + 20), 0);
  EXPECT_EQ(int32At(bytes, kHeader + 32), 1);
  EXPECT_EQ(int32At(bytes, kHeader + 44 + 4 + 12), 0);  // currentDimension
  EXPECT_EQ(int32At(bytes, kHeader + 96), 0);
  EXPECT_EQ(int32At(bytes, kHeader + 100), 0);
  const size_t section = kHeader + kFreshRecord;
  for (int root = 0; root < 4; ++root)
    for (int field = 0; field < 8; ++field) EXPECT_EQ(int32At(bytes, section + 32 * root + 4 * field), 0);
  EXPECT_EQ(int32At(bytes, section + 128), -1);
  deleteMatrixBase(m);
}

// An element placed by hand at `position` leaves positions 4 ... position - 1 empty; they must be
// written as one run, followed by the element's 32-byte memory image.
TEST(MatrixFileLayout, EmptyPositionsAreOneNegativeRunBeforeTheNextRecord) {
  struct Case {
    int position;
    int run;
  };
  for (const Case& k : {Case{5, -1}, Case{14, -10}, Case{1000, -996}}) {
    ScratchDir dir;
    ZetMatrixBase* m = createAndInitMatrixBase();
    ZetMatrixBaseElement* e = m->allocateElementAt(k.position, false);
    ASSERT_NE(e, nullptr);
    e->_writeCount = 7;
    e->_value = 0x0102030405060708LL;
    e->_indexInDimension = -3;
    e->_offsetToElementInPrevDimension = -k.position;
    const std::string path = dir.file("run.zmx");
    ASSERT_EQ(m->saveMatrixToDisk(c(path)), 1);
    const Bytes bytes = readBytes(path);
    const size_t run = kHeader + kFreshRecord + 4 * 32;
    ASSERT_EQ(bytes.size(), run + 4 + 32) << k.position;
    EXPECT_EQ(int32At(bytes, 544), k.position);  // the maximal stack
    EXPECT_EQ(int32At(bytes, run), k.run);
    EXPECT_EQ(memcmp(bytes.data() + run + 4, e, 32), 0);
    EXPECT_EQ(int32At(bytes, run + 4), 7);
    EXPECT_EQ(int32At(bytes, run + 4 + 12), -3);
    deleteMatrixBase(m);
  }
}

// The whole section of a used matrix: walking the block and the file together, each occupied
// position is its record and each gap one maximal run.
TEST(MatrixFileLayout, SectionOfAUsedMatrixMirrorsTheBlock) {
  ScratchDir dir;
  ZetMatrixBase* m = createAndInitMatrixBase();
  const std::string path = fillAndSave(dir, "used.zmx", m, 3000, 6, 40, {0, 2}, nullptr);
  ASSERT_FALSE(path.empty());
  const Bytes bytes = readBytes(path);
  ASSERT_EQ(int32At(bytes, 524), 3);  // submatrices 0 ... 2 counted, 1 is empty but recorded
  size_t at = kHeader;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(int32At(bytes, at + 20), k);
    at += static_cast<size_t>(int32At(bytes, at));
  }
  const int stack = m->getMatrixStackPointer();
  int position = 0;
  while (position <= stack) {
    ASSERT_LT(at + 4, bytes.size() + 1);
    ZetMatrixBaseElement* e = m->getMatrixData()[position];
    if (e != nullptr) {
      ASSERT_EQ(memcmp(bytes.data() + at, e, 32), 0) << "position " << position;
      at += 32;
      ++position;
      continue;
    }
    int gap = 0;
    while (position + gap <= stack && m->getMatrixData()[position + gap] == nullptr) ++gap;
    ASSERT_EQ(int32At(bytes, at), -gap) << "position " << position;
    at += 4;
    position += gap;
  }
  EXPECT_EQ(at, bytes.size());
  deleteMatrixBase(m);
}

}  // namespace
