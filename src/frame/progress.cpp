// Progress reporting: the host's callback, the record handed to it and the throttle.
#include "zetmatrix/frame/progress.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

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

// Each thread runs its own operation, so each has its own throttle and its own description; the
// record and the callback are shared, and handing the record over is serialised.
thread_local ProgressThrottle t_throttle;
thread_local char t_text[sizeof globalProgressData.text];
thread_local bool t_hasText = false;
std::mutex g_recordLock;

// The callback is read and set atomically: a thread may switch it while others report.
std::atomic_ref<ZetProgressCallBackFunction> callbackSetting() {
  return std::atomic_ref<ZetProgressCallBackFunction>(updateProgressBarCallBackFunction);
}

}  // namespace

void setMatrixProgressDisplayFunction(ZetProgressCallBackFunction callback) {
  callbackSetting().store(callback, std::memory_order_release);
}

void zetResetProgressThrottle() { t_throttle = ProgressThrottle(); }

void zetSetProgressText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(t_text, sizeof t_text, format, args);
  va_end(args);
  t_hasText = n >= 0;
}

void matrixProgressDisplay(int current, int total) {
  const ZetProgressCallBackFunction callback = callbackSetting().load(std::memory_order_acquire);
  if (callback == nullptr) return;
  ProgressThrottle& throttle = t_throttle;
  if (current < throttle.lastReported || total != throttle.total) {
    throttle.threshold = -1;
    throttle.total = total;
    throttle.step = total / 100 > 1 ? total / 100 : 1;
  }
  if (current <= throttle.threshold && current != total) return;
  throttle.lastReported = current;
  throttle.threshold = static_cast<long long>(current) + throttle.step;
  const std::lock_guard lock(g_recordLock);
  if (t_hasText) std::memcpy(globalProgressData.text, t_text, sizeof t_text);
  globalProgressData.current = current;
  globalProgressData.total = total;
  callback(&globalProgressData);
}
