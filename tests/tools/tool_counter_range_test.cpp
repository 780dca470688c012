// The tool and the 32-bit counters of a model: `merge` refuses a merge that would carry a counter
// past its range, naming the submatrix and the counter, exits non-zero and leaves the output file
// as it was; `learn` reports a refused file as a reason and keeps the model file intact.
#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "midi_fixture.h"
#include "tool_test_util.h"
#include "zetmatrix/zetmatrix.h"

namespace {

using tool_test::readFile;
using tool_test::TempDir;
using tool_test::ToolRun;
using tool_test::writeFile;
using tool_test::midiFile;
using tool_test::MidiTrack;
using tool_test::scaleWalk;
using tool_test::zetmatrix;

const char* const kText = "the cat sat on the mat. the cat ate the rat.\n";

// A small text model: a few hundred writes, learned by the tool.
std::string learnSmallModel(const TempDir& dir) {
  writeFile(dir.file("small.txt"), kText);
  const std::string model = dir.file("small.zmx");
  const ToolRun learn = zetmatrix(dir.path(), {"learn", dir.file("small.txt"), "-o", model, "--max-length", "4", "-q"});
  EXPECT_EQ(learn.exitCode, 0) << learn.err;
  return model;
}

// The total writes of submatrix 0 as `info --json` shows them (-1 when the model cannot be read).
long long totalWrites(const TempDir& dir, const std::string& model) {
  const ToolRun info = zetmatrix(dir.path(), {"info", "--json", model});
  if (info.exitCode != 0) return -1;
  const nlohmann::json report = nlohmann::json::parse(info.out);
  for (const auto& row : report.at("submatrices"))
    if (row.at("id") == 0) return row.at("totalWrites").get<long long>();
  return -1;
}

// What `zetmatrix merge d.zmx d.zmx` does again and again: every merge doubles the counters, until
// the one that would carry the total writes past 2147483647. That one is refused, exits non-zero
// and leaves the existing output file as it was; the model merged last still passes `verify`.
TEST(ToolCounterRange, MergingAModelWithItselfStopsBeforeTheTotalWritesWrap) {
  TempDir dir;
  const std::string model = learnSmallModel(dir);
  const long long learned = totalWrites(dir, model);
  ASSERT_GT(learned, 0);
  const std::string next = dir.file("next.zmx");
  int merges = 0;
  ToolRun merge;
  for (;; ++merges) {
    ASSERT_LT(merges, 40) << "the total writes never ran out of range";
    merge = zetmatrix(dir.path(), {"merge", model, model, "-o", next});
    if (merge.exitCode != 0) break;
    std::filesystem::rename(next, model);
    ASSERT_EQ(totalWrites(dir, model), learned << (merges + 1)) << merge.out;
  }
  const long long writes = totalWrites(dir, model);
  EXPECT_GT(2 * writes, INT_MAX);
  EXPECT_LE(writes, INT_MAX);
  EXPECT_NE(merge.err.find(model + ": cannot be merged: submatrix 0: numberOfWriteCounts would reach " +
                           std::to_string(2 * writes)),
            std::string::npos)
      << merge.err;
  EXPECT_FALSE(std::filesystem::exists(next)) << "a refused merge wrote its output";

  // An output file that exists already keeps its bytes.
  std::filesystem::copy_file(model, next);
  const std::string before = readFile(next);
  const ToolRun again = zetmatrix(dir.path(), {"merge", model, model, "-o", next});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_TRUE(readFile(next) == before) << "a refused merge changed the output file";

  const ToolRun verify = zetmatrix(dir.path(), {"verify", model});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
}

// A model whose write counts have less room than a file needs: the library refuses the file
// before it writes anything; the tool tells the file's reason and exits non-zero, and the model
// file keeps its bytes.
TEST(ToolCounterRange, LearningIntoAModelWithoutRoomRefusesTheFileAndKeepsTheModel) {
  TempDir dir;
  const std::string small = learnSmallModel(dir);
  // The element {'t'} and the record's total raised together, so that the file stays sound.
  const std::string full = dir.file("full.zmx");
  {
    std::string path = small;
    ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(path.data(), -1);
    ASSERT_NE(m, nullptr);
    m->setCurrentMatrixID(0);
    int t = 't';
    int existence = 0;
    m->readMatrixData(&t, 1, &existence, nullptr);
    ASSERT_GE(existence, 2);
    ZetMatrixMediumElement* e = m->getMediumElement(m->getMatrixPtr()[1] + t);
    const int raise = INT_MAX - 10 - m->getNumberOfWriteCounts();
    e->_writeCount += raise;
    m->getMatrixMediumInfo()->setNumberOfWriteCounts(INT_MAX - 10);
    m->getMatrixMediumInfo()->setNumberOfWriteEvents(m->getNumberOfWriteEvents() + raise);
    std::string target = full;
    ASSERT_EQ(m->saveMatrixToDisk(target.data()), 1);
    deleteMatrixMedium(m);
  }
  ASSERT_EQ(totalWrites(dir, full), INT_MAX - 10);
  const std::string before = readFile(full);
  const ToolRun learn = zetmatrix(dir.path(), {"learn", dir.file("small.txt"), "-o", full, "-q"});
  EXPECT_NE(learn.exitCode, 0) << learn.out << learn.err;
  EXPECT_NE(learn.err.find("small.txt: text refused by the model: "), std::string::npos) << learn.err;
  EXPECT_NE(learn.err.find("numberOfWriteCounts"), std::string::npos) << learn.err;  // the library's reason
  EXPECT_NE(learn.err.find(full + " is unchanged"), std::string::npos) << learn.err;
  EXPECT_TRUE(readFile(full) == before) << "a refused file changed the model file";
  EXPECT_EQ(totalWrites(dir, full), INT_MAX - 10);
}

// The same for a MIDI file: the reason is the library's, and the model file keeps its bytes.
TEST(ToolCounterRange, AMidiFileWithoutRoomIsRefusedWithTheLibrarysReason) {
  TempDir dir;
  const std::string tune = dir.file("tune.mid");
  writeFile(tune, midiFile({MidiTrack().melody(0, scaleWalk(24))}));
  const std::string model = dir.file("m.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", tune, "-o", model, "-q"}).exitCode, 0);
  {
    std::string path = model;
    ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(path.data(), -1);
    ASSERT_NE(m, nullptr);
    m->setCurrentMatrixID(0);
    // Raise one written element and the record's total together, so that the file stays sound.
    ZetMatrixBaseElement** block = m->getMatrixData();
    int raised = -1;
    for (int p = m->getMaxNumberOfMatrices(); p <= m->getMatrixStackPointer() && raised < 0; ++p)
      if (block[p] != nullptr && block[p]->_writeCount > 0) raised = p;
    ASSERT_GE(raised, 0);
    const int raise = INT_MAX - 10 - m->getNumberOfWriteCounts();
    block[raised]->_writeCount += raise;
    m->getMatrixMediumInfo()->setNumberOfWriteCounts(INT_MAX - 10);
    ASSERT_EQ(m->saveMatrixToDisk(path.data()), 1);
    deleteMatrixMedium(m);
  }
  const std::string before = readFile(model);
  const ToolRun learn = zetmatrix(dir.path(), {"learn", tune, "-o", model, "-q"});
  EXPECT_EQ(learn.exitCode, 1) << learn.out << learn.err;
  EXPECT_NE(learn.err.find("tune.mid: refused by the model: "), std::string::npos) << learn.err;
  EXPECT_NE(learn.err.find("numberOfWriteCounts"), std::string::npos) << learn.err;
  EXPECT_NE(learn.err.find("m.zmx is unchanged"), std::string::npos) << learn.err;
  EXPECT_TRUE(readFile(model) == before) << "a refused file changed the model file";
}

}  // namespace
