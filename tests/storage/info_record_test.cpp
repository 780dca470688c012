// The submatrix information record: setter rules, dimension bookkeeping and its file form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "matrix_test_support.h"

using namespace zet_test;

namespace {
// Writes the info record to an empty temporary file and returns its bytes. Because the file starts
// empty, ftell after the write equals the record's length.
std::vector<unsigned char> recordBytes(ZetMatrixBaseInfo* info) {
  FILE* f = std::tmpfile();
  EXPECT_EQ(info->writeUpdateInfo(f, 0), 1);
  std::vector<unsigned char> bytes(static_cast<size_t>(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}
// Reads an int32 at a byte offset with memcpy, which needs no alignment. The byte order is the
// host's, the same one the record was written in.
int32_t intAt(const std::vector<unsigned char>& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}
// Feeds bytes back through readUpdateInfo. Empty input still makes a valid file, so a record cut
// down to zero bytes can be tested too.
int readBack(const std::vector<unsigned char>& bytes, ZetMatrixBaseInfo* into) {
  FILE* f = std::tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  const int r = into->readUpdateInfo(f, 0);
  fclose(f);
  return r;
}
}  // namespace

TEST(InfoRecord, LargeIndicesForceTheCoordinateDimension) {
  BaseMatrix m;
  // Allowing large indices switches the record to two-int coordinates and prints a warning. Both
  // coordinate slots then report size -4, the value a fresh record holds for its single slot
  // (offset 44 below).
  std::string out = captured([&] { EXPECT_EQ(m->setAllowLargeIndices(1), 1); });
  EXPECT_NE(out.find("warning: setAllowLargeIndices(1) forces coordDimension to 2!\n"), std::string::npos);
  EXPECT_EQ(m->getCoordinateDimension(), 2);
  EXPECT_EQ(m->getSizeOfCoordDimension(0), -4);
  EXPECT_EQ(m->getSizeOfCoordDimension(1), -4);
  // A second call with 2 is stored, as getAllowLargeIndices shows. The coordinate-dimension setter
  // is refused with a message, and the dimension stays 2.
  out = captured([&] { m->setAllowLargeIndices(2); });
  EXPECT_NE(out.find("error: setCoordinateDimension can not be set if allowLargeIndices >0!\n"), std::string::npos);
  EXPECT_EQ(m->getCoordinateDimension(), 2);
  EXPECT_EQ(m->getAllowLargeIndices(), 2);
  // The value 3 is rejected outright: the setter returns 0 and names the illegal value.
  out = captured([&] { EXPECT_EQ(m->setAllowLargeIndices(3), 0); });
  EXPECT_NE(out.find("error: setAllowLargeIndices :illegal value: 3\n"), std::string::npos);
}

TEST(InfoRecord, CoordinateDimensionRules) {
  BaseMatrix m;
  // The value 65 is refused here. A stored 65 is likewise refused when a record is read back
  // (damage at offset 32 below).
  std::string out = captured([&] { EXPECT_EQ(m->setCoordinateDimension(65), 0); });
  EXPECT_NE(out.find("error: setCoordinateDimension :illegal value: 65\n"), std::string::npos);
  ASSERT_EQ(write(m.get(), {1}), 1);
  // Once the matrix holds an element, neither the coordinate dimension nor the matrix type can
  // change.
  out = captured([&] { EXPECT_EQ(m->setCoordinateDimension(3), 0); });
  EXPECT_NE(out.find("error: setCoordinateDimension can only be set for an empty matrix!\n"), std::string::npos);
  out = captured([&] { EXPECT_EQ(m->setMatrixType(3), 0); });
  EXPECT_NE(out.find("error: matrixType can only be set for an empty matrix!\n"), std::string::npos);
  // With coordinate dimension 1 only slot 0 exists, so slot 1 is refused. Size 8 is accepted for
  // slot 0, while 3 is not.
  EXPECT_EQ(m->setSizeOfCoordDimension(0, 8), 1);
  EXPECT_EQ(m->setSizeOfCoordDimension(0, 3), 0);
  EXPECT_EQ(m->setSizeOfCoordDimension(1, 4), 0);
}

TEST(InfoRecord, DimensionArraysGrowByTheGoldenRatio) {
  BaseMatrix m;
  // A 40-long vector overruns the 32 dimension slots once. They grow to 51 (32 * 1.618 = 51.78,
  // truncated), which covers index 39.
  std::vector<int> v(40, 1);
  ASSERT_EQ(write(m.get(), v), 1);
  EXPECT_EQ(m->getMatrixInfo()->getInternalCurrentDimension(), 51);  // 32 * 1.618 at index 32
  EXPECT_EQ(m->getCurrentDimension(), 40);
  // Slot 50 lies beyond the 40 in use and keeps its starting sentinels. The minimum holds one
  // above the maximal index 500000 and the maximum its negation, so the first real index replaces
  // either one.
  EXPECT_EQ(m->getMinimalIndices()[50], 500001);
  EXPECT_EQ(m->getMaximalIndices()[50], -500001);
}

TEST(InfoRecord, MaximalIndexRespectsTheIndicesInUse) {
  BaseMatrix m;
  ASSERT_EQ(m->setMaximalMatrixIndex(1000), 1);
  // Setting the maximum to 1000 moves the unused minimum sentinel to 1001.
  EXPECT_EQ(m->getMinimalIndices()[0], 1001);
  ASSERT_EQ(write(m.get(), {-700, 20}), 1);
  // The check uses magnitudes: -700 exceeds 699 in size, so the lowering fails, while 700 is
  // accepted.
  std::string out = captured([&] { EXPECT_EQ(m->setMaximalMatrixIndex(699), 0); });
  EXPECT_NE(out.find("error: setMaximalIndex for non-empty matrix failed because matrix contains values with higher "
                     "indices\n"),
            std::string::npos);
  EXPECT_EQ(m->setMaximalMatrixIndex(700), 1);
  // The recorded range survives, so a later lowering is still checked against it.
  EXPECT_EQ(m->getMinimalIndices()[0], -700);
  // The kept range still holds -700, so lowering the bound to 10 is refused as well.
  EXPECT_EQ(m->setMaximalMatrixIndex(10), 0);
}

TEST(InfoRecord, FileFormOfAFreshAndAWrittenRecord) {
  BaseMatrix m;
  std::vector<unsigned char> fresh = recordBytes(m->getMatrixInfo());
  ASSERT_EQ(fresh.size(), 104u);
  // A fresh record is 104 bytes long, and its first int stores that same length.
  EXPECT_EQ(intAt(fresh, 0), 104);
  EXPECT_EQ(intAt(fresh, 4), 43112609);
  EXPECT_EQ(intAt(fresh, 32), 1);       // coordinate dimension
  EXPECT_EQ(intAt(fresh, 44), -4);      // its size
  EXPECT_EQ(intAt(fresh, 48), 500000);  // maximal matrix index
  EXPECT_EQ(intAt(fresh, 96), 0);       // minimal-indices flag
  EXPECT_EQ(intAt(fresh, 100), 0);      // maximal-indices flag

  // Writing (7,-3) sets both flags to 1. Each flag is then followed by currentDimension ints:
  // minima (7,-3) after the flag at 96 and maxima (7,-3) after the flag at 108. That is 4 more
  // ints, or 16 bytes; minima and maxima match because only one vector exists.
  ASSERT_EQ(write(m.get(), {7, -3}), 1);
  std::vector<unsigned char> used = recordBytes(m->getMatrixInfo());
  ASSERT_EQ(used.size(), 104u + 16u);
  EXPECT_EQ(intAt(used, 60), 2);  // current dimension
  EXPECT_EQ(intAt(used, 96), 1);
  EXPECT_EQ(intAt(used, 100), 7);
  EXPECT_EQ(intAt(used, 104), -3);
  EXPECT_EQ(intAt(used, 108), 1);
  EXPECT_EQ(intAt(used, 112), 7);
  EXPECT_EQ(intAt(used, 116), -3);

  ZetMatrixBaseInfo copy;
  // Reading back restores the dimension, the ranges, the write count and the 120-byte size. Slots
  // beyond the dimension, such as 5, get the sentinel 500001 again.
  ASSERT_EQ(readBack(used, &copy), 1);
  EXPECT_EQ(copy.getCurrentDimension(), 2);
  EXPECT_EQ(copy.getMinimalIndices()[1], -3);
  EXPECT_EQ(copy.getMaximalIndices()[0], 7);
  EXPECT_EQ(copy.getMinimalIndices()[5], 500001);
  EXPECT_EQ(copy.getNumberOfWriteElements(), 1);
  EXPECT_EQ(copy.getUpdateInfoSize(), 120);
}

TEST(InfoRecord, DamagedRecordsAreRefused) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {7, -3}), 1);
  const std::vector<unsigned char> good = recordBytes(m->getMatrixInfo());
  struct Damage {
    size_t offset;
    int32_t value;
  };
  // Each case overwrites one int of a valid record: the length, the second int, and values at
  // other fixed offsets, such as a coordinate dimension of 65 or a current dimension of -1. Every
  // case must be refused with -1.
  for (Damage d : {Damage{0, 100001}, Damage{4, 43112608}, Damage{8, 101}, Damage{32, 65}, Damage{60, -1},
                   Damage{64, 1 << 30}, Damage{92, 1 << 30}}) {
    std::vector<unsigned char> bad = good;
    std::memcpy(bad.data() + d.offset, &d.value, 4);
    ZetMatrixBaseInfo copy;
    EXPECT_EQ(readBack(bad, &copy), -1) << "damage at " << d.offset;
  }
  // Every cut at a 4-byte boundary, from empty up to one int short of the full record, must fail
  // rather than load a partial record.
  for (size_t cut = 0; cut < good.size(); cut += 4) {
    ZetMatrixBaseInfo copy;
    EXPECT_EQ(readBack(std::vector<unsigned char>(good.begin(), good.begin() + cut), &copy), -1) << "cut " << cut;
  }
}

