// The segmented wheel sieve that builds the process-wide prime table.
//
// Each segment of 128 blocks (295680 numbers, 7680 bytes of bitmap) starts with all bits set (less
// the multiples of 13, 17 and 19, copied from a periodic pattern) and is struck by every prime
// 23 <= k <= sqrt(upTo). A prime only strikes the multiples k * m whose
// multiplier m is coprime to 2310 (the others have no bit), starting at m = k. Walking m through the
// 480 coprime residues, the bit distance between two successive multiples depends only on the
// residue class of k and the step's index, plus 480 * (k / 2310) times the residue gap; one table of
// those distances per residue class (480 x 480 entries, built once) turns each strike into one
// addition. Every prime keeps its next bit position from segment to segment.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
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
  // Makes room for `needed` entries (one more for the terminating 0 entry), growing by the golden ratio.
  bool reserve(long long needed) {
    if (failed) return false;
    if (needed + 1 <= capacity) return true;
    long long grown = std::max<long long>(needed + 1, static_cast<long long>(capacity * kZetGrowthFactor));
    void* moved = systemRealloc(data, static_cast<size_t>(grown) * sizeof(int));
    if (moved == nullptr) {
      failed = true;
      return false;
    }
    data = static_cast<int*>(moved);
    capacity = grown;
    return true;
  }
  void append(int prime) {
    if (full() || !reserve(count + 1)) return;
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

// The bitmap of 13 * 17 * 19 blocks with the multiples of 13, 17 and 19 struck out. The bitmap
// repeats with that period, so each segment starts as a copy of it and the three primes that strike
// most often never strike (built once per process, 252 KB).
constexpr int kPresievedPrimes[] = {13, 17, 19};
constexpr int kPatternBlocks = 13 * 17 * 19;

const std::vector<uint32_t>& presievePattern() {
  static const std::vector<uint32_t> pattern = [] {
    std::vector<uint32_t> words(static_cast<size_t>(kPatternBlocks) * kWordsPerBlock, ~0u);
    const long long period = static_cast<long long>(kPatternBlocks) * kModulus;
    for (int k : kPresievedPrimes) {
      for (long long n = k; n < period; n += 2 * k) {
        if (kTables.rank[n % kModulus] != 0) clearOneMaskBit(words.data(), static_cast<uint32_t>(bitOfNumber(n) + 1));
      }
    }
    return words;
  }();
  return pattern;
}

// Starts a segment as the pattern from the segment's first block on.
void fillSegmentFromPattern(uint32_t* segment, long long firstBlock) {
  const std::vector<uint32_t>& pattern = presievePattern();
  size_t offset = static_cast<size_t>(firstBlock % kPatternBlocks) * kWordsPerBlock;
  size_t filled = 0;
  while (filled < static_cast<size_t>(kSegmentWords)) {
    const size_t n = std::min(static_cast<size_t>(kSegmentWords) - filled, pattern.size() - offset);
    std::memcpy(segment + filled, pattern.data() + offset, n * sizeof(uint32_t));
    filled += n;
    offset = 0;
  }
}

// The primes 23 <= p <= limit by a plain sieve of Eratosthenes (limit <= 46341).
std::vector<int> primesFrom23UpTo(int limit) {
  std::vector<int> primes;
  if (limit < 23) return primes;
  std::vector<char> composite(static_cast<size_t>(limit) + 1, 0);
  for (int i = 2; i * i <= limit; ++i) {
    if (composite[i]) continue;
    for (int j = i * i; j <= limit; j += i) composite[j] = 1;
  }
  for (int i = 23; i <= limit; ++i)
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

// Appends the numbers of the set bits of a segment with lowest <= n <= upTo to the table. Returns
// false when the table is full or the segment reached upTo.
bool collectSegmentPrimes(const uint32_t* words, long long segmentStart, long long lowest, long long upTo,
                          TableBuilder& table) {
  // Room for every bit of the segment, so the loop below writes without checks.
  if (!table.reserve(table.count + kSegmentBits + 1)) return false;
  int* out = table.data + table.count;
  int* const first = out;
  bool more = true;
  for (int block = 0; block < kBlocksPerSegment && more; ++block) {
    const long long base = segmentStart + static_cast<long long>(block) * kModulus;
    if (base > upTo) {
      more = false;
      break;
    }
    if (base + kModulus <= lowest) continue;
    const int* residue = kTables.residue.data();
    for (int w = 0; w < kWordsPerBlock; ++w, residue += 32) {
      uint32_t bits = words[block * kWordsPerBlock + w];
      while (bits != 0) {
        const long long n = base + residue[__builtin_ctz(bits)];
        bits &= bits - 1;
        if (n > upTo) {
          more = false;
          break;
        }
        *out = static_cast<int>(n);
        out += n >= lowest;
      }
      if (!more) break;
    }
  }
  table.count = std::min(table.count + (out - first), table.limit);
  return more && !table.full();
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
  for (int k : primesFrom23UpTo(static_cast<int>(isqrtLL(upTo))))
    sieving.push_back(placeSievingPrime(k, segmentStart));

  std::vector<uint32_t> words(kSegmentWords);
  for (; segmentStart <= upTo && !table.full(); segmentStart += kSegmentSpan) {
    fillSegmentFromPattern(words.data(), segmentStart / kModulus);
    const long long firstBit = (segmentStart / kModulus) * kResidues;
    const long long endBit = firstBit + kSegmentBits;
    uint32_t* segment = words.data();
    const int* gap = kTables.gap.data();
    for (SievingPrime& s : sieving) {
      if (s.nextBit >= endBit) continue;
      const int32_t* row = &distances[static_cast<size_t>(s.residueClass) * kResidues];
      // Offsets inside the segment fit 32 bits: a step is below 480 * 46341 * 22 / 2310 + 480 * 2310.
      uint32_t bit = static_cast<uint32_t>(s.nextBit - firstBit);
      uint32_t step = s.step;
      const int32_t stride = s.blockStride;
      if (stride == 0) {
        // Primes below 2310, which do four fifths of all strikes: the distance is the row alone.
        while (bit < static_cast<uint32_t>(kSegmentBits)) {
          clearOneMaskBit(segment, bit + 1);
          bit += static_cast<uint32_t>(row[step]);
          if (++step == kResidues) step = 0;
        }
      } else {
        while (bit < static_cast<uint32_t>(kSegmentBits)) {
          clearOneMaskBit(segment, bit + 1);
          bit += static_cast<uint32_t>(stride * gap[step] + row[step]);
          if (++step == kResidues) step = 0;
        }
      }
      s.nextBit = firstBit + bit;
      s.step = static_cast<uint16_t>(step);
    }
    if (!collectSegmentPrimes(words.data(), segmentStart, lowest, upTo, table)) return;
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
