// Matrices on threads: two matrices used on two threads at once (learning sequences, MIDI, kern
// and text files, generation, scoring, save, load, a merge into a third, the self-test and
// pruning) give exactly what the same calls give one after the other, and one matrix's learning
// leaves another's layout alone. Under ThreadSanitizer (scripts/test.sh --tsan) a data race
// between the two threads fails the run too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "corpus/corpus_test_util.h"
#include "zetmatrix/file/matrix_file.h"

using namespace corpus_test;

namespace {

// The lines of a text fixture: each is learned as one sequence.
std::vector<std::vector<int>> textLines(size_t maxBytes) {
  const std::vector<unsigned char> bytes = readBytes(fixture("text/en-tom-sawyer-1.txt"));
  std::vector<std::vector<int>> lines(1);
  for (size_t i = 0; i < bytes.size() && i < maxBytes; ++i) {
    if (bytes[i] == '\n') {
      if (!lines.back().empty()) lines.emplace_back();
      continue;
    }
    lines.back().push_back(bytes[i]);
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

MediumPtr textMatrix() {
  MediumPtr m(createAndInitMatrixMedium());
  m->setIsPhraseMatrix(1);
  m->setCoordinateDimension(1);
  m->setPreProcessingType(0);
  m->setMaxPhraseLengthForUpdateWithSequence(8);
  m->setSucessorMethod(3);
  return m;
}

// Variant v learns every line but those with index = v (mod 3), so the two variants differ.
void learnText(ZetMatrixMedium* m, const std::vector<std::vector<int>>& lines, int variant) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i % 3) == variant) continue;
    std::vector<int> line = lines[i];
    ASSERT_EQ(1, m->updateMatrixWithCombinedSequence(line.data(), static_cast<int>(line.size()), 0, 1, 0, 0));
  }
}

std::string generated(ZetMatrixMedium* m, long long seed, int items) {
  m->setSuccessorRandomValue(seed);
  m->resetKernelSequence(0);
  std::string text;
  for (int i = 0; i < items; ++i) {
    double p = 0, stop = 0;
    const int* item = m->readObjexFromMatrix(&p, &stop);
    text += item != nullptr ? static_cast<char>(item[0]) : '|';
  }
  return text;
}

// Every occupied block position with the vector stored there and its counters: the layout and the
// content of the matrix (its saved bytes would also hold the time of the save).
struct Placed {
  int position;
  std::vector<int> vector;
  int writeCount, withSuccessor, withoutPredecessor;
  bool operator==(const Placed&) const = default;
};
using Layout = std::vector<Placed>;

Layout layoutOf(ZetMatrixMedium* m) {
  Layout layout;
  for (int h = m->getMaxNumberOfMatrices(); h < m->getMatrixBlockSize(); ++h) {
    const ZetMatrixMediumElement* e = m->getMediumElement(h);
    if (e == nullptr) continue;
    int length = 0;
    int* vector = m->getIndexVectorFromMatrixHandle(h, &length);
    layout.push_back({h, vector != nullptr ? std::vector<int>(vector, vector + length) : std::vector<int>{},
                      e->getWriteCount(), e->getWriteCountWithSuccessor(), e->getWriteCountWithoutPredecessor()});
    s_Free(vector);
  }
  return layout;
}

// Saves the matrix; its size in bytes.
size_t saved(ZetMatrixMedium* m, const std::string& path) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  EXPECT_EQ(1, m->saveMatrixToDisk(name.data()));
  return readBytes(path).size();
}

struct Outcome {
  Layout text, reloaded, merged, pruned, music, words;
  std::vector<size_t> savedSizes;
  std::string generated, regenerated;
  double log2Sum = 0;
  int scored = 0, midiNotes = 0, kernNotes = 0, textBytes = 0;
  int linearTest = 0, writeElements = 0, endElements = 0;
  bool operator==(const Outcome&) const = default;
};

