// The planning pass: where a text may be cut, and the submatrix keys of music files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus_learning.h"
#include "corpus_plan.h"

namespace zet_tool {
namespace {

TEST(TextCuts, OnlyAfterSentenceEndsTheSentenceRulesCannotTakeBack) {
  struct Case {
    std::string text;
    std::vector<long long> cuts;
  };
  const Case cases[] = {
      {"One end. Two ends! Three; Four.", {8, 18, 25}},
      {"It rained.\n\nThen it stopped.", {10}},
      {"A number 3. May comes.", {}},         // after a digit
      {"Dr. Who came.", {3}},                 // the rules end a sentence after two letters and a stop
      {"Mr. X. Smith went. Yes", {3, 18}},    // an initial ("X.") is no end
      {"It ended. and went on.", {}},         // a lower-case word does not open a sentence
      {"It ended.Then more.", {}},            // no blank after the stop
      {"Why? Because. \"Quoted.\" Next", {}},  // a question mark never ends; a quote does not open
      {"Last one.", {}},                      // the text's end is no cut
      {"\xe4h. \xc4rger.", {3}},              // letters of the 8-bit code page
  };
  for (const Case& c : cases) EXPECT_EQ(textCuts(c.text), c.cuts) << c.text;
}

TEST(FilePlans, MusicFilesNameTheSubmatricesLearningTakes) {
  Model model = createLearningModel(Level::kMedium);
  configureLearning(model.matrix(), 0, {});
  const std::string data = ZET_TEST_DATA_DIR;
  const FilePlan tune = planFile(model.matrix(), {data + "/corpus/midi-music/demo.mid", FileKind::kMidi, true});
  EXPECT_EQ(tune.refusal, "");
  ASSERT_FALSE(tune.keys.empty());
  EXPECT_GT(tune.items, 0);
  EXPECT_EQ(tune.keys[0].rfind("music type ", 0), 0u) << tune.keys[0];

  const FilePlan bad = planFile(model.matrix(), {data + "/tools/not-midi.mid", FileKind::kMidi, true});
  EXPECT_NE(bad.refusal, "");
  EXPECT_TRUE(bad.keys.empty());

  const FilePlan text = planFile(model.matrix(), {data + "/corpus/text/en-tom-sawyer-1.txt", FileKind::kText, true});
  ASSERT_EQ(text.keys.size(), 1u);
  EXPECT_EQ(text.keys[0], "text language " + std::to_string(text.language));
  EXPECT_GT(text.cuts.size(), 10u);
  ASSERT_EQ(text.byteCounts.size(), 256u);
  long long counted = 0;
  for (long long n : text.byteCounts) counted += n;
  EXPECT_EQ(counted, text.items);
  EXPECT_GT(text.byteCounts['e'], text.byteCounts['q']);
  // Planning learns nothing.
  EXPECT_EQ(model.matrix()->getMatrixMediumInfo(0)->getNumberOfWriteCounts(), 0);
}

}  // namespace
}  // namespace zet_tool
