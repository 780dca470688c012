// The exploratory search that explains each step of an integer sequence as a quaternion product.
#include <cstdio>
#include <cstdlib>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/numbers/quaternion.h"

namespace {

// Log of the search, opened with "w", so each call replaces the previous log.
constexpr const char* kDebugFileName = "./QuaternionDebug.txt";

// Writes the same text to the debug file (when open) and to standard output.
void printBoth(FILE* file, const char* text) {
  if (file != nullptr) std::fputs(text, file);
  std::fputs(text, stdout);
}

// Squares of i, j and k only, summed in 64 bits so that no square of an int overflows; the real
// part is left out.
long long squaresOfImaginary(const quaternionTag& q) {
  return static_cast<long long>(q.i) * q.i + static_cast<long long>(q.j) * q.j + static_cast<long long>(q.k) * q.k;
}

}  // namespace

// Prints q, factor and result side by side as columns, one component per row with the operator on
// the i row, followed by each one's imaginary squared length and their total.
void printBestQ(FILE* file, quaternionTag q, quaternionTag factor, quaternionTag result) {
  char line[256];
  const char* dashes = "---------------------------------------\n";  // 39 dashes
  printBoth(file, dashes);
  std::snprintf(line, sizeof line, "(%d)   (%d)   (%d)\n", q.r, factor.r, result.r);
  printBoth(file, line);
  std::snprintf(line, sizeof line, "(%d) * (%d) = (%d)\n", q.i, factor.i, result.i);
  printBoth(file, line);
  std::snprintf(line, sizeof line, "(%d)   (%d)   (%d)\n", q.j, factor.j, result.j);
  printBoth(file, line);
  std::snprintf(line, sizeof line, "(%d)   (%d)   (%d)\n", q.k, factor.k, result.k);
  printBoth(file, line);
  const long long normQ = squaresOfImaginary(q), normF = squaresOfImaginary(factor),
                  normR = squaresOfImaginary(result);
  std::snprintf(line, sizeof line, "qNorm: %d\n", static_cast<int>(normQ));
  printBoth(file, line);
  std::snprintf(line, sizeof line, "qNormFact: %d\n", static_cast<int>(normF));
  printBoth(file, line);
  std::snprintf(line, sizeof line, "qNormResult: %d\n", static_cast<int>(normR));
  printBoth(file, line);
  std::snprintf(line, sizeof line, "qNormTotal: %d\n", static_cast<int>(normQ + normF + normR));
  printBoth(file, line);
  printBoth(file, dashes);
  // Only stdout is flushed here; the file is flushed when the caller closes it.
  std::fflush(stdout);
}

// For each adjacent pair x = sequence[p], y = sequence[p + 1] from startIndex on, searches q with
// real part x and factors f whose other components lie in [-range, range], keeping products whose
// real part is y and whose imaginary parts also stay in range. Returns -1 on bad arguments or when
// the log cannot be created, and 0 otherwise.
int getQuaternionSequenceFromIntegerSequence(int* sequence, int length, int startIndex, int range) {
  if (sequence == nullptr || length < 0 || startIndex < 0 || range < 0) {
    dbPrintf(0,
             "getQuaternionSequenceFromIntegerSequence: illegal arguments (sequence %p, length %d, startIndex %d, "
             "range %d)\n",
             static_cast<void*>(sequence), length, startIndex, range);
    return -1;
  }
  FILE* file = std::fopen(kDebugFileName, "w");
  if (file == nullptr) {
    dbPrintf(0, "getQuaternionSequenceFromIntegerSequence: cannot create %s, nothing searched\n", kDebugFileName);
    return -1;
  }
  std::fprintf(file, "getQuaternionSequenceFromIntegerSequence()\n");
  std::fprintf(file, "==========================================\n");  // 42 '='
  std::fprintf(file, "lengthOfSequence: %d\n", length);
  std::fprintf(file, "startIndex: %d\n", startIndex);
  std::fprintf(file, "iterationRange (+/-): %d\n\n", range);

  char line[256];
  // If length is 0 or 1, or startIndex is at or past length - 1, no transition runs, but the
  // header is still written.
  for (long long p = startIndex; p < static_cast<long long>(length) - 1; ++p) {
    const int x = sequence[p], y = sequence[p + 1];
    std::snprintf(line, sizeof line, "transition from item[%d] = %d to item [%d] = %d:\n", static_cast<int>(p), x,
                  static_cast<int>(p + 1), y);
    printBoth(file, line);
    long long solutions = 0;
    // Any solution costing less than this starting value becomes the best; with no solution, the
    // zero quaternions are printed.
    long long bestCost = 1000000000;
    quaternionTag bestQ = {0, 0, 0, 0, 0}, bestF = bestQ, bestR = bestQ;
    // The real part of q is fixed at x, while the real part of f is searched along with the
    // imaginary parts.
    quaternionTag q = {x, 0, 0, 0, 0}, f = {0, 0, 0, 0, 0};
    // Seven nested loops of 2*range+1 values each: range 2 already means 5^7 = 78125 products per
    // transition.
    for (q.i = -range; q.i <= range; ++q.i)
      for (q.j = -range; q.j <= range; ++q.j)
        for (q.k = -range; q.k <= range; ++q.k)
          for (f.r = -range; f.r <= range; ++f.r)
            for (f.i = -range; f.i <= range; ++f.i)
              for (f.j = -range; f.j <= range; ++f.j)
                for (f.k = -range; f.k <= range; ++f.k) {
                  const quaternionTag r = qMult(&q, &f);
                  if (r.r != y || std::abs(static_cast<long long>(r.i)) > range ||
                      std::abs(static_cast<long long>(r.j)) > range || std::abs(static_cast<long long>(r.k)) > range)
                    continue;
                  ++solutions;
                  // The cost is the sum of squares of the six imaginary components; f.r is left
                  // out. The strict < keeps the first minimum met in loop order.
                  const long long cost = static_cast<long long>(q.i) * q.i + static_cast<long long>(q.j) * q.j +
                                         static_cast<long long>(q.k) * q.k + static_cast<long long>(f.i) * f.i +
                                         static_cast<long long>(f.j) * f.j + static_cast<long long>(f.k) * f.k;
                  if (cost < bestCost) {
                    bestCost = cost;
                    bestQ = q;
                    bestF = f;
                    bestR = r;
                  }
                }
    std::fprintf(file, "final numberof Solutions: %d\n", static_cast<int>(solutions));
    std::printf("final numberof Solutions: %d\n\n", static_cast<int>(solutions));
    printBestQ(file, bestQ, bestF, bestR);
  }
  std::fclose(file);
  return 0;
}
