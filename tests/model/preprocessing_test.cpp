// Preprocessing: the documented examples, round trips of every type through the item-by-item
// inversion, the container levels and the failures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model_test_util.h"

namespace {

// Copies the preprocessed items into a vector and frees the buffer with s_Free; a failed call
// returns null with length 0 and gives an empty vector.
std::vector<int> preprocess(ZetMatrixMedium* m, std::vector<int> original) {
  int length = 0;
  int* out = m->getPreProcessedSequenceFromOriginalSequence(original.data(), static_cast<int>(original.size()), &length);
  std::vector<int> result(out, out + length);
  s_Free(out);
  return result;
}

// Each char becomes one int item, one per coordinate of a one-dimensional sequence.
std::vector<int> textOf(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(Preprocessing, DocumentedExamples) {
  MediumPtr m = newMedium();
  m->setPreProcessingType(1);
  // Type 1 stores differences: 62-60 = 2 and 59-62 = -3, so three originals give two items.
  EXPECT_EQ((std::vector<int>{2, -3}), preprocess(m.get(), {60, 62, 59}));
  int originals[] = {60, 62};
  int* objex[] = {&originals[0], &originals[1]};
  int item = -3;
  // The inverse adds the item to the original at index 1 out of 2 known ones: 62 + (-3) = 59.
  ASSERT_NE(nullptr, m->getNextOriginalObjexFromPreProcessedObjexAndOriginalSequence(objex, 1, 2, &item));
  EXPECT_EQ(59, item);
  int length = 7;
  int one[] = {5};
  // A single original has no difference, so the result is null and the length is reset from 7 to
  // 0.
  EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(one, 1, &length));
  EXPECT_EQ(0, length);

  m->setPreProcessingType(2);
  // Type 2 stores second differences: the first differences 3, 5 and 7 give 2 and 2.
  EXPECT_EQ((std::vector<int>{2, 2}), preprocess(m.get(), {1, 4, 9, 16}));
  int squares[] = {1, 4, 9};
  int* squareObjex[] = {&squares[0], &squares[1], &squares[2]};
  item = 2;
  // Rebuilding needs the last two originals: 9 + (9 - 4) + 2 = 16.
  ASSERT_NE(nullptr, m->getNextOriginalObjexFromPreProcessedObjexAndOriginalSequence(squareObjex, 2, 3, &item));
  EXPECT_EQ(16, item);

  m->setCoordinateDimension(2);
  m->setPreProcessingType(1002);
  // The last original time, 12288 * 2 + 100, comes out as the pair 2 and 100.
  EXPECT_EQ((std::vector<int>{127, 0, 127, 0, 2, 100}), preprocess(m.get(), {60, 0, 62, 12288 * 2 + 100}));
}

TEST(Preprocessing, TextNormalisation) {
  MediumPtr m = newMedium();
  m->setPreProcessingType(1000);
  struct Case {
    std::string in, out;
  } cases[] = {{"end-\nof line", "endof line"},
               {"A-\nBc", "A-Bc"},
               {"one\n\ntwo", "one\ntwo"},
               {"one\ttwo", "one two"},
               {"a  \r\n \n b", "a\nb"},
               {"x\ny", "x y"}};
  // Each case compares the normalised input with the expected text; a hyphen before a line break
  // is dropped in the lowercase case and kept before the capital.
  for (const Case& c : cases) EXPECT_EQ(textOf(c.out), preprocess(m.get(), textOf(c.in))) << c.in;
}

TEST(Preprocessing, RestoreCounts) {
  // A negative type needs no originals.
  EXPECT_EQ(0, sGetNumberOriginalItemsToRestoreFromPreprocessed(-5));
  // A difference type below 1000 needs as many originals as its number.
  EXPECT_EQ(7, sGetNumberOriginalItemsToRestoreFromPreprocessed(7));
  // Of the shown types of 1000 and above, only 1003 needs an original.
  EXPECT_EQ(0, sGetNumberOriginalItemsToRestoreFromPreprocessed(1000));
  EXPECT_EQ(1, sGetNumberOriginalItemsToRestoreFromPreprocessed(1003));
  EXPECT_EQ(0, sGetNumberOriginalItemsToRestoreFromPreprocessed(1010));
}

struct RoundTrip {
  int type, coordinates;
};

class PreprocessingRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Random originals (ascending times for the MIDI types, normalised text for 1000), preprocessed,
// then rebuilt item by item from the first R originals.
TEST_P(PreprocessingRoundTrip, InversionGivesBackTheOriginal) {
  // Each type and dimension gets its own fixed seed, so a failing case repeats exactly.
  const RoundTrip rt = GetParam();
  MediumPtr m = newMedium();
  m->setCoordinateDimension(rt.coordinates);
  m->setPreProcessingType(rt.type);
  m->setMidiTimeSignatureNom(3);
  m->setMidiTimeSignatureDenom(4);
  std::mt19937 random(rt.type * 31 + rt.coordinates);
  const int n = 200, c = rt.coordinates;
  std::vector<int> original(static_cast<size_t>(n) * c);
  int time = 0;
  for (int i = 0; i < n; ++i) {
    for (int x = 0; x < c; ++x) original[i * c + x] = static_cast<int>(random() % 100) - 20;
    // The MIDI types need a note from 30 to 89 in the first coordinate and times that never
    // decrease in the second.
    if (rt.type >= 1002) {
      original[i * c] = 30 + static_cast<int>(random() % 60);
      time += static_cast<int>(random() % 30000);
      original[i * c + 1] = time;
      // The fourth coordinate of type 1004 is only ever 9 or 1.
      if (rt.type == 1004) original[i * c + 3] = random() % 4 == 0 ? 9 : 1;
    }
    // Type 1000 gets letters and blanks only, in one coordinate.
    if (rt.type == 1000) original[i] = random() % 5 == 0 ? ' ' : 'a' + static_cast<int>(random() % 26);
  }
  // A closing letter keeps the text from ending in a blank.
  if (rt.type == 1000) original.back() = 'z';
  std::vector<int> pre = preprocess(m.get(), original);
  ASSERT_FALSE(pre.empty());
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(rt.type);
  // The normalised text becomes the expected result, since runs of blanks do not come back.
  if (rt.type == 1000) {
    // Already normalised text (single blanks) passes unchanged except runs of blanks.
    original = preprocess(m.get(), original);
  }
  int length = 0;
  // The originals go in as the known beginning of the rebuilt sequence.
  int* rebuilt = m->getOriginalSequenceFromPreProcessedSequence(pre.data(), static_cast<int>(pre.size()), 0,
                                                                original.data(), static_cast<int>(original.size()),
                                                                &length, 0);
  ASSERT_NE(nullptr, rebuilt);
  EXPECT_EQ(original, std::vector<int>(rebuilt, rebuilt + length));
  s_Free(rebuilt);

  // The same through objex sequences, and item by item against the original sequence.
  int originalCount = 0, preCount = 0, newCount = 0;
  int** originalObjex = m->getObjexSequenceFromFlatSequence(original.data(), static_cast<int>(original.size()),
                                                            &originalCount);
  int** preObjex = m->getObjexSequenceFromFlatSequence(pre.data(), static_cast<int>(pre.size()), &preCount);
  int** back = m->getOriginalObjexSequenceFromPreProcessedObjexSequence(originalObjex, originalCount, 0, preObjex,
                                                                        preCount, &newCount, 0);
  ASSERT_NE(nullptr, back);
  int flatLength = 0;
  int* flat = m->getFlatSequenceFromObjexSequence(back, newCount, &flatLength);
  EXPECT_EQ(original, std::vector<int>(flat, flat + flatLength));
  // Item j is rebuilt from the originals up to index j + restore - 1 and must equal original j +
  // restore; for type 1, restore is 1, so item 0 plus original 0 gives original 1.
  if (rt.type < 1000) {
    for (int j = 0; j < preCount; ++j) {
      std::vector<int> item(preObjex[j], preObjex[j] + c);
      ASSERT_NE(nullptr, m->getNextOriginalObjexFromPreProcessedObjexAndOriginalSequence(
                             originalObjex, j + restore - 1, originalCount, item.data()));
      EXPECT_EQ(std::vector<int>(originalObjex[j + restore], originalObjex[j + restore] + c), item);
    }
  }
  // The four buffers were all allocated by the medium, so each one is released with s_Free.
  for (void* p : {static_cast<void*>(flat), static_cast<void*>(back), static_cast<void*>(preObjex),
                  static_cast<void*>(originalObjex)})
    s_Free(p);
}

// Types 1003 and 1004 run with three and four coordinates, the smallest numbers their originals
// above use.
INSTANTIATE_TEST_SUITE_P(Types, PreprocessingRoundTrip,
                         testing::Values(RoundTrip{0, 1}, RoundTrip{0, 3}, RoundTrip{1, 1}, RoundTrip{1, 2},
                                         RoundTrip{2, 1}, RoundTrip{3, 2}, RoundTrip{5, 1}, RoundTrip{1000, 1},
                                         RoundTrip{1001, 2}, RoundTrip{1002, 2}, RoundTrip{1003, 3},
                                         RoundTrip{1004, 4}));

TEST(Preprocessing, ContainerLevelsGoForwardAndBack) {
  MediumPtr m = newMedium();
  // The vector holds five originals and asks for type 2.
  ZetMatrixSequenceIndexVector* v = createZetMatrixSequenceIndexVector();
  for (int x : {3, 8, 20, 21, 40}) v->addSequenceItem(x);
  v->setApplyPreprocessingType(2);
  ZetMatrixSequenceIndexVector* pre = m->getPreProcessedZetIndexVectorFromOriginalIndexVector(v);
  ASSERT_NE(nullptr, pre);
  // One forward step leaves the vector at level 0; the inverse returns it to level -1, the
  // original.
  EXPECT_EQ(0, pre->getCurrentLevelOfPreprocOperations());
  EXPECT_EQ(2, pre->getUsedPreprocessingType());
  EXPECT_EQ(2, pre->getNumberOfOriginalItemsNeededForInversePreProcess());
  // Second differences of five items leave three.
  EXPECT_EQ(3, pre->getLengthOfIndexVector());
  ZetMatrixSequenceIndexVector* back = m->getOriginalZetIndexVectorFromPreprocessedIndexVector(pre);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(-1, back->getCurrentLevelOfPreprocOperations());
  EXPECT_EQ((std::vector<int>{3, 8, 20, 21, 40}),
            std::vector<int>(back->getIndexVector(), back->getIndexVector() + back->getLengthOfIndexVector()));
  {
    CapturedOutput out(0);
    // A vector already at the original level cannot be inverted, so the call prints the message
    // and returns null.
    EXPECT_EQ(nullptr, m->getOriginalZetIndexVectorFromPreprocessedIndexVector(back));
    EXPECT_NE(std::string::npos, out.text().find("cannot perform inverse preproc because vector is original!"));
  }
  ZetMatrixSequenceIndexVector* copy = createZetMatrixSequenceIndexVector();
  ASSERT_EQ(1, copy->copyFrom(pre));
  EXPECT_EQ(pre->getLengthOfIndexVector(), copy->getLengthOfIndexVector());
  // The copy must keep the original items as well: the one at index 1 is 8.
  EXPECT_EQ(2, copy->getOriginalIndexItemAtIndex(1) == 8 ? 2 : 0);
  for (auto* x : {v, pre, back, copy}) deleteZetMatrixSequenceIndexVector(x);
}

TEST(Preprocessing, FailuresAreReportedAndReturnNothing) {
  MediumPtr m = newMedium();
  CapturedOutput out(0);
  int length = 5;
  // An empty input returns null and resets the length from 5 to 0.
  EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(nullptr, 0, &length));
  EXPECT_EQ(0, length);
  int seq[] = {1, 2, 3, 4};
  m->setPreProcessingType(1012);
  // Type 1012 cannot carry the value 1, so the forward step fails and names the value.
  EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(seq, 4, &length));
  int item = 3;
  // The inverse of item 3 under type 1012 fails as well.
  EXPECT_EQ(nullptr, m->getNextOriginalObjexFromPreProcessedObjex(&item));
  m->setPreProcessingType(1003);  // needs three coordinates
  // With one coordinate, type 1003 fails.
  EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(seq, 4, &length));
  m->setPreProcessingType(4711);
  // An unknown type fails too.
  EXPECT_EQ(nullptr, m->getPreProcessedSequenceFromOriginalSequence(seq, 4, &length));
  m->setCoordinateDimension(0);
  int count = 3;
  // Coordinate dimension 0 makes the split into items fail and resets the count to 0.
  EXPECT_EQ(nullptr, m->getObjexSequenceFromFlatSequence(seq, 4, &count));
  EXPECT_EQ(0, count);
  const std::string text = out.text();
  EXPECT_NE(std::string::npos, text.find("Warning from getProcessedSequence: originalSequence is empty\n"));
  EXPECT_NE(std::string::npos, text.find("value 1 cannot be carried by preprocessing type 1012\n"));
  // The message is compared exactly as the medium prints it.
  EXPECT_NE(std::string::npos, text.find("error from getObjexFromFlatSequence: coorddimension <0: 0\n"));
}

TEST(Preprocessing, SixtyFourBitDifferences) {
  MediumPtr m = newMedium();
  m->setPreProcessingType(1);
  // The values lie beyond 32 bits, so only the 64-bit form can hold their differences.
  long long values[] = {1LL << 40, (1LL << 40) + 5, 3};
  int length = 0;
  long long* out = m->getLongLongPreProcessedSequenceFromOriginalSequence(values, 3, &length);
  ASSERT_EQ(2, length);
  EXPECT_EQ(5, out[0]);
  // The second difference is 3 - (2^40 + 5), a large negative number.
  EXPECT_EQ(3 - ((1LL << 40) + 5), out[1]);
  s_Free(out);
  int ints[] = {7, 4};
  // Int originals are widened first: 4 - 7 = -3.
  out = m->getLongLongPreProcessedSequenceFromOriginalIntSequence(ints, 2, &length);
  ASSERT_EQ(1, length);
  EXPECT_EQ(-3, out[0]);
  s_Free(out);
}

}  // namespace
