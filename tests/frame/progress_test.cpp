// The progress throttle: which calls reach the host's callback.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "zetmatrix/frame/progress.h"

namespace {

std::vector<std::pair<int, int>> g_reports;
std::vector<std::string> g_texts;

void recordReport(progressCallBackData_tag* data) {
  g_reports.emplace_back(data->current, data->total);
  g_texts.emplace_back(data->text);
}

class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    g_texts.clear();
    zetResetProgressThrottle();
    setMatrixProgressDisplayFunction(recordReport);
  }
  void TearDown() override { setMatrixProgressDisplayFunction(nullptr); }

  // Runs one operation through the throttle and returns the values that were reported.
  static std::vector<int> run(int from, int to, int total) {
    g_reports.clear();
    for (int current = from; current <= to; ++current) matrixProgressDisplay(current, total);
    std::vector<int> reported;
    for (auto& report : g_reports) {
      EXPECT_EQ(report.second, total);
      reported.push_back(report.first);
    }
    return reported;
  }

  // Reference: report at the first call, whenever current passes the last report by more than
  // step (one percent of total, at least 1), and at the end.
  static std::vector<int> expectedReports(int from, int to, int total) {
    const int step = total / 100 > 1 ? total / 100 : 1;
    std::vector<int> expected{from};
    for (int current = from + 1; current <= to; ++current) {
      if (current > expected.back() + step || current == total) expected.push_back(current);
    }
    return expected;
  }
};

TEST_F(ProgressTest, ThrottlesToAboutOneReportPerPercent) {
  for (int total : {50, 1000, 12345}) {
    SCOPED_TRACE(total);
    zetResetProgressThrottle();
    std::vector<int> reported = run(0, total, total);
    EXPECT_EQ(reported, expectedReports(0, total, total));
    EXPECT_LE(reported.size(), 102u);
  }
  zetResetProgressThrottle();
  std::vector<int> reported = run(0, 1000, 1000);
  ASSERT_GE(reported.size(), 3u);
  EXPECT_EQ(reported[0], 0);
  EXPECT_EQ(reported[1], 11);
  EXPECT_EQ(reported.back(), 1000);
  zetResetProgressThrottle();
  EXPECT_EQ(run(0, 50, 50).size(), 26u);  // step 1: every second call
}

TEST_F(ProgressTest, ANewOperationIsRecognisedByAFallingCurrentOrAnotherTotal) {
  run(0, 1000, 1000);
  // Same total, but current falls below the last report: a new run that reports at once.
  EXPECT_EQ(run(5, 30, 1000), (std::vector<int>{5, 16, 27}));
  // Another total while current keeps rising: a new run as well.
  EXPECT_EQ(run(31, 40, 200), (std::vector<int>{31, 34, 37, 40}));
}

TEST_F(ProgressTest, HandsTheRecordWithTheOperationsTextToTheCallback) {
  snprintf(globalProgressData.text, sizeof globalProgressData.text, "saveMatrixToDisk: (%d) items", 7);
  matrixProgressDisplay(3, 7);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], "saveMatrixToDisk: (7) items");
  EXPECT_EQ(globalProgressData.current, 3);
  EXPECT_EQ(globalProgressData.total, 7);
}

TEST_F(ProgressTest, WithoutCallbackNothingIsReported) {
  setMatrixProgressDisplayFunction(nullptr);
  EXPECT_EQ(updateProgressBarCallBackFunction, nullptr);
  matrixProgressDisplay(1, 10);
  EXPECT_TRUE(g_reports.empty());
  // Switching it back on continues where the throttle stood.
  setMatrixProgressDisplayFunction(recordReport);
  matrixProgressDisplay(2, 10);
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(ProgressTest, ExtremeValuesDoNotOverflow) {
  matrixProgressDisplay(2147483646, 2147483647);
  matrixProgressDisplay(2147483647, 2147483647);
  EXPECT_EQ(g_reports.size(), 2u);
  g_reports.clear();
  matrixProgressDisplay(0, 0);
  EXPECT_EQ(g_reports.size(), 1u);
}

}  // namespace