TEST(InfoRecord, SnapshotRecordHoldsCopiesAtFixedOffsets) {
  BaseMatrix m;
  ASSERT_EQ(write(m.get(), {1, 2}), 1);
  // The snapshot is a raw byte block. Its fields are copied out with memcpy at fixed offsets,
  // including a pointer at 672 that must equal the matrix's own pointer.
  auto* r = static_cast<unsigned char*>(m->getGlobalMatrixInfoParameters());
  ASSERT_NE(r, nullptr);
  int32_t v;
  std::memcpy(&v, r + 8, 4);
  EXPECT_EQ(v, 1);  // coordinate dimension
  std::memcpy(&v, r + 580, 4);
  EXPECT_EQ(v, 43112609);
  std::memcpy(&v, r + 616, 4);
  EXPECT_EQ(v, 2);  // current dimension
  std::memcpy(&v, r + 632, 4);
  // Two elements, (1) and (1,2); the root is not counted.
  EXPECT_EQ(v, 2);  // number of matrix elements
  int* ptr;
  std::memcpy(&ptr, r + 672, sizeof ptr);
  EXPECT_EQ(ptr, m->getMatrixPtr());
}

TEST(InfoRecord, ReinitialisingWarnsAndDeinitialisingClearsTheMarker) {
  ZetMatrixBaseInfo info;
  EXPECT_FALSE(info.isInitialized());
  // Initialising with 3 stores 3 as the record's ID.
  ASSERT_EQ(info.initMatrixInfo(3), 1);
  EXPECT_EQ(info.getMatrixID(), 3);
  // This test uses no BaseMatrix, so it turns on debug output itself to capture the warning and
  // turns it off again at the end.
  zetSetGlobalDebugLevel(9);
  zetSetGlobalDebugOutputDevice(1);
  std::string out = captured([&] { info.initMatrixInfo(3); });
  EXPECT_NE(out.find("initMatrixInfo: warning: matrixInfo already initialized, reinitializing...\n"), std::string::npos);
  // Deinitialising sets the magic number to -1 and clears the matrix pointer, which is how
  // isInitialized can later tell.
  info.deInitMatrixInfo();
  EXPECT_EQ(info.getMagicNumber(), -1);
  EXPECT_EQ(info.getMatrixPtr(), nullptr);
  zetSetGlobalDebugOutputDevice(0);
}
