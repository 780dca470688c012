// The segmented wheel sieve that builds the process-wide prime table.
//
// Each segment of 128 blocks (295680 numbers, 7680 bytes of bitmap) starts with all bits set and is
// struck by every prime 13 <= k <= sqrt(upTo). A prime only strikes the multiples k * m whose
// multiplier m is coprime to 2310 (the others have no bit), starting at m = k. Walking m through the
// 480 coprime residues, the bit distance between two successive multiples depends only on the
// residue class of k and the step's index, plus 480 * (k / 2310) times the residue gap; one table of
// those distances per residue class (480 x 480 entries, built once) turns each strike into one
// addition. Every prime keeps its next bit position from segment to segment.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numbers/prime_table_internal.h"
#include "numbers/wheel.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/numbers/primes.h"

int* globalPrimeNumbers = nullptr;
int globalNumberOfPrimes = 0;
int globalMaxPrime = 0;

namespace zet::numbers {
namespace {

using namespace wheel;

long long g_rangeFrom = 0;
long long g_rangeUpTo = 0;

// The table under construction: grows by the golden ratio if the estimate was short, and stops
// taking primes once `limit` are held.
struct TableBuilder {
  int* data = nullptr;
  long long count = 0;
  long long capacity = 0;
  long long limit = LLONG_MAX;
  bool failed = false;

