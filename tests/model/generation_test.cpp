// Generation: the kernel, the three successor methods, stop items, the statistics of random
// draws and their reproduction from a saved generator state.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "model_test_util.h"
#include "zetmatrix/frame/random.h"

namespace {

// Builds a medium matrix set up by preparePlain and learns each text as one sequence of character
// codes, one item per character; every update must return 1, and successor method 3 is the
// default.
MediumPtr learnedText(const std::vector<std::string>& texts, int successorMethod = 3) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 1, 8);
  m->setSucessorMethod(successorMethod);
  for (const std::string& t : texts) {
    std::vector<int> seq(t.begin(), t.end());
    EXPECT_EQ(1, m->updateMatrixWithCombinedSequence(seq.data(), static_cast<int>(seq.size()), 0, 1, 0, 0));
  }
  return m;
}

TEST(Generation, KernelAYieldsBWithCertaintyByEveryMethod) {
  // Kernel "a" after learning "abc" has the single successor 'b', so each of methods 1 to 3 must
  // return it with probability 1 and no stop share, and the kernel grows from one item to two.
  for (int method = 1; method <= 3; ++method) {
    MediumPtr m = learnedText({"abc"}, method);
    int a[] = {'a'};
    ASSERT_EQ(1, m->initializeKernelSequenceWithOriginalSequence(a, 1, 0));
    double p = 0, stop = 0;
    int handle = -1;
    int* item = m->getNextPreProcessedObjectItemFromMatrix(-1, 1, method, 0, &p, &stop, &handle);
    ASSERT_NE(nullptr, item) << method;
    EXPECT_EQ('b', item[0]);
    EXPECT_DOUBLE_EQ(1.0, p);
    EXPECT_DOUBLE_EQ(0.0, stop);
    EXPECT_EQ(2, m->getLengthOfKernelPreProcessedSequence());
  }
  MediumPtr m = learnedText({"abc"});
  int abc[] = {'a', 'b', 'c'};
  CapturedOutput out(1);
  // The whole of "abc" as pre-processed kernel is expected to fail with the captured message and
  // leave the kernel handle at 0.
  EXPECT_EQ(0, m->initializeKernelSequenceWithPreProcessedSequence(abc, 3));
  EXPECT_NE(std::string::npos, out.text().find("no part of input sequence found in matrix"));
  EXPECT_EQ(0, m->getKernelMatrixHandle());
}

TEST(Generation, MostProbableTakesTheFirstOfEqualsAndMiddleTakesPositionHalf) {
  // After 'x', each of the five successors a to e is written once, so every one has probability
  // 1/5 = 0.2.
  MediumPtr m = learnedText({"xa", "xb", "xc", "xd", "xe"});
  int x[] = {'x'};
  double p = 0, stop = 0;
  int handle = -1;
  ASSERT_EQ(1, m->initializeKernelSequenceWithPreProcessedSequence(x, 1));
  int* first = m->getNextPreProcessedObjectItemFromMatrix(-1, 0, 1, 0, &p, &stop, &handle);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ('a', first[0]);
  EXPECT_DOUBLE_EQ(0.2, p);
  // Method 2 takes position 5 / 2 = 2 among the five successors, which is 'c'.
  int* middle = m->getNextPreProcessedObjectItemFromMatrix(-1, 0, 2, 0, &p, &stop, &handle);
  ASSERT_NE(nullptr, middle);
  EXPECT_EQ('c', middle[0]);
  // An explicit index of 4 picks the fifth successor, 'e'; index 5 exceeds the maximum of 4 and
  // method 4 is rejected, both returning null with the messages checked below.
  int* given = m->getNextPreProcessedObjectItemFromMatrix(4, 0, 3, 0, &p, &stop, &handle);
  ASSERT_NE(nullptr, given);
  EXPECT_EQ('e', given[0]);
  CapturedOutput out(0);
  EXPECT_EQ(nullptr, m->getNextPreProcessedObjectItemFromMatrix(5, 0, 3, 0, &p, &stop, &handle));
  EXPECT_EQ(nullptr, m->getNextPreProcessedObjectItemFromMatrix(-1, 0, 4, 0, &p, &stop, &handle));
  EXPECT_NE(std::string::npos, out.text().find("sucessorIndex (5) out of range. max allowed: 4\n"));
  EXPECT_NE(std::string::npos, out.text().find("illegal suucessorMethod or successor index\n"));
}

