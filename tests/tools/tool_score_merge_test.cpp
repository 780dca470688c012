// Scoring on real text (each language's pieces are more probable under their own submatrix) and
// merging (two halves merged give the counters of the whole).
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "tool_test_util.h"
#include "zetmatrix/zetmatrix.h"

using namespace tool_test;

namespace {

// Each held-out piece is 2000 bytes; the loop that cuts them drops a tail shorter than this.
constexpr size_t kPiece = 2000;

// Every written vector of every non-empty submatrix with its three counters, keyed by the
// submatrix's identity (so that the IDs the two models chose do not matter).
using Counters = std::map<std::vector<int>, std::tuple<int, int, int>>;
// Returns an empty map when the model cannot be opened. Otherwise, for each submatrix that has
// written elements, it walks every handle reachable from the submatrix's ID and records each
// successor's index vector with its counters.
std::map<std::vector<int>, Counters> countersOf(const std::string& path) {
  ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(const_cast<char*>(path.c_str()), -1);
  std::map<std::vector<int>, Counters> all;
  if (m == nullptr) return all;
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    m->setCurrentMatrixID(id);
    // Skipping submatrices with nothing written keeps unused IDs out, so two models that reserved
    // different numbers of IDs can still compare equal.
    if (m->getNumberOfWriteElements() == 0) continue;
    const std::vector<int> identity = {m->getMatrixType(), m->getMidiTimeSignatureNom(), m->getMidiTimeSignatureDenom(),
                                       m->getMidiSubType(), m->getMidiSoundID(), m->getLanguage(),
                                       m->getPreProcessingType()};
    // Two submatrices with the same identity would fill one shared Counters entry.
    Counters& c = all[identity];
    // This is a depth-first walk with an explicit stack, starting from the submatrix's ID as its
    // root handle; each successor is pushed so that its own successors are visited in turn.
    std::vector<int> pending{id};
    while (!pending.empty()) {
      const int handle = pending.back();
      pending.pop_back();
      int count = 0;
      // The caller frees the returned handle array and each index vector with s_Free below.
      int* successors = m->getSuccessorHandlesFromMatrixHandle(handle, &count);
      for (int i = 0; i < count; ++i) {
        int length = 0;
        int* vector = m->getIndexVectorFromMatrixHandle(successors[i], &length);
        const ZetMatrixMediumElement* e = m->getMediumElement(successors[i]);
        c[std::vector<int>(vector, vector + length)] = {e->getWriteCount(), e->getWriteCountWithSuccessor(),
                                                        e->getWriteCountWithoutPredecessor()};
        s_Free(vector);
        pending.push_back(successors[i]);
      }
      s_Free(successors);
    }
    // The number of distinct vectors found must equal the write-element count, so the walk missed
    // no element and no two elements shared a vector.
    EXPECT_EQ(static_cast<int>(c.size()), m->getNumberOfWriteElements()) << path << " submatrix " << id;
  }
  deleteMatrixMedium(m);
  return all;
}

}  // namespace

