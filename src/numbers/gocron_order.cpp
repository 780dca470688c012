// Ordering of numbers by the Gödel numbers of their codes, and stepping to the next code.
#include <algorithm>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/gocron.h"

namespace {

// Iterative quicksort of records[0 .. last] with a middle pivot. The smaller part is sorted first and
// the larger one waits on the stack, so at most log2(n) ranges ever wait (fewer than 64).
template <typename Key>
int quicksortRecords(int last, naturalNumberGocronCodeTag* records, Key key) {
  // A null array returns 0, meaning failure; last below 1 sorts nothing and returns 1.
  if (records == nullptr) return 0;
  struct Range {
    int low, high;
  };
  Range pending[500];
  int waiting = 0;
  Range range{0, last};
  for (;;) {
    while (range.low < range.high) {
      // The pivot key is copied, so swaps during the partition can't change it. Keys equal to the
      // pivot are swapped as well, so both scans stop at them.
      const long long pivot = key(records[range.low + (range.high - range.low) / 2]);
      int i = range.low, j = range.high;
      while (i <= j) {
        while (key(records[i]) < pivot) ++i;
        while (key(records[j]) > pivot) --j;
        if (i <= j) {
          swopGocronCode(&records[i], &records[j]);
          ++i;
          --j;
        }
      }
      // [low, j] and [i, high] remain; continue with the smaller one.
      Range left{range.low, j}, right{i, range.high};
      if (j - range.low < range.high - i) std::swap(left, right);
      pending[waiting++] = left;  // the larger part
      range = right;
    }
    // Once no ranges are waiting, the sort is done and returns 1.
    if (waiting == 0) return 1;
    range = pending[--waiting];
  }
}

// Finds the letter of the type whose digit is 0, trying '*', 'P', '2', '^', 'Q' in that order and
// keeping only letters of the type's alphabet. Returns false for an unknown type or when no letter
// of the type has digit 0.
bool letterOfDigitZero(int type, char* letter) {
  const gocronParametersTag& p = *getGlobalGocronParameters();
  struct Candidate {
    char letter;
    int digit;
  };
  const Candidate all[5] = {{'*', p.gocronASTERISKValue}, {'P', p.gocronPValue}, {'2', p.gocronTWOValue},
                            {'^', p.gocronPOWValue}, {'Q', p.gocronQValue}};
  const char* alphabet = nullptr;
  switch (type) {
    case 3: alphabet = "*P2"; break;
    case 4: alphabet = "*P2^"; break;
    case 5: alphabet = "*P2^Q"; break;
    case 6: alphabet = "*P"; break;
    case 7: {
      // Type 7 weighs '^' with the digit of '*'.
      const Candidate seven[3] = {{'^', p.gocronASTERISKValue}, {'P', p.gocronPValue}, {'2', p.gocronTWOValue}};
      for (const Candidate& c : seven) {
        if (c.digit == 0) {
          *letter = c.letter;
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
  for (const Candidate& c : all) {
    if (std::strchr(alphabet, c.letter) != nullptr && c.digit == 0) {
      *letter = c.letter;
      return true;
    }
  }
  return false;
}

}  // namespace

// If either pointer is null, nothing changes.
void swopGocronCode(naturalNumberGocronCodeTag* a, naturalNumberGocronCodeTag* b) {
  if (a == nullptr || b == nullptr) return;
  std::swap(*a, *b);
}

void swopll(long long* a, long long* b) {
  if (a == nullptr || b == nullptr) return;
  std::swap(*a, *b);
}

// Both sorts work in place on records[0 .. last] and return the quicksort's 1, or 0 for a null
// array; neither keeps the order of equal keys.
int gocronQsortByGocronCode(int last, naturalNumberGocronCodeTag* records) {
  return quicksortRecords(last, records, [](const naturalNumberGocronCodeTag& r) { return r.gocron; });
}

int gocronQsortByNumber(int last, naturalNumberGocronCodeTag* records) {
  return quicksortRecords(last, records,
                          [](const naturalNumberGocronCodeTag& r) { return static_cast<long long>(r.number); });
}

// Gives each number its rank in the order of Gödel numbers. The records are filled, sorted by
// Gödel number, numbered by position, then sorted back by number. For numbers {5, 3} with Gödel
// numbers {20, 10}, 3 gets rank 0 and 5 gets rank 1, and the array ends as 3, 5. The caller frees
// it.
naturalNumberGocronCodeTag* createGocronCodeIndices(int type, int* numbers, int count) {
  if (!isOcronTypeSupported(type)) {
    dbPrintf(0, "createGocronCodeIndices: wrong ocronType: %d\n", type);
    return nullptr;
  }
  if (numbers == nullptr || count <= 0) {
    dbPrintf(0, "createGocronCodeIndices: no numbers given\n");
    return nullptr;
  }
  auto* records =
      static_cast<naturalNumberGocronCodeTag*>(systemMalloc(sizeof(naturalNumberGocronCodeTag) * count));
  if (records == nullptr) {
    dbPrintf(0, "createGocronCodeIndices: not enough memory for %d records\n", count);
    return nullptr;
  }
  // A number whose code can't be made gets Gödel number -1 and so ranks before every valid one.
  for (int i = 0; i < count; ++i) records[i] = {numbers[i], intToLongLongGocron(type, numbers[i]), 0};
  // Ranks among equal Gödel numbers depend on the order the unstable sort leaves them in.
  gocronQsortByGocronCode(count - 1, records);
  for (int i = 0; i < count; ++i) records[i].rank = i;
  gocronQsortByNumber(count - 1, records);
  return records;
}

// Replaces code in place with the code of the next Gödel number. Returns 1, or -1 with code
// unchanged; capacity counts the terminator. For type 3 with base 3 and digits '*'=0, 'P'=1,
// '2'=2, "2" (2) becomes "P*" (3).
int incrementOcron(int type, char* code, int capacity, int* length) {
  if (code == nullptr || length == nullptr || capacity <= 0) return -1;
  if (!isOcronTypeSupported(type)) {
    dbPrintf(0, "error from increment ocron: illegal ocron type %d\n", type);
    return -1;
  }
  // An empty code becomes the single letter whose digit is 0, which is the code of Gödel number 0.
  if (*length == 0) {
    char letter = 0;
    if (!letterOfDigitZero(type, &letter)) {
      dbPrintf(0, "error from increment ocron: no ocron char has value 0!\n");
      return -1;
    }
    if (capacity < 2) {
      dbPrintf(0, "error from increment ocron: capacity %d too small for the next ocron\n", capacity);
      return -1;
    }
    code[0] = letter;
    code[1] = '\0';
    *length = 1;
    return 1;
  }
  // The stored code plus its terminator must already fit in capacity.
  if (*length < 0 || *length >= capacity) return -1;
  const long long gocron = ocronToGocron(type, code, *length);
  // LLONG_MAX has no successor in 64 bits.
  if (gocron < 0 || gocron == 0x7FFFFFFFFFFFFFFFLL) return -1;
  int nextLength = 0;
  char* next = gocronToOcron(type, gocron + 1, &nextLength);
  if (next == nullptr) return -1;
  // The next code can be one letter longer, as "2" to "P*" above.
  if (nextLength + 1 > capacity) {
    dbPrintf(0, "error from increment ocron: capacity %d too small for the next ocron\n", capacity);
    s_Free(next);
    return -1;
  }
  std::memcpy(code, next, static_cast<size_t>(nextLength) + 1);
  *length = nextLength;
  s_Free(next);
  return 1;
}