TEST(Generation, MethodThreeDrawsTwoNumbersEvenWithoutStopItems) {
  MediumPtr m = learnedText({"xa", "xb"});
  m->setEnableStopItem(0);
  int x[] = {'x'};
  m->initializeKernelSequenceWithPreProcessedSequence(x, 1);
  // One call of method 3 must advance the stored generator state by exactly two zetNextRandom
  // steps, though stop items are switched off.
  long long state = m->getActualSuccessorRandomValue();
  double p = 0, stop = 0;
  int handle = -1;
  ASSERT_NE(nullptr, m->getNextPreProcessedObjectItemFromMatrix(-1, 0, 3, 0, &p, &stop, &handle));
  zetNextRandom(state);
  zetNextRandom(state);
  EXPECT_EQ(state, m->getActualSuccessorRandomValue());
}

// The draws of method 3 follow the stored frequencies: successor counts 1, 2, 3, 4 out of 10,
// 20000 draws from a fixed seed; each share within 4 standard deviations of its probability.
TEST(Generation, MethodThreeFollowsTheStoredFrequencies) {
  std::vector<std::string> texts;
  // Successor counts after 'x' are 1, 2, 3, 4 of 10; for 'a' the bound is 4 * sqrt(0.1 * 0.9 /
  // 20000), about 0.0085, and for 'd' 4 * sqrt(0.4 * 0.6 / 20000), about 0.0139.
  const char successors[] = {'a', 'b', 'b', 'c', 'c', 'c', 'd', 'd', 'd', 'd'};
  for (char s : successors) texts.push_back(std::string("x") + s + "y");
  MediumPtr m = learnedText(texts);
  m->setSuccessorRandomValue(12345);
  std::map<int, int> seen;
  const int draws = 20000;
  int x[] = {'x'};
  for (int i = 0; i < draws; ++i) {
    // The kernel is reset to 'x' before every draw, so each draw is taken from the same successor
    // distribution.
    ASSERT_EQ(1, m->initializeKernelSequenceWithPreProcessedSequence(x, 1));
    double p = 0, stop = 0;
    int handle = -1;
    int* item = m->getNextPreProcessedObjectItemFromMatrix(-1, 0, 3, 0, &p, &stop, &handle);
    ASSERT_NE(nullptr, item);  // x never ends a sequence: no stop
    ++seen[item[0]];
  }
  for (int k = 0; k < 4; ++k) {
    const double expected = (k + 1) / 10.0;
    const double share = static_cast<double>(seen['a' + k]) / draws;
    const double sigma = std::sqrt(expected * (1 - expected) / draws);
    EXPECT_NEAR(expected, share, 4 * sigma) << static_cast<char>('a' + k);
  }
}

std::string generate(ZetMatrixMedium* m, int items) {
  std::string text;
  for (int i = 0; i < items; ++i) {
    double p = 0, stop = 0;
    int* item = m->readObjexFromMatrix(&p, &stop);
    // A null item, meaning a stop, is written as '|' so the test can find where sequences end.
    text += item ? static_cast<char>(item[0]) : '|';
  }
  return text;
}

TEST(Generation, RestoredGeneratorStateReproducesTheSequence) {
  MediumPtr m = learnedText({"the cat sat on the mat", "the dog sat on the log", "a cat and a dog"});
  // Seeding and resetting the kernel before each run makes both runs start from the same generator
  // state; the stop flag is also reset before the second run.
  m->setSuccessorRandomValue(777);
  m->resetKernelSequence(0);
  const std::string first = generate(m.get(), 300);
  m->setSuccessorRandomValue(777);
  m->resetKernelSequence(0);
  m->setStopFlag(0, 0);
  const std::string second = generate(m.get(), 300);
  EXPECT_EQ(first, second);
  EXPECT_NE(std::string::npos, first.find('|')) << "stop items end sequences";
  EXPECT_GT(first.size(), 0u);
  // Every generated sequence begins with a start item of the training sequences.
  for (size_t i = 0; i < first.size(); ++i) {
    // The training texts begin with 't', 't' and 'a', so the first item and every item after a '|'
    // must be one of these.
    if (i == 0 || first[i - 1] == '|') {
      EXPECT_TRUE(first[i] == 't' || first[i] == 'a') << first;
    }
  }
}