TEST(ToolScore, PiecesOfEachLanguageScoreBetterUnderTheirOwnSubmatrix) {
  TempDir dir;
  const std::string model = dir.file("languages.zmx");
  struct Language {
    const char* file;
    int id;
    std::vector<std::string> pieces;
  };
  // The IDs become the Language value that learning stores for each text.
  std::vector<Language> languages = {{"en-tom-sawyer-excerpt.txt", 1, {}}, {"de-grimm-maerchen-excerpt.txt", 2, {}}};
  for (Language& l : languages) {
    const std::string text = readFile(fixture(l.file));
    ASSERT_GT(text.size(), 100000u);
    // The first nine tenths are learned and the rest is cut into pieces. For example, 120000 bytes
    // split at 108000 gives pieces at 108000, 110000, … 118000, which is six pieces.
    const size_t split = text.size() * 9 / 10;
    const std::string learned = dir.file(std::to_string(l.id) + "-learned.txt");
    writeFile(learned, text.substr(0, split));
    for (size_t at = split; at + kPiece <= text.size(); at += kPiece) {
      l.pieces.push_back(dir.file(std::to_string(l.id) + "-piece-" + std::to_string(at) + ".txt"));
      writeFile(l.pieces.back(), text.substr(at, kPiece));
    }
    // Both learn runs write the same model path, and the check that follows expects exactly two
    // scores for each file.
    const ToolRun learn = zetmatrix(dir.path(), {"learn", learned, "-o", model, "--max-length", "8", "--set",
                                             "Language=" + std::to_string(l.id), "-q"});
    ASSERT_EQ(learn.exitCode, 0) << learn.err;
  }
  int pieces = 0, right = 0;
  for (const Language& l : languages) {
    std::vector<std::string> args = {"score", model, "--json"};
    args.insert(args.end(), l.pieces.begin(), l.pieces.end());
    const ToolRun score = zetmatrix(dir.path(), args);
    ASSERT_EQ(score.exitCode, 0) << score.err;
    const nlohmann::json report = nlohmann::json::parse(score.out);
    ASSERT_EQ(report["files"].size(), l.pieces.size());
    for (const auto& file : report["files"]) {
      ASSERT_EQ(file["scores"].size(), 2u);
      std::map<int, double> perplexityOfLanguage;
      for (const auto& s : file["scores"]) {
        const double p = s["perplexity"];
        EXPECT_TRUE(std::isfinite(p) && p >= 1.0) << p;
        perplexityOfLanguage[s["submatrix"].get<int>()] = p;
      }
      ++pieces;
      // The submatrices were created in language order: the first learned is the English one.
      const int own = l.id == 1 ? perplexityOfLanguage.begin()->first : perplexityOfLanguage.rbegin()->first;
      const int otherId = l.id == 1 ? perplexityOfLanguage.rbegin()->first : perplexityOfLanguage.begin()->first;
      // The comparison adds 1 when the own language's perplexity is strictly lower.
      right += perplexityOfLanguage[own] < perplexityOfLanguage[otherId];
    }
  }
  ASSERT_GE(pieces, 12);
  // At least 95 percent must be right. For example, 20 pieces need 19 right, since 1900 ≥ 1900.
  EXPECT_GE(right * 100, pieces * 95) << right << " of " << pieces;
}

TEST(ToolMerge, TwoHalvesMergedHaveTheCountersOfTheWhole) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("whole"));
  std::filesystem::create_directory(dir.file("first"));
  std::filesystem::create_directory(dir.file("second"));
  const std::string data = std::string(ZET_TEST_DATA_DIR) + "/corpus/midi-music/";
  std::vector<std::string> tunes;
  for (const auto& entry : std::filesystem::directory_iterator(data)) tunes.push_back(entry.path().filename().string());
  // Sorting makes the split into halves the same on every run, whatever order the directory
  // listing gives.
  std::sort(tunes.begin(), tunes.end());
  ASSERT_GE(tunes.size(), 4u);
  for (size_t i = 0; i < tunes.size(); ++i) {
    std::filesystem::copy_file(data + tunes[i], dir.file("whole/" + tunes[i]));
    // The first half takes indices below size/2, so five tunes put two in "first" and three in
    // "second".
    std::filesystem::copy_file(data + tunes[i], dir.file((i < tunes.size() / 2 ? "first/" : "second/") + tunes[i]));
  }
  for (const char* part : {"whole", "first", "second"})
    ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file(part), "-o", dir.file(std::string(part) + ".zmx"), "-q"}).exitCode, 0);
  const ToolRun merge = zetmatrix(dir.path(), {"merge", dir.file("first.zmx"), dir.file("second.zmx"), "-o", dir.file("merged.zmx")});
  ASSERT_EQ(merge.exitCode, 0) << merge.err;
  EXPECT_NE(merge.out.find("merged 2 models"), std::string::npos);
  const auto whole = countersOf(dir.file("whole.zmx"));
  const auto merged = countersOf(dir.file("merged.zmx"));
  ASSERT_GE(whole.size(), 3u);
  EXPECT_EQ(merged.size(), whole.size());
  // Map equality compares every identity, every vector and all three counters of each.
  EXPECT_TRUE(merged == whole);
}
