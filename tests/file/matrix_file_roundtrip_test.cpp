// Save and reload: every element record, counter, setting and header field comes back, and the
// reloaded matrix behaves like the original under further writes.
#include "matrix_file_test_util.h"

#include "file/matrix_file_internal.h"
#include "zetmatrix/flat/flat_functions.h"

using namespace matrix_file_test;

namespace {

void expectReferenceReadable(ZetMatrixBase* m, const Reference& reference) {
  for (const auto& [key, value] : reference) {
    m->setCurrentMatrixID(key.first);
    std::vector<int> v = key.second;
    int existence = 0;
    int count = 0;
    EXPECT_EQ(m->readMatrixData(v.data(), static_cast<int>(v.size()), &existence, &count), value);
    EXPECT_GE(existence, 2);
    EXPECT_GE(count, 1);
  }
  m->setCurrentMatrixID(0);
}

TEST(MatrixFileRoundTrip, ReloadReproducesBlockRecordsHeaderAndBehaviour) {
  ScratchDir dir;
  ZetMatrixBase* original = createAndInitMatrixBase();
  Messages messages;  // after the factory, which sets its own debug level
  original->setCurrentMatrixID(3);
  ASSERT_EQ(original->setCoordinateDimension(2), 1);
  original->setMemorySearchMethod(2);
  original->setCurrentMatrixID(0);
  original->setMatrixDescription(c(std::string("round trip")));
  original->setUserRandomValue(123456789);
  original->setGlobalMidiTimeSignatureNom(7);
  Reference reference;
  // Long vectors grow the dimension arrays beyond their first capacity; many elements grow the
  // block beyond its first size.
  fillRandomly(original, 6000, 36, 60, {0, 1, 3}, &reference);
  ASSERT_GT(original->getMatrixBlockSize(), 64000);
  original->setCurrentMatrixID(0);
  ASSERT_GT(original->getMatrixInfo()->getInternalCurrentDimension(), 32);
  // A deletion leaves holes and a changed delete counter.
  original->setCurrentMatrixID(1);
  std::vector<int> gone = reference.begin()->first.second;
  const int goneID = reference.begin()->first.first;
  original->setCurrentMatrixID(goneID);
  ASSERT_GE(original->deleteMatrixElement(gone.data(), static_cast<int>(gone.size()), 1), 0);
  reference.erase(reference.begin());
  original->setCurrentMatrixID(0);

  const std::string path = dir.file("m.zmx");
  testing::internal::CaptureStdout();
  ASSERT_EQ(original->saveMatrixToDisk(c(path)), 1);
  const std::string saved = testing::internal::GetCapturedStdout();
  EXPECT_NE(saved.find("items written"), std::string::npos) << saved;

  testing::internal::CaptureStdout();
  ZetMatrixBase* loaded = createAndInitMatrixBaseWithFile(c(path), 1);
  zetSetGlobalDebugLevel(9);
  const std::string read = testing::internal::GetCapturedStdout();
  ASSERT_NE(loaded, nullptr) << read;
  EXPECT_NE(read.find("readMatrixFromDisk(): elementCount ("), std::string::npos) << read;
  EXPECT_TRUE(sameMatrix(original, loaded));
  EXPECT_STREQ(loaded->getMatrixOriginFilename(), path.c_str());
  EXPECT_EQ(loaded->getGlobalMidiTimeSignatureNom(), 7);
  EXPECT_STREQ(loaded->getMatrixDescription(), "round trip");
  loaded->setCurrentMatrixID(3);
  EXPECT_EQ(loaded->getCoordinateDimension(), 2);
  EXPECT_EQ(loaded->getMemorySearchMethod(), 2);
  expectReferenceReadable(loaded, reference);

  // The loaded block carries further writes (with field moves and growth), and saves again.
  Reference more;
  fillRandomly(loaded, 3000, 12, 600, {0, 1, 2}, &more, 777);
  expectReferenceReadable(loaded, more);
  for (const auto& entry : more) reference[entry.first] = entry.second;
  expectReferenceReadable(loaded, reference);
  ASSERT_EQ(loaded->saveMatrixToDisk(c(path)), 1);
  ZetMatrixBase* again = createAndInitMatrixBaseWithFile(c(path), -1);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(sameMatrix(loaded, again));
  deleteMatrixBase(again);
  deleteMatrixBase(original);
  deleteMatrixBase(loaded);
}

// The header counts a submatrix emptied after an earlier save; its record is still written, so
// the file reads back (and a matrix with nothing in it writes the record of submatrix 0).
TEST(MatrixFileRoundTrip, EverySubmatrixCountedInTheHeaderHasItsRecord) {
  ScratchDir dir;
  ZetMatrixBase* m = createAndInitMatrixBase();
  const std::string path = fillAndSave(dir, "m.zmx", m, 50, 3, 10, {2}, nullptr);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(m->getNumberOfMatrices(), 3);
  m->setCurrentMatrixID(2);
  ASSERT_EQ(m->makeMatrixEmpty(), 1);  // the record is empty now, its elements stay in the block
  ASSERT_EQ(m->saveMatrixToDisk(c(path)), 1);
  ZetMatrixBase* loaded = createAndInitMatrixBaseWithFile(c(path), -1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getNumberOfMatrices(), 3);
  EXPECT_TRUE(sameMatrix(m, loaded));
  deleteMatrixBase(loaded);
  deleteMatrixBase(m);
}

// Loading into a matrix that already holds data replaces everything it had; more submatrices in
// the file than in the matrix are provided; fewer leave the matrix with the file's number.
TEST(MatrixFileRoundTrip, LoadIntoAUsedMatrixReplacesItsContent) {
  ScratchDir dir;
  ZetMatrixBase* wide = createAndInitMatrixBase();
  ASSERT_EQ(wide->setMaxNumberOfMatrices(6), 1);
  Reference reference;
  fillRandomly(wide, 500, 5, 20, {0, 5}, &reference);
  const std::string path = dir.file("wide.zmx");
  ASSERT_EQ(s_saveMatrixToDisk_Base(wide, c(path)), 1);

  ZetMatrixBase* used = createAndInitMatrixBase();
  fillRandomly(used, 800, 7, 50, {0, 1, 2, 3}, nullptr, 99);
  ASSERT_EQ(s_readAndInitMatrixFromDisk_Base(used, c(path), -1), 1);
  EXPECT_EQ(used->getMaxNumberOfMatrices(), 6);
  EXPECT_TRUE(sameMatrix(wide, used));
  expectReferenceReadable(used, reference);
  used->setCurrentMatrixID(4);
  EXPECT_EQ(used->getCurrentMatrixID(), 4);
  EXPECT_TRUE(used->getMatrixInfo()->isEmpty());
  deleteMatrixBase(used);
  deleteMatrixBase(wide);
}

// A load takes the file's element records over where they lie; loading again into the same
// matrix gives the earlier load's memory back, a refused load keeps the matrix and its memory as
// they were, and records taken over behave like any others under deletes and new writes. Every
// way of taking the records over is run: private page copy or read copy, made by the parse or by
// a second thread.
TEST(MatrixFileRoundTrip, RepeatedLoadsKeepMemoryAndRecordsStayUsable) {
  const zet::file::MatrixFileLimits defaults = zet::file::matrixFileLimits();
  for (int way = 0; way < 4; ++way) {
    zet::file::matrixFileLimits().privatePageCopy = way % 2 == 0;
    zet::file::matrixFileLimits().backgroundCopyBytes = way < 2 ? defaults.backgroundCopyBytes : 0;
    ScratchDir dir;
    ZetMatrixBase* original = createAndInitMatrixBase();
    Reference reference;
    const std::string path = fillAndSave(dir, "m.zmx", original, 3000, 6, 40, {0}, &reference);
    ASSERT_FALSE(path.empty());
    const std::string damaged = dir.file("damaged.zmx");
    Bytes bytes = readBytes(path);
    bytes.resize(bytes.size() - 7);
    writeBytes(damaged, bytes);

    ZetMatrixBase* m = createAndInitMatrixBase();
    ASSERT_EQ(s_readAndInitMatrixFromDisk_Base(m, c(path), -1), 1);
    const size_t reserved = m->getReservedMemory();
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(s_readAndInitMatrixFromDisk_Base(m, c(path), -1), 1);
      EXPECT_EQ(m->getReservedMemory(), reserved) << "round " << round;
      EXPECT_EQ(s_readAndInitMatrixFromDisk_Base(m, c(damaged), -1), -1);
      EXPECT_EQ(m->getReservedMemory(), reserved) << "round " << round;
      // (Comparing draws from both random generators: the reference is loaded afresh each time.)
      ZetMatrixBase* fresh = createAndInitMatrixBaseWithFile(c(path), -1);
      ASSERT_NE(fresh, nullptr);
      EXPECT_TRUE(sameMatrix(fresh, m));
      deleteMatrixBase(fresh);
    }
    // Delete half of the vectors and write new ones: the freed records are reused.
    Reference kept;
    int k = 0;
    for (const auto& [key, value] : reference) {
      std::vector<int> v = key.second;
      if (k++ % 2 == 0) {
        ASSERT_EQ(m->deleteMatrixElement(v.data(), static_cast<int>(v.size()), 1), 1);
      } else {
        kept[key] = value;
      }
    }
    fillRandomly(m, 1500, 6, 40, {0}, &kept, 777);
    expectReferenceReadable(m, kept);
    deleteMatrixBase(m);
    deleteMatrixBase(original);
  }
  zet::file::matrixFileLimits() = defaults;
}

}  // namespace
