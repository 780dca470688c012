// The incremental kernel (the search one item below the remembered suffix walks, and the
// preprocessed form of the original kernel extended by each new item) against the search from the
// root over the whole kernel preprocessed again: the same generated items, probabilities, handles,
// kernels, random draws and messages; and the context walk against generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/internal/reference_walks.h"
#include "model_test_util.h"

namespace {

constexpr int kItems = 10000;

struct Model {
  const char* name;
  int matrixType, coordinates, preprocessing;
  std::vector<int> (*sequence)();
};

std::vector<int> bookText() {
  std::ifstream in(ZET_TEST_DATA_DIR "/model/en-tom-sawyer.txt", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(std::min<size_t>(bytes.size(), 12000));
  return std::vector<int>(bytes.begin(), bytes.end());
}

// An integer series with recurring runs of different lengths (a small congruential walk).
std::vector<int> integerSeries() {
  std::vector<int> s;
  unsigned x = 7;
  int v = 0;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    v += static_cast<int>((x >> 16) % 5) - 2;
    if (i % 37 < 12) v = i % 37;  // a run that recurs exactly
    s.push_back(v);
  }
  return s;
}

// (note, time) items of a melody in 4/4 whose gaps sometimes span bar lines (rest items).
std::vector<int> melody() {
  static const int motif[] = {60, 62, 64, 65, 67, 65, 64, 62};
  std::vector<int> s;
  unsigned x = 11;
  int time = 0;
  for (int i = 0; i < 1500; ++i) {
    x = x * 1103515245u + 12345u;
    s.push_back(motif[i % 8] + static_cast<int>((x >> 20) % 3));
    s.push_back(time);
    time += (i % 29 == 28) ? 12288 * 2 : 3072;
  }
  return s;
}

// The book with the white space of a typeset page: lines broken inside words with a hyphen (some
// before a capital), lines broken between words (with carriage returns), double spaces, tabs and
// blank lines, so that the normalisation collapses runs, joins broken words and keeps hyphens.
std::vector<int> messyText() {
  std::vector<int> book = bookText();
  std::vector<int> s;
  int words = 0;
  for (size_t i = 0; i < book.size(); ++i) {
    const int v = book[i];
    const bool inWord = i + 1 < book.size() && std::isalpha(v) && std::isalpha(book[i + 1]);
    if (inWord && ++words % 53 == 0) {
      s.insert(s.end(), {v, '-', '\n'});  // a word broken at the line end
      if (words % 3 == 0) s.push_back(std::toupper(book[++i]));
      continue;
    }
    if (v != ' ') {
      s.push_back(v);
      continue;
    }
    switch (++words % 11) {
      case 0: s.insert(s.end(), {'\r', '\n'}); break;
      case 3: s.insert(s.end(), {' ', ' '}); break;
      case 5: s.insert(s.end(), {'\t', ' '}); break;
      case 7: s.insert(s.end(), {'\n', '\n', ' '}); break;
      default: s.push_back(' ');
    }
  }
  return s;
}

// A text whose generation falls into a loop of hyphens and line feeds: a line feed after a hyphen
// joins a broken word, so the preprocessed kernel stays short while the original kernel grows.
std::vector<int> hyphenLoop() {
  const std::string text = "Ax--\n\n--\n\nAx-\n\n--\n\n--x\n\n-\n\nA--\n\n";
  return std::vector<int>(text.begin(), text.end());
}

// (note, time, duration) triples in 3/4 (set for the model below).
std::vector<int> melodyTriples() {
  std::vector<int> pairs = melody();
  std::vector<int> s;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) s.insert(s.end(), {pairs[i], pairs[i + 1], 1536 + 512 * static_cast<int>(i % 3)});
  return s;
}

const Model kModels[] = {
    {"text", 3, 1, 1000, bookText},
    {"integer differences", 2, 1, 1, integerSeries},
    {"integer series", 2, 1, 0, integerSeries},
    {"music", 1, 2, 1002, melody},
    {"typeset text", 3, 1, 1000, messyText},
    {"second differences", 2, 1, 2, integerSeries},
    {"music triples", 4, 3, 1003, melodyTriples},
    {"hyphen loop", 3, 1, 1000, hyphenLoop},
};
const Model& kHyphenLoop = kModels[7];

MediumPtr learned(const Model& model, int maxPhrase) {
  MediumPtr m = newMedium();
  preparePlain(m.get(), model.coordinates, maxPhrase, model.preprocessing);
  m->setMatrixType(model.matrixType);
  if (model.preprocessing == 1003) m->setMidiTimeSignatureNom(3);
  std::vector<int> s = model.sequence();
  EXPECT_EQ(1, m->updateMatrixWithCombinedSequence(s.data(), static_cast<int>(s.size()), model.matrixType,
                                                   model.coordinates, model.preprocessing, 0));
  return m;
}

