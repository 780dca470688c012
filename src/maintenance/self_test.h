// The structural self-tests shared by the three levels: what a test counts while it walks a
// submatrix, and the checks each level adds.
#pragma once

#include <vector>

#include "maintenance/block_walk.h"
#include "maintenance/determination_memo.h"

namespace zet::maintenance {

// The level a self-test runs at: the basic checks; medium adds the start elements, the per-depth
// statistics and the rules; full adds the symbols and downlinks. medium and full point at the
// same object as m, or are null below their level.
struct TestedMatrix {
  ZetMatrixBase& m;
  ZetMatrixMedium* medium;
  ZetMatrix* full;
};

// What a walk over the written elements of one submatrix counted.
struct Tally {
  int writeElements = 0;
  int endElements = 0;
  int startElements = 0;
  int symbols = 0;
  long long writeCounts = 0;
  int rules = 0;
  int uniqueRules = 0;
  int overdeterminedRules = 0;
  std::vector<int> writePerDepth, rulesPerDepth, uniquePerDepth;
  // With trim: the index bounds per depth the written elements use, and their deepest depth.
  std::vector<int> low, high;
  int deepest = 0;
  int highestSlot = -1;

  Tally(int dimension, int maximalIndex)
      : writePerDepth(dimension), rulesPerDepth(dimension), uniquePerDepth(dimension),
        low(dimension, maximalIndex + 1), high(dimension, -(maximalIndex + 1)) {}
};

int linearTest(TestedMatrix t, int* numberOfWriteElements, int* numberOfEndElements, int trim);
int consistencyTest(TestedMatrix t, int* numberOfWriteElements, int* numberOfEndElements, int trim);
int secondMemoryTest(ZetMatrixBase& m, int n, int** indexVectors, int* lengths, long long* expectedValues,
                     int* numberFound, int* skip);

// ---- steps both tests share ----
// What counting a written element found.
enum class Counted {
  kPassed,
  kFailed,     // its message was printed
  kUnordered,  // silent counting met a message or a question for the library: the tally is incomplete
};
// Counts one written element (phrase of depth items ending at position) into the tally: write
// elements, write counts, end elements, the per-depth write elements, and with rules (the memo of
// determination degrees) the determination and rule statistics (a phrase matrix that holds a
// non-rule fails). reached: the lookup of the phrase from the root is known to reach position
// (DeterminationMemo::degree). A null nonRuleMessage counts silently (phrase may then be null
// unless trim): what would print or ask the library gives kUnordered instead.
Counted countWritten(TestedMatrix t, Tally& tally, int position, const int* phrase, int depth,
                     DeterminationMemo* rules, bool reached, bool trim, const char* nonRuleMessage);
// Shrinks the maximal stack to highestSlot and the block by the golden-ratio rule (stackMessage when
// the stack would grow, blockMessage at level 1 when the block shrinks), installs the new index
// bounds and current dimension. False when a check failed.
bool trimMatrix(TestedMatrix t, const Tally& tally, const char* stackMessage, const char* blockMessage,
                const char* dimensionMessage);
// Stores the recounted statistics of the medium record (per-depth write elements; with rules the
// rule counters).
void storeStatistics(TestedMatrix t, const Tally& tally, bool rules);

}  // namespace zet::maintenance