// Everything one thread does with its own matrices; files go to `folder` under names of `variant`.
Outcome work(const std::vector<std::vector<int>>& lines, int variant, const std::string& folder) {
  Outcome out;
  const std::string tag = folder + "/v" + std::to_string(variant);
  MediumPtr text = textMatrix();
  learnText(text.get(), lines, variant);
  out.text = layoutOf(text.get());
  out.generated = generated(text.get(), 1000 + variant, 300);
  std::vector<int> probe = lines[static_cast<size_t>(variant) % lines.size()];
  out.scored = text->scoreOriginalSequence(probe.data(), static_cast<int>(probe.size()), nullptr, 0, &out.log2Sum);
  std::string textPath = tag + "-text.zm";
  out.savedSizes.push_back(saved(text.get(), textPath));

  MediumPtr loaded(createAndInitMatrixMediumWithFile(textPath.data(), 0));
  EXPECT_NE(nullptr, loaded);
  if (loaded == nullptr) return out;
  out.reloaded = layoutOf(loaded.get());
  out.regenerated = generated(loaded.get(), 1000 + variant, 300);

  MediumPtr merged = textMatrix();
  char reason[256] = {};
  EXPECT_EQ(1, merged->mergeMatrix(text.get(), reason, sizeof reason)) << reason;
  EXPECT_EQ(1, merged->mergeMatrix(loaded.get(), reason, sizeof reason)) << reason;
  out.merged = layoutOf(merged.get());
  out.linearTest = merged->performMatrixLinearTest(&out.writeElements, &out.endElements, 0);
  EXPECT_EQ(1, merged->removeOverDeterminedElements());
  out.pruned = layoutOf(merged.get());
  out.savedSizes.push_back(saved(merged.get(), tag + "-merged.zm"));

  MediumPtr music = musicMatrix(1003);
  std::string midi = fixture(variant == 0 ? "midi-music/demo.mid" : "midi-music/daramud.mid");
  std::string kern = fixture(variant == 0 ? "kern/test-null-4ths.krn" : "kern/test-manipulators.krn");
  EXPECT_EQ(1, music->updateMatrixWithMIDIFile(midi.data(), &out.midiNotes));
  EXPECT_EQ(1, music->updateMatrixWithKERNFile(kern.data(), &out.kernNotes));
  out.music = layoutOf(music.get());

  // A text file into the full level: its words become symbols.
  FullPtr words(createAndInitMatrix());
  std::string textFile = fixture(variant == 0 ? "text/en-tom-sawyer-1.txt" : "text/de-grimm-maerchen-1.txt");
  EXPECT_EQ(1, words->updateMatrixWithANSIFile(textFile.data(), &out.textBytes, 6000));
  out.words = layoutOf(words.get());
  out.savedSizes.push_back(saved(words.get(), tag + "-words.zm"));
  return out;
}

class SideBySide : public testing::Test {
 protected:
  // The debug settings are one for the process: set once, before any thread starts.
  void SetUp() override { zetSetGlobalDebugLevel(-1); }
  const std::vector<std::vector<int>> lines_ = textLines(12000);
};

TEST_F(SideBySide, TwoMatricesOnTwoThreadsGiveWhatTheyGiveOneAfterTheOther) {
  // One folder for both ways: a saved file holds its own path.
  TempDir dir;
  const Outcome first = work(lines_, 0, dir.path());
  const Outcome second = work(lines_, 1, dir.path());
  ASSERT_FALSE(first.text.empty());
  ASSERT_FALSE(first.words.empty());
  ASSERT_GT(first.scored, 0);
  ASSERT_GT(first.midiNotes, 0);
  ASSERT_GT(first.kernNotes, 0);
  ASSERT_GT(first.textBytes, 0);
  ASSERT_EQ(1, first.linearTest);
  ASSERT_FALSE(first.merged == first.pruned) << "pruning should remove something";
  // A loaded matrix is laid out and generates as the one it was saved from.
  EXPECT_EQ(first.generated, first.regenerated);
  EXPECT_TRUE(first.text == first.reloaded);
  ASSERT_FALSE(first.text == second.text) << "the variants should learn different lines";

  Outcome onThread0, onThread1;
  std::thread t0([&] { onThread0 = work(lines_, 0, dir.path()); });
  std::thread t1([&] { onThread1 = work(lines_, 1, dir.path()); });
  t0.join();
  t1.join();
  EXPECT_TRUE(onThread0 == first);
  EXPECT_TRUE(onThread1 == second);
  // Where they differ, when they do.
  for (const auto& [got, expected] : {std::pair{&onThread0, &first}, std::pair{&onThread1, &second}}) {
    EXPECT_EQ(got->generated, expected->generated);
    EXPECT_EQ(got->log2Sum, expected->log2Sum);
    EXPECT_TRUE(got->text == expected->text && got->reloaded == expected->reloaded);
    EXPECT_TRUE(got->merged == expected->merged && got->pruned == expected->pruned);
    EXPECT_TRUE(got->music == expected->music);
    EXPECT_TRUE(got->words == expected->words);
    EXPECT_EQ(got->savedSizes, expected->savedSizes);
  }
}

// The free-position search goes on from where the matrix's own last search ended: learning into
// another matrix in between, line by line, leaves this matrix's layout as it is.
TEST_F(SideBySide, LearningIntoAnotherMatrixLeavesTheLayoutAlone) {
  MediumPtr alone = textMatrix();
  learnText(alone.get(), lines_, 0);
  MediumPtr interleaved = textMatrix(), other = textMatrix();
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::vector<int> line = lines_[i];
    const int length = static_cast<int>(line.size());
    if (i % 3 != 0) {
      ASSERT_EQ(1, interleaved->updateMatrixWithCombinedSequence(line.data(), length, 0, 1, 0, 0));
    }
    std::reverse(line.begin(), line.end());
    ASSERT_EQ(1, other->updateMatrixWithCombinedSequence(line.data(), length, 0, 1, 0, 0));
  }
  EXPECT_TRUE(layoutOf(alone.get()) == layoutOf(interleaved.get()));
}

}  // namespace