struct Step {
  std::vector<int> item;  // empty for a null step
  double probability, stop;
  int handle, kernelLength, originalLength;
  std::vector<int> originalEnd;  // the last original kernel item
  bool operator==(const Step&) const = default;
};

std::vector<Step> generate(ZetMatrixMedium* m, int c, int method, long long seed, int stopItems, std::string* out) {
  m->setSucessorMethod(method);
  m->setEnableStopItem(stopItems);
  m->setRestartWithTrueStartItem(1);
  m->setSuccessorRandomValue(seed);
  m->getMatrixFileHeader()->setStopFlag(0, 0);
  m->resetKernelSequence(1);
  std::vector<Step> steps;
  CapturedOutput captured(9);
  for (int i = 0; i < kItems; ++i) {
    Step s{};
    int* item = m->readObjexAndHandleFromMatrix(&s.probability, &s.stop, &s.handle);
    if (item != nullptr) s.item.assign(item, item + c);
    s.kernelLength = m->getLengthOfKernelPreProcessedSequence();
    s.originalLength = m->getLengthOfKernelOriginalSequence();
    int** original = m->getMatrixMediumInfo()->getKernelOriginalSequence();
    for (int x = 0; x < c && s.originalLength > 0; ++x) s.originalEnd.push_back(original[x][s.originalLength - 1]);
    steps.push_back(s);
  }
  *out = captured.text();
  return steps;
}

TEST(IncrementalKernel, GeneratesExactlyWhatTheSearchFromTheRootGenerates) {
  int hyphenLoopOriginal = 0;
  for (const Model& model : kModels)
    for (int maxPhrase : {4, 16, 64})
      for (int method : {1, 2, 3})
        for (long long seed : {1LL, 987654321LL}) {
          if (method != 3 && seed != 1) continue;  // methods 1 and 2 draw nothing
          const int stopItems = seed == 1 ? 0 : 1;
          // One matrix for both runs: block positions (the handles) differ between two learned copies.
          MediumPtr m = learned(model, maxPhrase);
          ASSERT_FALSE(zet::referenceWalks());
          std::string referenceOut, incrementalOut;
          std::vector<Step> expected;
          long long referenceState = 0;
          {
            zet::ReferenceWalks reference;
            expected = generate(m.get(), model.coordinates, method, seed, stopItems, &referenceOut);
            referenceState = m->getActualSuccessorRandomValue();
          }
          const std::vector<Step> actual = generate(m.get(), model.coordinates, method, seed, stopItems, &incrementalOut);
          const std::string where = std::string(model.name) + " L=" + std::to_string(maxPhrase) +
                                    " method=" + std::to_string(method) + " seed=" + std::to_string(seed);
          int produced = 0, deepest = 0, longestOriginal = 0;
          for (int i = 0; i < kItems; ++i) {
            ASSERT_EQ(expected[i], actual[i]) << where << " step " << i;
            produced += !expected[i].item.empty();
            deepest = std::max(deepest, expected[i].kernelLength);
            longestOriginal = std::max(longestOriginal, expected[i].originalLength);
          }
          EXPECT_EQ(referenceOut, incrementalOut) << where;
          EXPECT_EQ(referenceState, m->getActualSuccessorRandomValue()) << where;
          EXPECT_GT(produced, kItems / 2) << where;
          // The runs must reach long kernels, or the comparison would not cover the shortcuts.
          if (&model == &kHyphenLoop) {
            hyphenLoopOriginal = std::max(hyphenLoopOriginal, longestOriginal);
          } else {
            EXPECT_GE(deepest, std::min(maxPhrase, 16) - 2) << where;
          }
        }
  // Some run fell into the loop: the original kernel grew far beyond any phrase length.
  EXPECT_GT(hyphenLoopOriginal, 1000);
}