TEST(Generation, DeadEndsAndKernelLimits) {
  MediumPtr m = learnedText({"abcdef"});
  // writeCountWithSuccessor 0 at the kernel: nothing follows.
  int f[] = {'f'};
  double p = 0, stop = 0;
  int handle = -1;
  // 'f' ends the only sequence, so with the kernel set straight to its handle there is no
  // successor and null is expected.
  m->setKernelMatrixHandle(m->getMatrixHandleFromElementVector(f, 1));
  EXPECT_EQ(nullptr, m->getNextPreProcessedObjectItemFromMatrix(-1, 0, 1, 0, &p, &stop, &handle));
  MediumPtr pairs = newMedium();
  preparePlain(pairs.get(), 2);
  int odd[] = {1, 2, 3};
  // Three values are expected to be refused with -1 by a matrix prepared with 2 in place of 1.
  EXPECT_EQ(-1, pairs->initializeKernelSequenceWithPreProcessedSequence(odd, 3));
  m->setSkillOutputLevel(2);
  int abcde[] = {'a', 'b', 'c', 'd', 'e'};
  // With skill output level 2, a kernel of four items is expected to report 2, and the kernel must
  // stay at most two items long through three generation steps.
  EXPECT_EQ(2, m->initializeKernelSequenceWithPreProcessedSequence(abcde, 4));
  for (int i = 0; i < 3; ++i) {
    m->getNextPreProcessedObjectItemFromMatrix(-1, 1, 1, 0, &p, &stop, &handle);
    EXPECT_LE(m->getLengthOfKernelPreProcessedSequence(), 2);
  }
}

TEST(Generation, IntervalMatrixGeneratesNotesAcrossRests) {
  MediumPtr m = newMedium();
  m->setIsPhraseMatrix(1);
  m->setMatrixType(1);
  m->setCoordinateDimension(2);
  m->setPreProcessingType(1002);
  m->setSucessorMethod(1);
  m->setEnableStopItem(0);
  // Notes a bar and a bit apart: every transition crosses at least one bar line.
  std::vector<int> seq;
  // Pitches alternate 60 and 62 at times i * 15360 (12288 + 3072), so from the first two notes the
  // next note expected is seq[4], seq[5] = 60 at time 30720.
  for (int i = 0; i < 6; ++i) {
    seq.push_back(60 + (i % 2) * 2);
    seq.push_back(i * (12288 + 3072));
  }
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(seq.data(), static_cast<int>(seq.size()), 1, 2, 1002, 0));
  ASSERT_EQ(2, m->initializeKernelSequenceWithOriginalSequence(seq.data(), 4, 1));
  double p = 0, stop = 0;
  int handle = -1;
  int* item = m->getNextOriginalObjectItemFromMatrix(-1, 1, 1, &p, &stop, &handle);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(seq[4], item[0]);
  EXPECT_EQ(seq[5], item[1]);
}

TEST(Generation, KernelExportsAsFlatAndObjexVectors) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), 2, 8, 1);
  // Four items of two coordinates; the kernel is taken from the first 6 values, three items, which
  // the flat export must return unchanged with 2 coordinates.
  std::vector<int> seq = {1, 10, 2, 20, 4, 40, 7, 70};
  ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(seq.data(), 8, 0, 2, 1, 0));
  ASSERT_EQ(3, m->initializeKernelSequenceWithOriginalSequence(seq.data(), 6, 1));
  int length = 0, c = 0;
  int* flat = m->getKernelOriginalSequenceFlatIndexVector(&length, &c);
  EXPECT_EQ(2, c);
  EXPECT_EQ((std::vector<int>{1, 10, 2, 20, 4, 40}), std::vector<int>(flat, flat + length));
  s_Free(flat);
  int n = 0;
  // The pre-processed objex export of that kernel is expected to hold 2 vectors; both exports are
  // freed with s_Free.
  int** objex = m->createKernelPreprocessedSequenceObjexVector(&n, &c);
  ASSERT_EQ(2, n);
  EXPECT_EQ(1, objex[0][0]);
  EXPECT_EQ(20, objex[1][1]);
  s_Free(objex);
}

}  // namespace