  bool full() const { return failed || count >= limit; }
  void append(int prime) {
    if (full()) return;
    if (count + 1 >= capacity) {  // keep room for the terminating 0 entry
      long long grown = std::max<long long>(capacity + 16, static_cast<long long>(capacity * kZetGrowthFactor));
      void* moved = systemRealloc(data, static_cast<size_t>(grown) * sizeof(int));
      if (moved == nullptr) {
        failed = true;
        return;
      }
      data = static_cast<int*>(moved);
      capacity = grown;
    }
    data[count++] = prime;
  }
};

// A sieving prime with its position in the wheel walk. Packed so that the per-segment loop over
// all sieving primes streams 16 bytes per prime.
struct SievingPrime {
  long long nextBit;     // bit of the next multiple to strike, counted from bit 0 of the bitmap
  int32_t blockStride;   // 480 * (k / 2310): bits added per unit of residue gap
  uint16_t step;         // index of the multiplier's residue (0 .. 479)
  uint16_t residueClass; // rank(k % 2310) - 1, selects the row of distances
};

// distances[c * 480 + i]: bits from multiple k * m_i to k * m_(i+1), less blockStride * gap[i], for
// primes of residue class c. Built once per process (900 KB).
const std::vector<int32_t>& strikeDistances() {
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> d(static_cast<size_t>(kResidues) * kResidues);
    std::vector<int32_t> position(kResidues);
    for (int c = 0; c < kResidues; ++c) {
      const int kr = kTables.residue[c];
      for (int i = 0; i < kResidues; ++i) {
        const int product = kr * kTables.residue[i];
        position[i] = (product / kModulus) * kResidues + kTables.rank[product % kModulus] - 1;
      }
      int32_t* row = &d[static_cast<size_t>(c) * kResidues];
      for (int i = 0; i + 1 < kResidues; ++i) row[i] = position[i + 1] - position[i];
      row[kResidues - 1] = kResidues * kr + position[0] - position[kResidues - 1];
    }
    return d;
  }();
  return table;
}

// The primes 13 <= p <= limit by a plain sieve of Eratosthenes (limit <= 46341).
std::vector<int> primesFrom13UpTo(int limit) {
  std::vector<int> primes;
  if (limit < 13) return primes;
  std::vector<char> composite(static_cast<size_t>(limit) + 1, 0);
  for (int i = 2; i * i <= limit; ++i) {
    if (composite[i]) continue;
    for (int j = i * i; j <= limit; j += i) composite[j] = 1;
  }
  for (int i = 13; i <= limit; ++i)
    if (!composite[i]) primes.push_back(i);
  return primes;
}

long long isqrtLL(long long n) {
  long long r = static_cast<long long>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// Places a sieving prime k on its first multiple k * m with m >= max(k, ceil(start / k)), m coprime.
SievingPrime placeSievingPrime(int k, long long start) {
  long long m = std::max<long long>(k, (start + k - 1) / k);
  long long q = m / kModulus;
  int index = kTables.nextIndex[m % kModulus];
  if (index == kResidues) {
    ++q;
    index = 0;
  }
  m = q * kModulus + kTables.residue[index];
  SievingPrime s;
  s.nextBit = bitOfNumber(static_cast<long long>(k) * m);
  s.blockStride = kResidues * (k / kModulus);
  s.step = static_cast<uint16_t>(index);
  s.residueClass = static_cast<uint16_t>(kTables.rank[k % kModulus] - 1);
  return s;
}

// Appends the primes p with from <= p <= upTo (upTo >= 2310) to the builder, in ascending order.
void sieveRange(long long from, long long upTo, TableBuilder& table) {
  for (int i = 0; i < kNumberOfSmallPrimes && !table.full(); ++i) {
    const long long p = kTables.smallPrimes[i];
    if (p > upTo) return;
    if (p >= from) table.append(static_cast<int>(p));
  }
  const long long lowest = std::max<long long>(from, kModulus + 1);
  if (lowest > upTo || table.full()) return;

  const std::vector<int32_t>& distances = strikeDistances();
  long long segmentStart = (lowest / kSegmentSpan) * kSegmentSpan;
  std::vector<SievingPrime> sieving;
  for (int k : primesFrom13UpTo(static_cast<int>(isqrtLL(upTo))))
    sieving.push_back(placeSievingPrime(k, segmentStart));

  std::vector<uint32_t> words(kSegmentWords);
  for (; segmentStart <= upTo && !table.full(); segmentStart += kSegmentSpan) {
    std::fill(words.begin(), words.end(), ~0u);
    const long long firstBit = (segmentStart / kModulus) * kResidues;
    const long long endBit = firstBit + kSegmentBits;
    for (SievingPrime& s : sieving) {
      const int32_t* row = &distances[static_cast<size_t>(s.residueClass) * kResidues];
      long long bit = s.nextBit;
      int step = s.step;
      const long long stride = s.blockStride;
      while (bit < endBit) {
        clearOneMaskBit(words.data(), bit - firstBit + 1);
        bit += stride * kTables.gap[step] + row[step];
        if (++step == kResidues) step = 0;
      }
      s.nextBit = bit;
      s.step = static_cast<uint16_t>(step);
    }
    for (int block = 0; block < kBlocksPerSegment; ++block) {
      const long long base = segmentStart + static_cast<long long>(block) * kModulus;
      if (base > upTo) return;
      if (base + kModulus <= lowest) continue;
      for (int w = 0; w < kWordsPerBlock; ++w) {
        uint32_t bits = words[block * kWordsPerBlock + w];
        while (bits != 0) {
          const long long n = base + kTables.residue[w * 32 + __builtin_ctz(bits)];
          bits &= bits - 1;
          if (n > upTo) return;
          if (n >= lowest) table.append(static_cast<int>(n));
        }
      }
    }
  }
}

void installTable(const TableBuilder& table, long long from, long long upTo) {
  globalPrimeNumbers = table.data;
  globalNumberOfPrimes = static_cast<int>(table.count);
  globalMaxPrime = table.count > 0 ? table.data[table.count - 1] : 0;
  if (table.data != nullptr) table.data[table.count] = 0;
  g_rangeFrom = from;
  g_rangeUpTo = upTo;
}

// Shrinks the table to count + 1 entries when that saves memory.
void shrinkTable(TableBuilder& table) {
  if (table.data == nullptr || table.count + 1 >= table.capacity) return;
  void* shrunk = systemRealloc(table.data, static_cast<size_t>(table.count + 1) * sizeof(int));
  if (shrunk != nullptr) {
    table.data = static_cast<int*>(shrunk);
    table.capacity = table.count + 1;
  }
}

bool startTable(TableBuilder& table, long long capacity) {
  deinitPrimes();
  table.capacity = std::max<long long>(capacity, 16);
  table.data = static_cast<int*>(systemMalloc(static_cast<size_t>(table.capacity) * sizeof(int)));
  return table.data != nullptr;
}

long long estimatedPrimesUpTo(double x) { return static_cast<long long>(1.05 * x / (std::log(x) - 1.0)) + 1; }

}  // namespace

void setPrimeTableRange(long long from, long long upTo) {
  g_rangeFrom = from;
  g_rangeUpTo = upTo;
}
long long primeTableRangeFrom() { return g_rangeFrom; }
long long primeTableRangeUpTo() { return g_rangeUpTo; }

}  // namespace zet::numbers

