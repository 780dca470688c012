// The matrix file across levels: medium files round trip, a medium matrix reads basic files, a
// basic matrix refuses medium files, and the medium level appends its update records.
#include "matrix_file_test_util.h"
#include "zetmatrix/flat/flat_functions.h"

#if __has_include("zetmatrix/model/ZetMatrixMedium.h")
#include "zetmatrix/model/ZetMatrixMedium.h"

#include <algorithm>

using namespace matrix_file_test;

namespace {

// Learns a few integer sequences into submatrices 0 and 2 (training sets the medium counters).
void learn(ZetMatrixMedium* m) {
  for (int id : {0, 2}) {
    m->setCurrentMatrixID(id);
    std::vector<int> sequence;
    for (int i = 0; i < 300; ++i) sequence.push_back((i * 7 + id) % 23);
    ASSERT_EQ(m->updateMatrixWithLongINTSequence(sequence.data(), static_cast<int>(sequence.size())), 1);
  }
  m->setCurrentMatrixID(0);
}

TEST(MatrixFileLevels, MediumFileRoundTripsWithItsCounters) {
  ScratchDir dir;
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  learn(m);
  long long successors = 0;
  for (int p = 0; p <= m->getMatrixStackPointer(); ++p)
    if (ZetMatrixMediumElement* e = m->getMediumElement(p)) successors += e->_writeCountWithSuccessor;
  ASSERT_GT(successors, 0);
  const std::string path = dir.file("medium.zmx");
  ASSERT_EQ(s_saveMatrixToDisk_Medium(m, c(path)), 1);
  EXPECT_EQ(int32At(readBytes(path), 584), 1);
  ZetMatrixMedium* loaded = createAndInitMatrixMediumWithFile(c(path), -1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getElementSize(), 40u);
  EXPECT_TRUE(sameMatrix(m, loaded));  // 40-byte records and the medium record images
  deleteMatrixMedium(loaded);
  deleteMatrixMedium(m);
}

TEST(MatrixFileLevels, MediumMatrixReadsABasicFileAndRaisesItsRecords) {
  ScratchDir dir;
  ZetMatrixBase* basic = createAndInitMatrixBase();
  const std::string path = fillAndSave(dir, "basic.zmx", basic, 500, 6, 20, {0, 1}, nullptr);
  ASSERT_FALSE(path.empty());
  ZetMatrixMedium* medium = createAndInitMatrixMedium();
  learn(medium);  // whatever it held is replaced
  ASSERT_EQ(medium->readAndInitMatrixFromDisk(c(path), -1), 1);
  for (int p = 0; p <= medium->getMatrixStackPointer(); ++p) {
    ZetMatrixBaseElement* b = basic->getMatrixData()[p];
    ZetMatrixMediumElement* e = medium->getMediumElement(p);
    ASSERT_EQ(b == nullptr, e == nullptr) << p;
    if (e == nullptr) continue;
    EXPECT_EQ(memcmp(b, e, 32), 0) << p;
    EXPECT_EQ(e->_writeCountWithSuccessor, 0);
    EXPECT_EQ(e->_writeCountWithoutPredecessor, 0);
  }
  for (int k = 0; k < medium->getMaxNumberOfMatrices(); ++k)
    EXPECT_EQ(medium->getMatrixInfoArray()[k]->getUpdateInfoType(), 1) << k;
  // Saved again, it is a medium file that the medium factory accepts.
  ASSERT_EQ(medium->saveMatrixToDisk(c(path)), 1);
  ZetMatrixMedium* again = createAndInitMatrixMediumWithFile(c(path), -1);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(sameMatrix(medium, again));
  deleteMatrixMedium(again);
  deleteMatrixMedium(medium);
  deleteMatrixBase(basic);
}

// A medium matrix loaded from its own file uses the records where the load put them; once some
// are deleted, a later load of a basic file (whose records are widened one by one) must not take
// them from the earlier load's memory, which that load gives back.
TEST(MatrixFileLevels, ALoadAfterDeletesUsesNoMemoryOfTheEarlierLoad) {
  ScratchDir dir;
  ZetMatrixMedium* source = createAndInitMatrixMedium();
  Reference written;
  const std::string mediumPath = fillAndSave(dir, "medium.zmx", source, 2000, 6, 30, {0}, &written);
  ZetMatrixBase* basic = createAndInitMatrixBase();
  const std::string basicPath = fillAndSave(dir, "basic.zmx", basic, 3000, 6, 30, {0, 1}, nullptr, 4242);
  ASSERT_FALSE(mediumPath.empty() || basicPath.empty());

  ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(c(mediumPath), -1);
  ASSERT_NE(m, nullptr);
  int k = 0;
  for (const auto& [key, value] : written) {
    std::vector<int> v = key.second;
    if (k++ % 2 == 0) {
      ASSERT_EQ(m->deleteMatrixElement(v.data(), static_cast<int>(v.size()), 0), 1);
    }
  }
  ASSERT_EQ(m->readAndInitMatrixFromDisk(c(basicPath), -1), 1);
  for (int p = 0; p <= m->getMatrixStackPointer(); ++p) {
    ZetMatrixBaseElement* b = basic->getMatrixData()[p];
    ZetMatrixMediumElement* e = m->getMediumElement(p);
    ASSERT_EQ(b == nullptr, e == nullptr) << p;
    if (e != nullptr) {
      EXPECT_EQ(memcmp(b, e, 32), 0) << p;
    }
  }
  deleteMatrixMedium(m);
  deleteMatrixBase(basic);
  deleteMatrixMedium(source);
}

TEST(MatrixFileLevels, BasicMatrixRefusesAMediumFile) {
  ScratchDir dir;
  ZetMatrixMedium* medium = createAndInitMatrixMedium();
  learn(medium);
  const std::string path = dir.file("medium.zmx");
  ASSERT_EQ(medium->saveMatrixToDisk(c(path)), 1);
  ZetMatrixBase* basic = createAndInitMatrixBase();
  Messages messages;
  testing::internal::CaptureStdout();
  EXPECT_EQ(createAndInitMatrixBaseWithFile(c(path), 0), nullptr);
  zetSetGlobalDebugOutputDevice(1);
  EXPECT_EQ(basic->readAndInitMatrixFromDisk(c(path), 0), -1);
  zetSetGlobalDebugOutputDevice(1);
  EXPECT_EQ(createAndInitMatrixMediumWithFile(c(dir.file("none.zmx")), 0), nullptr);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("error createAndInitMatrixBaseFile: this is not a base type matrix File! (type is 1)\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Error from readAndInitMatrixFromDisk: matrix no. 0 is of info type 1 (should be 0(Basic\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("this is not a medium type matrix File! (type is -2)"), std::string::npos) << said;
  deleteMatrixBase(basic);
  deleteMatrixMedium(medium);
}

TEST(MatrixFileLevels, MediumSaveAppendsTheRecordsOfChangedSubmatrices) {
  ScratchDir dir;
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  learn(m);
  m->setCurrentMatrixID(2);
  ASSERT_EQ(m->setHasBeenChanged(1), 1);
  m->setCurrentMatrixID(0);
  ASSERT_EQ(m->setAddUpdateInfo(1), 1);
  ASSERT_EQ(m->setHasBeenChanged(0), 1);
  const std::string path = dir.file("medium.zmx");
  ASSERT_EQ(m->saveMatrixToDisk(c(path)), 1);
  const Bytes bytes = readBytes(path);
  const int offset = int32At(bytes, 532);
  ASSERT_GT(offset, 2204);
  EXPECT_EQ(int32At(bytes, static_cast<size_t>(offset) + 8), 1);   // a medium record
  EXPECT_EQ(int32At(bytes, static_cast<size_t>(offset) + 20), 2);  // of submatrix 2
  ZetMatrixMedium* loaded = createAndInitMatrixMediumWithFile(c(path), -1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getMatrixFileHeader()->readMatrixUpdateInfos(nullptr), 1);
  ZetMatrixBaseInfo* record = loaded->getMatrixFileHeader()->getMatrixUpdateInfo(0);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(dynamic_cast<ZetMatrixMediumInfo*>(record), nullptr);
  EXPECT_EQ(record->getMatrixID(), 2);
  deleteMatrixMedium(loaded);
  deleteMatrixMedium(m);
}

#if __has_include("zetmatrix/symbols/ZetMatrix.h")
// A full matrix reads medium files (counters kept, symbol fields 0, records raised to level 2)
// and its own files round trip through the full-level factory.
TEST(MatrixFileLevels, FullMatrixReadsMediumFilesAndItsOwn) {
  ScratchDir dir;
  ZetMatrixMedium* medium = createAndInitMatrixMedium();
  learn(medium);
  const std::string path = dir.file("medium.zmx");
  ASSERT_EQ(medium->saveMatrixToDisk(c(path)), 1);
  ZetMatrix* full = createAndInitMatrix();
  ASSERT_EQ(full->readAndInitMatrixFromDisk(c(path), -1), 1);
  ASSERT_EQ(full->getElementSize(), 48u);
  for (int p = 0; p <= full->getMatrixStackPointer(); ++p) {
    ZetMatrixBaseElement* m = medium->getMatrixData()[p];
    ZetMatrixBaseElement* f = full->getMatrixData()[p];
    ASSERT_EQ(m == nullptr, f == nullptr) << p;
    if (f == nullptr) continue;
    EXPECT_EQ(memcmp(m, f, 40), 0) << p;
    const auto* bytes = reinterpret_cast<const unsigned char*>(f);
    EXPECT_EQ(std::count(bytes + 40, bytes + 48, 0), 8) << p;
  }
  for (int k = 0; k < full->getMaxNumberOfMatrices(); ++k)
    EXPECT_EQ(full->getMatrixInfoArray()[k]->getUpdateInfoType(), 2) << k;
  const std::string own = dir.file("full.zmx");
  ASSERT_EQ(full->saveMatrixToDisk(c(own)), 1);
  EXPECT_EQ(int32At(readBytes(own), 584), 2);
  ZetMatrix* again = createAndInitMatrixWithFile(c(own), -1);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(sameMatrix(full, again));
  EXPECT_EQ(createAndInitMatrixWithFile(c(path), -1), nullptr);  // a medium file is not a full one
  deleteMatrix(again);
  deleteMatrix(full);
  deleteMatrixMedium(medium);
}
#endif

}  // namespace
#endif
