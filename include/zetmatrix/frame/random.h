// The library's pseudo-random generator and growth rule, shared by every subsystem.
#pragma once

#include <cstdint>

// Every generator of the library (the header's user and system generators, one per submatrix for
// successor draws) advances its 64-bit state x as x <- (x * 214013 + 2531011) AND 0x7FFFFFFF and
// returns the new state, so every value lies in 0 ... 2147483647.
inline constexpr long long kZetRandomSeed = 31459;
inline constexpr long long kZetRandomMax = 2147483647;

inline long long zetNextRandom(long long& state) {
  // Unsigned arithmetic: the product may leave the signed range for hostile states read from a file.
  uint64_t next = static_cast<uint64_t>(state) * 214013u + 2531011u;
  state = static_cast<long long>(next & 0x7FFFFFFFu);
  return state;
}

// Growable arrays grow by the golden ratio, the product truncated to an integer.
inline constexpr double kZetGrowthFactor = 1.618;
inline int zetGrow(int size) { return static_cast<int>(static_cast<double>(size) * kZetGrowthFactor); }
