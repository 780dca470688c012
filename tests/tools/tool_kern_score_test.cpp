// Scoring kern files through the tool: the library converts them to MIDI and scores that.
#include <cmath>
#include <nlohmann/json.hpp>

#include "tool_test_util.h"

using namespace tool_test;

namespace {

// ZET_TEST_DATA_DIR must be defined as a macro when the test is built; the kern fixtures are in
// its corpus/kern folder.
std::string kernFixture(const std::string& name) { return std::string(ZET_TEST_DATA_DIR) + "/corpus/kern/" + name; }

// The lowest perplexity of the file's scores in a `score --json` report.
double bestPerplexity(const nlohmann::json& file) {
  double best = INFINITY;
  for (const auto& s : file["scores"]) {
    const double p = s["perplexity"];
    // A perplexity below 1 or one that is not finite means the report is malformed, so each score
    // is checked before it is compared.
    EXPECT_TRUE(std::isfinite(p) && p >= 1.0) << p;
    EXPECT_GT(s["items"].get<int>(), 0);
    if (p < best) best = p;
  }
  EXPECT_EQ(file["scores"].size() > 0, true);
  return best;
}

}  // namespace

TEST(ToolScoreKern, ALearnedKernFileIsMoreProbableThanUnderAModelWithoutIt) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("with"));
  std::filesystem::create_directory(dir.file("without"));
  // Both corpora hold these two files, and only "with" also gets slur.krn, so the two models
  // differ only by the file that is scored.
  for (const char* name : {"test-manipulators.krn", "test-null-4ths.krn"}) {
    std::filesystem::copy_file(kernFixture(name), dir.file(std::string("with/") + name));
    std::filesystem::copy_file(kernFixture(name), dir.file(std::string("without/") + name));
  }
  std::filesystem::copy_file(kernFixture("slur.krn"), dir.file("with/slur.krn"));
  for (const char* part : {"with", "without"}) {
    const ToolRun learn = zetmatrix(dir.path(), {"learn", dir.file(part), "-o", dir.file(std::string(part) + ".zmx"), "-q"});
    ASSERT_EQ(learn.exitCode, 0) << learn.err;
  }
  // best[0] is the score under the model that learned slur.krn, and best[1] is the score under the
  // model without it.
  double best[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string model = dir.file(i == 0 ? "with.zmx" : "without.zmx");
    const ToolRun score = zetmatrix(dir.path(), {"score", model, kernFixture("slur.krn"), "--json"});
    ASSERT_EQ(score.exitCode, 0) << score.err;
    const nlohmann::json report = nlohmann::json::parse(score.out);
    ASSERT_EQ(report["files"].size(), 1u);
    best[i] = bestPerplexity(report["files"][0]);
  }
  // The gap must be more than a factor of 100: for example, 2.5 under its own model needs more
  // than 250 under the other.
  EXPECT_LT(best[0] * 100, best[1]) << "the learned file under its own model vs a model without it";
}

TEST(ToolScoreKern, AKernFileWithoutNotesIsAOneLineErrorThatSaysSo) {
  TempDir dir;
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", kernFixture("test-null-4ths.krn"), "-o", dir.file("m.zmx"), "-q"}).exitCode, 0);
  // Thirteen characters of plain text plus two control bytes make 15, and the explicit length
  // keeps every byte.
  writeFile(dir.file("garbage.krn"), std::string("no kern here\n\x01\x02", 15));
  const ToolRun score = zetmatrix(dir.path(), {"score", dir.file("m.zmx"), dir.file("garbage.krn")});
  EXPECT_EQ(score.exitCode, 1);
  EXPECT_EQ(lines(score.err), 1) << score.err;
  // The single line must name the file, followed by ": ", and must mention kern.
  EXPECT_NE(score.err.find(dir.file("garbage.krn") + ": "), std::string::npos) << score.err;
  EXPECT_NE(score.err.find("kern"), std::string::npos) << score.err;
  EXPECT_EQ(score.out, "");
}