using namespace zet::numbers;

int* initPrimes(unsigned from, unsigned upTo, int* numberOfPrimes) {
  if (upTo < 5000) upTo = 5000;
  if (upTo > static_cast<unsigned>(INT_MAX)) {
    dbPrintf(1, "initPrimes: upper bound %u lowered to %d, the largest table entry\n", upTo, INT_MAX);
    upTo = INT_MAX;
  }
  if (upTo - from == 0 || upTo - from == 1) return nullptr;
  if (from > upTo) {
    dbPrintf(0, "initPrimes: lower bound %u lies above the upper bound %u, nothing done\n", from, upTo);
    return nullptr;
  }
  TableBuilder table;
  if (!startTable(table, estimatedPrimesUpTo(upTo))) {
    dbPrintf(0, "initPrimes: not enough memory for the prime table up to %u\n", upTo);
    if (numberOfPrimes != nullptr) *numberOfPrimes = 0;
    return nullptr;
  }
  sieveRange(from, upTo, table);
  if (table.failed) {
    dbPrintf(0, "initPrimes: not enough memory for the prime table up to %u\n", upTo);
    systemFree(table.data);
    if (numberOfPrimes != nullptr) *numberOfPrimes = 0;
    return nullptr;
  }
  shrinkTable(table);
  installTable(table, from, upTo);
  if (numberOfPrimes != nullptr) *numberOfPrimes = globalNumberOfPrimes;
  return globalPrimeNumbers;
}

int* initFirstNPrimes(int n) {
  if (n < 500) n = 500;
  const double dn = n;
  double bound = std::floor(dn * std::log(dn) + dn * std::log(std::log(dn)) + 0.5);
  double expected = 1.05 * bound / (std::log(bound) - 1.0);
  for (int round = 0; expected < dn && round < 100; ++round) {
    dbPrintf(2, "initFirstNPrimes unexpected: no_primes_expected(%d) < numberOfPrimesRequested(%d)\n",
             static_cast<int>(expected), n);
    const double c = 1.05 * expected;
    const double lc = std::log(c), llc = std::log(lc);
    bound = std::floor(c * lc + c * llc - c + c / lc * (llc - 2.0) + 0.5);
    expected = 1.05 * bound / (std::log(bound) - 1.0);
  }
  if (bound > INT_MAX) {
    dbPrintf(0, "initFirstNPrimes: the first %d primes exceed the int range of the table\n", n);
    return nullptr;
  }
  const long long upTo = std::max<long long>(static_cast<long long>(bound), 5000);
  TableBuilder table;
  table.limit = n;
  if (!startTable(table, std::max<long long>(static_cast<long long>(expected), n) + 1)) {
    dbPrintf(0, "initFirstNPrimes: not enough memory for %d primes\n", n);
    return nullptr;
  }
  sieveRange(0, upTo, table);
  if (table.failed) {
    dbPrintf(0, "initFirstNPrimes: not enough memory for %d primes\n", n);
    systemFree(table.data);
    return nullptr;
  }
  long long coveredUpTo = upTo;
  if (table.count < n) {
    dbPrintf(1,
             "initFirstNPrimes Warning: number of computed primes (%d) < numberOfPrimesRequested: (%d)  < "
             "numberOfPrimesRequested\n",
             static_cast<int>(table.count), n);
  } else {
    coveredUpTo = table.data[n - 1];
  }
  shrinkTable(table);
  installTable(table, 0, coveredUpTo);
  dbPrintf(2, "%d prime numbers initialized up to %d\n", globalNumberOfPrimes, globalMaxPrime);
  return globalPrimeNumbers;
}

void deinitPrimes() {
  systemFree(globalPrimeNumbers);
  globalPrimeNumbers = nullptr;
  globalNumberOfPrimes = 0;
  globalMaxPrime = 0;
  setPrimeTableRange(0, 0);
}

int* getPrimeNumbers(int* numberOfPrimes, int* maxPrime) {
  if (numberOfPrimes != nullptr) *numberOfPrimes = globalNumberOfPrimes;
  if (maxPrime != nullptr) *maxPrime = globalMaxPrime;
  return globalPrimeNumbers;
}
