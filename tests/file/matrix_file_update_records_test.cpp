// Appended update records: written after the element section, carried over by later saves through
// the temporary update-info file, loaded on request.
#include "matrix_file_test_util.h"

#include <sys/stat.h>

using namespace matrix_file_test;

namespace {

TEST(MatrixFileUpdateRecords, AppendedRecordsAreCarriedOverAndLoaded) {
  ScratchDir dir;
  ZetMatrixBase* m = createAndInitMatrixBase();
  fillRandomly(m, 100, 4, 10, {0, 1, 2}, nullptr);
  const std::string first = dir.file("first.zmx");
  const int changed[4] = {1, 0, 1, 0};
  const ZetUpdateRecordRequest request{1, 0, changed, 4};
  ASSERT_EQ(zetSaveMatrixToDisk(m, c(first), &request), 1);
  const Bytes bytes = readBytes(first);
  const int offset = int32At(bytes, 532);
  EXPECT_EQ(int32At(bytes, 552), 2);  // numberOfAppendedUpdates
  // The records of submatrices 0 and 2 end the file.
  ASSERT_GT(offset, 2204);
  EXPECT_EQ(int32At(bytes, static_cast<size_t>(offset) + 20), 0);
  const size_t second = static_cast<size_t>(offset + int32At(bytes, static_cast<size_t>(offset)));
  EXPECT_EQ(int32At(bytes, second + 20), 2);
  EXPECT_EQ(second + static_cast<size_t>(int32At(bytes, second)), bytes.size());

  ZetMatrixBase* loaded = createAndInitMatrixBaseWithFile(c(first), -1);
  ASSERT_NE(loaded, nullptr);
  ZetMatrixFileHeader* header = loaded->getMatrixFileHeader();
  EXPECT_EQ(header->matrixHasBeenRead(), 1);
  // The kept records are read through the open stream; no file of them remains by name, so a
  // process killed while it holds the model leaves nothing in the temporary folder.
  EXPECT_NE(header->getFpUpdateInfos(), nullptr);
  EXPECT_STREQ(header->getFpUpdateInfosFileName(), "");
  int count = -1;
  EXPECT_EQ(header->readMatrixUpdateInfos(&count), 2);
  EXPECT_EQ(count, 2);
  ASSERT_NE(header->getMatrixUpdateInfo(1), nullptr);
  EXPECT_EQ(header->getMatrixUpdateInfo(1)->getMatrixID(), 2);
  Messages messages;
  testing::internal::CaptureStdout();
  EXPECT_EQ(header->getMatrixUpdateInfo(2), nullptr);
  EXPECT_EQ(header->readMatrixUpdateInfos(&count), 2);  // already loaded
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("getMatrixUpdateInfo(index): illegal index: 2\n"), std::string::npos) << said;
  EXPECT_NE(said.find("_matrixInfos already initialized"), std::string::npos) << said;

  // The next save copies the two old records and appends the changed submatrix 1.
  const std::string next = dir.file("next.zmx");
  const int changedNow[4] = {0, 1, 0, 0};
  const ZetUpdateRecordRequest again{1, 0, changedNow, 4};
  ASSERT_EQ(zetSaveMatrixToDisk(loaded, c(next), &again), 1);
  const Bytes nextBytes = readBytes(next);
  const int nextOffset = int32At(nextBytes, 532);
  EXPECT_EQ(int32At(nextBytes, 552), 3);
  // The old records, unchanged, then the new one.
  ASSERT_GE(nextBytes.size() - static_cast<size_t>(nextOffset), bytes.size() - static_cast<size_t>(offset));
  EXPECT_TRUE(std::equal(bytes.begin() + offset, bytes.end(), nextBytes.begin() + nextOffset));
  const size_t third = static_cast<size_t>(nextOffset) + (bytes.size() - static_cast<size_t>(offset));
  EXPECT_EQ(int32At(nextBytes, third + 20), 1);
  EXPECT_EQ(third + static_cast<size_t>(int32At(nextBytes, third)), nextBytes.size());

  ZetMatrixBase* reloaded = createAndInitMatrixBaseWithFile(c(next), -1);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->getMatrixFileHeader()->readMatrixUpdateInfos(nullptr), 3);
  EXPECT_TRUE(sameMatrix(loaded, reloaded));

  // A plain save writes no appended records.
  ASSERT_EQ(reloaded->saveMatrixToDisk(c(next)), 1);
  EXPECT_EQ(int32At(readBytes(next), 532), 0);
  deleteMatrixBase(loaded);
  deleteMatrixBase(reloaded);
  deleteMatrixBase(m);
}

TEST(MatrixFileUpdateRecords, WithoutAppendedRecordsNothingIsLoaded) {
  ScratchDir dir;
  ZetMatrixBase* m = createAndInitMatrixBase();
  ASSERT_EQ(m->saveMatrixToDisk(c(dir.file("m.zmx"))), 1);
  ZetMatrixBase* loaded = createAndInitMatrixBaseWithFile(c(dir.file("m.zmx")), -1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getMatrixFileHeader()->matrixHasBeenRead(), 0);
  int count = -1;
  EXPECT_EQ(loaded->getMatrixFileHeader()->readMatrixUpdateInfos(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(loaded->getMatrixFileHeader()->getMatrixUpdateInfo(0), nullptr);
  deleteMatrixBase(loaded);
  deleteMatrixBase(m);
}

}  // namespace
