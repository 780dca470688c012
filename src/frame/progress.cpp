// Progress reporting: the host's callback, the record handed to it and the throttle.
#include "zetmatrix/frame/progress.h"

#include <climits>

progressCallBackData_tag globalProgressData = {};
ZetProgressCallBackFunction updateProgressBarCallBackFunction = nullptr;

namespace {

// The throttle's state. Its initial values make the first call after loading begin an operation.
struct ProgressThrottle {
  int lastReported = INT_MAX;
  int total = INT_MAX;
  int step = 1;             // one percent of total, at least 1
  long long threshold = 0;  // report when current exceeds it; 64-bit so current + step cannot overflow
};

ProgressThrottle g_throttle;

}  // namespace

void setMatrixProgressDisplayFunction(ZetProgressCallBackFunction callback) {
  updateProgressBarCallBackFunction = callback;
}

void zetResetProgressThrottle() { g_throttle = ProgressThrottle(); }

void matrixProgressDisplay(int current, int total) {
  if (updateProgressBarCallBackFunction == nullptr) return;
  if (current < g_throttle.lastReported || total != g_throttle.total) {
    g_throttle.threshold = -1;
    g_throttle.total = total;
    g_throttle.step = total / 100 > 1 ? total / 100 : 1;
  }
  if (current <= g_throttle.threshold && current != total) return;
  g_throttle.lastReported = current;
  globalProgressData.current = current;
  globalProgressData.total = total;
  g_throttle.threshold = static_cast<long long>(current) + g_throttle.step;
  updateProgressBarCallBackFunction(&globalProgressData);
}
