// The 2310 wheel (2 * 3 * 5 * 7 * 11) behind the prime sieve.
//
// A block of 2310 consecutive numbers holds 480 residues coprime to 2310; the sieve bitmap keeps one
// bit per such residue, 15 words of 32 bits per block, so bit (rank - 1) of a block stands for the
// residue of that 1-based rank. A number n coprime to 2310 therefore lives at bit
//   (n / 2310) * 480 + rank(n % 2310) - 1
// of a bitmap that starts at 0. Only primes from 13 upward ever strike bits; the primes below 2310
// come from a fixed table.
#pragma once

#include <array>
#include <cstdint>

namespace zet::numbers::wheel {

inline constexpr int kModulus = 2310;
inline constexpr int kResidues = 480;
inline constexpr int kWordsPerBlock = 15;  // 15 * 32 = 480 bits, no padding
inline constexpr int kBlocksPerSegment = 128;
inline constexpr int kSegmentWords = kWordsPerBlock * kBlocksPerSegment;
inline constexpr int kSegmentBits = kResidues * kBlocksPerSegment;
inline constexpr long long kSegmentSpan = static_cast<long long>(kModulus) * kBlocksPerSegment;
inline constexpr int kNumberOfSmallPrimes = 343;  // the primes below 2310

struct Tables {
  std::array<int, kResidues> residue{};     // the coprime residues, ascending (1 .. 2309)
  std::array<int, kModulus> rank{};         // 0 when r shares a factor with 2310, else its 1-based rank
  std::array<int, kModulus> nextIndex{};    // index of the smallest coprime residue >= r (480: none)
  std::array<int, kResidues> gap{};         // residue[i + 1] - residue[i]; gap[479] wraps to 2311 - 2309
  // The 343 primes below 2310, a 0, then the 32 single-bit masks used on the sieve words.
  std::array<uint32_t, kNumberOfSmallPrimes + 1 + 32> smallPrimes{};
};

constexpr Tables makeTables() {
  Tables t;
  int count = 0;
  for (int r = 0; r < kModulus; ++r) {
    bool coprime = r % 2 != 0 && r % 3 != 0 && r % 5 != 0 && r % 7 != 0 && r % 11 != 0;
    if (coprime) {
      t.residue[count] = r;
      t.rank[r] = ++count;
    }
  }
  int next = kResidues;
  for (int r = kModulus - 1; r >= 0; --r) {
    if (t.rank[r] != 0) next = t.rank[r] - 1;
    t.nextIndex[r] = next;
  }
  for (int i = 0; i + 1 < kResidues; ++i) t.gap[i] = t.residue[i + 1] - t.residue[i];
  t.gap[kResidues - 1] = kModulus + t.residue[0] - t.residue[kResidues - 1];
  int primes = 0;
  for (int n = 2; n < kModulus; ++n) {
    bool prime = true;
    for (int d = 2; d * d <= n; ++d) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) t.smallPrimes[primes++] = static_cast<uint32_t>(n);
  }
  t.smallPrimes[kNumberOfSmallPrimes] = 0;
  for (int b = 0; b < 32; ++b) t.smallPrimes[kNumberOfSmallPrimes + 1 + b] = 1u << b;
  return t;
}

inline constexpr Tables kTables = makeTables();
static_assert(kTables.residue[kResidues - 1] == 2309);
static_assert(kTables.smallPrimes[kNumberOfSmallPrimes - 1] == 2309);

// The mask of bit b: the masks of the table, computed by a shift on the hot path.
inline uint32_t maskOfBit(uint32_t bit) { return 1u << (bit & 31); }
static_assert(kTables.smallPrimes[kNumberOfSmallPrimes + 1 + 31] == 1u << 31);

// Clears / tests bit k - 1 (word (k - 1) / 32, bit (k - 1) mod 32). REQUIRES: 1 <= k inside `words`.
inline void clearOneMaskBit(uint32_t* words, uint32_t k) { words[(k - 1) >> 5] &= ~maskOfBit(k - 1); }
inline bool testOneMaskBit(const uint32_t* words, uint32_t k) { return (words[(k - 1) >> 5] & maskOfBit(k - 1)) != 0; }

// Bit position of n in a bitmap starting at 0. REQUIRES: n coprime to 2310.
inline long long bitOfNumber(long long n) {
  return (n / kModulus) * kResidues + kTables.rank[n % kModulus] - 1;
}

}  // namespace zet::numbers::wheel