// Learning between generation steps moves and adds elements: the remembered walks must not be used.
TEST(IncrementalKernel, LearningBetweenStepsIsSeen) {
  const Model& model = kModels[2];
  MediumPtr reference = learned(model, 16), incremental = learned(model, 16);
  std::vector<int> more = integerSeries();
  for (int k = 0; k < 3000; k += 300) more[static_cast<size_t>(k)] += 1000;
  for (ZetMatrixMedium* m : {reference.get(), incremental.get()}) m->setSuccessorRandomValue(42);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 200; ++i) {
      double p[2], stop[2];
      int h[2];
      int* a = nullptr;
      {
        zet::ReferenceWalks walks;
        a = reference->readObjexAndHandleFromMatrix(&p[0], &stop[0], &h[0]);
      }
      const int va = a ? a[0] : -1;
      int* b = incremental->readObjexAndHandleFromMatrix(&p[1], &stop[1], &h[1]);
      const int vb = b ? b[0] : -1;
      ASSERT_EQ(va, vb) << round << " " << i;
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(stop[0], stop[1]);
      ASSERT_EQ(h[0] < 0, h[1] < 0);
    }
    std::vector<int> piece(more.begin() + round * 100, more.begin() + round * 100 + 150);
    for (ZetMatrixMedium* m : {reference.get(), incremental.get()})
      ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(piece.data(), static_cast<int>(piece.size()), 2, 1, 0, 0));
  }
}

// The context walk gives, at every position, the kernel element that initialising the kernel with
// the items before it finds, and the probability with which generation then chooses the item.
TEST(IncrementalKernel, ContextWalkAgreesWithGeneration) {
  for (const Model& model : kModels) {
    MediumPtr m = learned(model, 16);
    const int c = model.coordinates;
    std::vector<int> original = model.sequence();
    int length = 0;
    int* processed = model.preprocessing == 0
                         ? nullptr
                         : m->getPreProcessedSequenceFromOriginalSequence(original.data(),
                                                                          static_cast<int>(original.size()), &length);
    std::vector<int> seq = processed ? std::vector<int>(processed, processed + length) : original;
    s_Free(processed);
    const int n = static_cast<int>(seq.size()) / c;
    std::vector<int> handles(static_cast<size_t>(n), -7);
    std::vector<double> probabilities(static_cast<size_t>(n), -1.0);
    ASSERT_EQ(n, m->walkContextsOfPreProcessedSequence(seq.data(), static_cast<int>(seq.size()), handles.data(),
                                                       probabilities.data(), n));
    std::vector<int> fullHandles(static_cast<size_t>(n));
    std::vector<double> fullProbabilities(static_cast<size_t>(n));
    // The rest of the case (the kernels initialised below too) takes the reference walks.
    zet::ReferenceWalks reference;
    m->walkContextsOfPreProcessedSequence(seq.data(), static_cast<int>(seq.size()), fullHandles.data(),
                                          fullProbabilities.data(), n);
    EXPECT_EQ(fullHandles, handles) << model.name;
    EXPECT_EQ(fullProbabilities, probabilities) << model.name;
    int checked = 0;
    for (int i = 1; i < n; i += 97) {
      {
        CapturedOutput quiet(0);
        // The items just before position i (the model holds no context longer than 16 items).
        const int before = std::min(i, 40);
        m->initializeKernelSequenceWithPreProcessedSequence(seq.data() + (i - before) * c, before * c);
      }
      ASSERT_EQ(m->getKernelMatrixHandle(), handles[static_cast<size_t>(i)]) << model.name << " " << i;
      int count = 0;
      int* successors = m->getSuccessorHandlesFromKernelHandle(&count);
      int index = -1;
      for (int s = 0; s < count && index < 0; ++s)
        if (std::equal(seq.begin() + i * c, seq.begin() + (i + 1) * c, m->getObjexFromMatrixHandle(successors[s])))
          index = s;
      s_Free(successors);
      if (index < 0) {
        EXPECT_EQ(0.0, probabilities[static_cast<size_t>(i)]);
        continue;
      }
      double p = 0, stop = 0;
      int handle = -1;
      ASSERT_NE(nullptr, m->getNextPreProcessedObjectItemFromMatrix(index, 0, 1, 0, &p, &stop, &handle));
      EXPECT_EQ(p, probabilities[static_cast<size_t>(i)]) << model.name << " " << i;
      ++checked;
    }
    EXPECT_GT(checked, n / 97 / 2) << model.name;
  }
}

TEST(IncrementalKernel, ContextWalkRefusesBadInput) {
  MediumPtr m = learned(kModels[3], 8);
  int three[] = {1, 2, 3};
  EXPECT_EQ(-1, m->walkContextsOfPreProcessedSequence(three, 3, nullptr, nullptr, 0));
  EXPECT_EQ(-1, m->walkContextsOfPreProcessedSequence(nullptr, 4, nullptr, nullptr, 4));
  EXPECT_EQ(0, m->walkContextsOfPreProcessedSequence(nullptr, 0, nullptr, nullptr, 0));
}

}  // namespace
