/*
 * Snaps quanta times to a grid: a whole note of 12288 quanta divided by the quantization. An
 * out-of-range quantization leaves the time unchanged.
 */
#include "zetmatrix/music/quantization.h"

#include <climits>

#include "zetmatrix/frame/debug.h"

namespace {
constexpr int kQuantaPerWholeNote = 12288;

bool gridFor(int quantization, const char* caller, double* grid) {
  if (quantization < 1 || quantization > kQuantaPerWholeNote) {
    dbPrintf(0, "%s: quantization %d outside 1 .. %d, time left unchanged\n", caller, quantization,
             kQuantaPerWholeNote);
    return false;
  }
  *grid = static_cast<double>(kQuantaPerWholeNote / quantization);
  return true;
}

int clampToInt(double v) {
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}
}  // namespace

int zetQuantizeNoteOnQuantaTime(int quanta, int noteOnQuantization) {
  double grid = 0;
  if (!gridFor(noteOnQuantization, "quantizeNoteOnTime", &grid)) return quanta;
  // For example, quantization 16 gives grid 768, and 1000 / 768 + 0.5 = 1.80, which truncates to 1
  // step, so 768.
  return clampToInt(grid * clampToInt(quanta / grid + 0.5));
}

int zetQuantizeDurationQuantaTime(int quanta, int durationQuantization) {
  double grid = 0;
  if (!gridFor(durationQuantization, "quantizeDurationTime", &grid)) return quanta;
  int steps = clampToInt(quanta / grid + 0.5);
  if (steps > 0) return clampToInt(grid * steps);
  // A duration that rounds to zero steps becomes one grid step, never zero.
  dbPrintf(4, "quantizeDurationTime: duration < 1/16th! (quanta: %d)\n", quanta);
  return static_cast<int>(grid);
}
