// `zetmatrix prune` and `zetmatrix verify` run as a user would: a pruned model is smaller and still
// passes the self-tests; a model with a wrong counter is refused with exit code 1.
#include "tool_test_util.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "zetmatrix/zetmatrix.h"

using namespace tool_test;

namespace {

int elementsOf(const std::string& path) {
  std::string name = path;
  ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(name.data(), -1);
  zetSetGlobalDebugOutputDevice(0);
  if (m == nullptr) return -1;
  const int n = m->getMatrixMediumInfo(0)->getNumberOfMatrixElements();
  deleteMatrixMedium(m);
  return n;
}

TEST(ToolMaintenance, PruneMakesASmallerModelThatStillPassesVerify) {
  TempDir dir;
  const std::string model = dir.file("m.zmx"), pruned = dir.file("p.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", ZET_DEMO_TEXT, "-o", model, "--max-length", "8", "-q"}).exitCode, 0);
  const ToolRun prune = zetmatrix(dir.path(), {"prune", model, "--max-length", "4", "--overdetermined", "-o", pruned});
  ASSERT_EQ(prune.exitCode, 0) << prune.err;
  EXPECT_NE(prune.out.find("elements before"), std::string::npos) << prune.out;
  const int before = elementsOf(model), after = elementsOf(pruned);
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before);

  const ToolRun verify = zetmatrix(dir.path(), {"verify", pruned});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  EXPECT_NE(verify.out.find("every submatrix passes the self-tests"), std::string::npos) << verify.out;

  // Nothing to prune is a usage error.
  EXPECT_EQ(zetmatrix(dir.path(), {"prune", model, "-o", dir.file("q.zmx")}).exitCode, 2);
}

// A model whose record lies about a counter is refused when it is read, by the field's name,
// before any command works with it.
TEST(ToolMaintenance, AWrongCounterIsRefusedByItsName) {
  TempDir dir;
  const std::string model = dir.file("m.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", ZET_DEMO_TEXT, "-o", model, "--max-length", "6", "-q"}).exitCode, 0);
  {
    std::string name = model;
    ZetMatrixMedium* m = createAndInitMatrixMediumWithFile(name.data(), -1);
    ASSERT_NE(m, nullptr);
    ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(0);
    info->setNumberOfWriteElements(info->getNumberOfWriteElements() + 3);
    ASSERT_EQ(m->saveMatrixToDisk(name.data()), 1);
    deleteMatrixMedium(m);
    zetSetGlobalDebugOutputDevice(0);
  }
  const std::vector<std::vector<std::string>> commands = {
      {"verify", model}, {"info", model}, {"generate", model, "-n", "20", "-o", dir.file("out.txt")}};
  for (const auto& command : commands) {
    const ToolRun run = zetmatrix(dir.path(), command);
    EXPECT_EQ(run.exitCode, 1) << command[0];
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("submatrix 0: numberOfWriteElements is"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt")));
}

}  // namespace

namespace {

// After a cut by length the submatrices say the length they now hold.
TEST(ToolMaintenance, PruneByLengthRelabelsThePhraseLength) {
  TempDir dir;
  const std::string model = dir.file("m.zmx"), pruned = dir.file("p.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", ZET_DEMO_TEXT, "-o", model, "--max-length", "12", "-q"}).exitCode, 0);
  ASSERT_EQ(zetmatrix(dir.path(), {"prune", model, "--max-length", "5", "-o", pruned}).exitCode, 0);
  for (const auto& [file, length] : {std::pair{model, 12}, std::pair{pruned, 5}}) {
    const nlohmann::json info = nlohmann::json::parse(zetmatrix(dir.path(), {"info", file, "--json"}).out);
    ASSERT_FALSE(info["submatrices"].empty());
    for (const auto& row : info["submatrices"]) EXPECT_EQ(row["maxPhraseLength"], length) << file;
  }
}

}  // namespace
