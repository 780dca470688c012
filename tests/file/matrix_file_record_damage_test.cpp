// The information record of a learned model held against its elements at load: a record that
// lies about a count or an index bound the later steps loop over is refused by the field's name;
// fields that are settings or history load as they are, and the self-tests then pass. The
// self-tests stay bounded by the block whatever a record in memory says.
#include "matrix_file_test_util.h"

#include <climits>
#include <functional>

#include "zetmatrix/model/ZetMatrixMedium.h"

using namespace matrix_file_test;

namespace {

constexpr size_t kHeader = 2204;

// Where the fields of submatrix 0's record lie in a saved file.
struct RecordLayout {
  size_t record = kHeader;
  size_t middle = 0;  // maximalMatrixIndex, followed by the other eleven counts and settings
  int dimension = 0;
  size_t minimal = 0;  // minimalIndices[0]
  size_t maximal = 0;  // maximalIndices[0]
  size_t medium = 0;   // the medium fields: updateIndex, isPhraseMatrix, ...

  explicit RecordLayout(const Bytes& b) {
    const int coordinates = int32At(b, record + 32);
    middle = record + 44 + 4 * static_cast<size_t>(coordinates);
    dimension = int32At(b, middle + 12);
    minimal = middle + 52;
    maximal = minimal + 4 * static_cast<size_t>(dimension) + 4;
    medium = maximal + 4 * static_cast<size_t>(dimension);
  }
  size_t count(int k) const { return middle + 4 * static_cast<size_t>(k); }
  // numberOfStartElements: after four values, the update file name and five lengths.
  size_t startElements() const { return medium + 16 + 256 + 20; }
};

class RecordDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    ZetMatrixMedium* m = createAndInitMatrixMedium();
    ASSERT_NE(m, nullptr);
    std::vector<int> series;
    for (int i = 0; i < 400; ++i) series.push_back((i * 7) % 11 - 5 + (i % 13 == 0 ? 40 : 0));
    ASSERT_GT(m->updateMatrixWithLongINTSequence(series.data(), static_cast<int>(series.size())), 0);
    path_ = dir_.file("good.zmx");
    ASSERT_EQ(m->saveMatrixToDisk(c(path_)), 1);
    deleteMatrixMedium(m);
    good_ = readBytes(path_);
  }

  // Loads bytes; the matrix (or null) and what the library said.
  ZetMatrixMedium* load(const Bytes& bytes, std::string* said) {
    const std::string path = dir_.file("damaged.zmx");
    writeBytes(path, bytes);
    Messages messages;
    testing::internal::CaptureStdout();
    ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(c(path), 0);
    *said = testing::internal::GetCapturedStdout();
    return m;
  }

  ScratchDir dir_;
  std::string path_;
  Bytes good_;
};

TEST_F(RecordDamage, FieldsThatLieAreRefusedByNameTheOthersLoadAndPassTheSelfTests) {
  const RecordLayout at(good_);
  ASSERT_GT(at.dimension, 4);
  const int maximalIndex = int32At(good_, at.middle);
  // The deepest depth holding elements, where an index bound is narrowed below.
  int deepest = 0;
  while (deepest < at.dimension && int32At(good_, at.minimal + 4 * deepest) <= maximalIndex) ++deepest;
  ASSERT_GT(deepest, 1);
  const size_t lastLow = at.minimal + 4 * static_cast<size_t>(deepest - 1);
  const size_t lastHigh = at.maximal + 4 * static_cast<size_t>(deepest - 1);
  auto times = [](int factor) { return [factor](int v) { return v * factor; }; };
  auto plus = [](int delta) { return [delta](int v) { return v + delta; }; };
  auto set = [](int value) { return [value](int) { return value; }; };
  struct Case {
    const char* field;
    size_t offset;
    std::function<int(int)> change;
    const char* refusal;  // null: the file loads
  };
  const Case cases[] = {
      // Counts the elements answer.
      {"numberOfMatrixElements", at.count(7), plus(1), "numberOfMatrixElements is"},
      {"numberOfWriteElements", at.count(8), plus(-1), "numberOfWriteElements is"},
      {"numberOfWriteCounts", at.count(9), times(137), "numberOfWriteCounts is"},
      {"numberOfEndElements", at.count(10), plus(3), "numberOfEndElements is"},
      {"numberOfStartElements", at.startElements(), plus(1), "numberOfStartElements is"},
      // Index bounds the self-tests loop over: a top byte changed, bounds narrower than the elements.
      {"minimalIndices, top byte", lastLow, [](int v) { return v ^ 0x23000000; }, "minimalIndices["},
      {"minimalIndices, narrowed", lastLow, plus(1), "an element there has index"},
      {"maximalIndices, narrowed", lastHigh, plus(-1), "an element there has index"},
      {"maximalIndices, beyond", at.maximal, set(INT_MAX - 5), "beyond the maximal index"},
      {"maximalMatrixIndex zero", at.middle, set(0), "maximalMatrixIndex is 0"},
      {"maximalMatrixIndex below the bounds", at.middle, set(3), "beyond the maximal index"},
      // History and identity: taken as they are.
      {"timeStamp", at.record + 12, plus(12345), nullptr},
      {"numberOfWriteEvents", at.count(5), plus(7), nullptr},
      {"numberOfDeleteEvents", at.count(6), plus(2), nullptr},
      {"matrixID", at.record + 20, set(5), nullptr},
  };
  for (const Case& k : cases) {
    Bytes bytes = good_;
    putInt32(bytes, k.offset, k.change(int32At(bytes, k.offset)));
    ASSERT_NE(bytes, good_) << k.field;
    std::string said;
    ZetMatrixMedium* m = load(bytes, &said);
    if (k.refusal != nullptr) {
      EXPECT_EQ(m, nullptr) << k.field;
      EXPECT_NE(said.find("information records of"), std::string::npos) << k.field << ":\n" << said;
      EXPECT_NE(said.find(k.refusal), std::string::npos) << k.field << ":\n" << said;
    } else {
      ASSERT_NE(m, nullptr) << k.field << ":\n" << said;
      m->setCurrentMatrixID(0);
      EXPECT_EQ(m->performMatrixLinearTest(nullptr, nullptr, 0), 1) << k.field;
      EXPECT_EQ(m->performMatrixConsistencyTest(nullptr, nullptr, 0), 1) << k.field;
    }
    deleteMatrixMedium(m);
  }
}

TEST_F(RecordDamage, TheConsistencyTestIsBoundedByTheBlockWhateverTheBoundsSay) {
  ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(c(path_), -1);
  ASSERT_NE(m, nullptr);
  m->setCurrentMatrixID(0);
  ZetMatrixBaseInfo* info = m->getMatrixInfo();
  // Bounds of two billion indices per depth: the walk tries only the slots of the block.
  for (int d = 0; d < info->getCurrentDimension(); ++d) {
    info->getMinimalIndices()[d] = INT_MIN + 2;
    info->getMaximalIndices()[d] = INT_MAX - 2;
  }
  // Unbounded, this walk would try four billion indices under every parent and not return. (Its
  // verdict is not the point: rules are judged by the bounds, so it may well fail.)
  const int verdict = m->performMatrixConsistencyTest(nullptr, nullptr, 0);
  EXPECT_TRUE(verdict == 0 || verdict == 1) << verdict;
  deleteMatrixMedium(m);
}

}  // namespace
