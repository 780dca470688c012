// The prime toolkit: a process-wide prime table and the number functions built on it.
//
// The table is built explicitly by initPrimes or initFirstNPrimes (nothing builds it implicitly) and
// lives until deinitPrimes or the next sieve call replaces it. Every function that needs it answers
// with its documented "no table" value until then.
//
// Invariants of the table (hold between calls):
//   1. globalPrimeNumbers holds globalNumberOfPrimes primes in ascending order, followed by a 0 entry;
//      globalMaxPrime is the last prime (0 for an empty or missing table).
//   2. The table holds every prime of the range it was sieved for. Prime counting (numberOfPrimesUpto,
//      primePi, notPrimePi, nthNotPrime) and nthPrime need a table that starts at 2 and answer -1 for
//      arguments above the sieved range, where the table cannot tell the true count.
//
// Costs: the sieve is O(n log log n) on a bitmap of the residues coprime to 2310 processed in
// segments of 128 blocks of 2310 numbers, so the working set stays in the first-level cache.
// Counting and primality start from the Riemann R estimate and walk a few table entries.
//
// Threads: the table (initPrimes, deinitPrimes) and the factor record of getPrimeFactors with copy 0
// are process settings, unguarded: build the table before other threads use it, and call
// getPrimeFactors with copy 0 from one thread. Everything else only reads the table: the zeta
// table is filled once (whoever asks first), the sigma caches and the library's own factorisations
// are per thread, so counting, primality, sigma and the number codes run on several threads at once.
#pragma once

#include "zetmatrix/export.h"

// One pair of a factor record. Pair 0 of a record holds (number of distinct factors, sum of divisors);
// pairs 1 .. count hold (prime, exponent) in ascending order of the prime.
struct tagPrimeFact {
  int prime;     // pair 0: number of distinct factors
  int exponent;  // pair 0: sum of divisors sigma(x), -1 when it exceeds the int range
};

// At most this many distinct factors fit in a record (an int has at most 9).
inline constexpr int kMaxPrimeFactors = 100;

// Process-wide state, exported for hosts that read the table directly. Do not write to it.
ZET_EXPORT extern int* globalPrimeNumbers;
ZET_EXPORT extern int globalNumberOfPrimes;
ZET_EXPORT extern int globalMaxPrime;
ZET_EXPORT extern tagPrimeFact globalPrimeFactors[kMaxPrimeFactors + 1];
// Entry k is zeta(k): entry 0 = -0.5 (also the "filled" mark), entry 1 = +infinity.
ZET_EXPORT extern double globalZetaTable[100];

// --- building the table -----------------------------------------------------------------------------

// Builds the table of the primes p with from <= p <= upTo (upTo below 5000 is raised to 5000, above
// 2147483647 lowered to it, since table entries are ints). Returns the table (owned by the library,
// valid until the next sieve call or deinitPrimes) and stores its count in *numberOfPrimes (may be
// null). Returns null and changes nothing when upTo - from is 0 or 1 or from lies above upTo; returns
// null with count 0 when memory runs out.
ZET_EXPORT int* initPrimes(unsigned from, unsigned upTo, int* numberOfPrimes);

// Builds the table of the first n primes (n below 500 is raised to 500). Returns the table, null when
// n is too large for the int range of the table or memory runs out.
ZET_EXPORT int* initFirstNPrimes(int n);

// Releases the table; counting functions answer "no table" afterwards.
ZET_EXPORT void deinitPrimes();

// The table (null when none) with its count and largest entry (either out-pointer may be null).
ZET_EXPORT int* getPrimeNumbers(int* numberOfPrimes, int* maxPrime);

// --- counting and primality -----------------------------------------------------------------------

// 1 prime, 0 not prime (negative a counts as 0), -1 without a table or when a lies outside the range
// the table was sieved for.
ZET_EXPORT int isPrime(int a);

// pi(x) as a double; 0 for x below 2; -1 without a table, for NaN, or above the sieved range.
ZET_EXPORT double numberOfPrimesUpto(double x);

// pi(a) as an int, with the results of numberOfPrimesUpto.
ZET_EXPORT int primePi(int a);

// The n-th prime (n from 1); -1 outside the table.
ZET_EXPORT int nthPrime(int n);

// a - pi(a), the count of the non-primes 1 .. a (0 for a = 0); -1 for negative a, without a table or
// above the sieved range.
ZET_EXPORT int notPrimePi(int a);

// The n-th non-prime in the order 1, 4, 6, 8, 9, 10, ... (n = 0 gives 0); -1 without a table, for
// negative n, or when the answer lies above the sieved range.
ZET_EXPORT int nthNotPrime(int n);

// --- Riemann R and zeta ----------------------------------------------------------------------------

// R(x) by the Gram series (fills the zeta table on first use); 0 for x <= 0.
ZET_EXPORT double riemann_r(double x);
// Fills globalZetaTable (idempotent).
ZET_EXPORT void init_zeta();
// Fills the zeta table and clears the process-wide factor record.
ZET_EXPORT void initMath();

// --- factorisation and divisor sums ------------------------------------------------------------------

// Factorises x >= 1 by trial division with the table. Returns the process-wide record (copy == 0,
// valid until the next call) or a fresh copy of pairs 0 .. count that the caller releases with
// deletePrimeFactor. Returns null with 0 factors and sum 1 without a table, when the table holds
// fewer entries than floor(sqrt(x)), or for x below 1. The out-pointers may be null.
ZET_EXPORT tagPrimeFact* getPrimeFactors(int x, int* numberOfFactors, int* sumOfDivisors, int copy);
// Frees a record copied by getPrimeFactors (null is ignored).
ZET_EXPORT void deletePrimeFactor(tagPrimeFact* record);

// sigma(a), the sum of the divisors of a; 0 for a <= 0; -1 when the factorisation fails or the sum
// exceeds the int range. The last argument and result are cached.
ZET_EXPORT int sigma(int a);
// The sum of the divisors of a that are not divisible by 4; same conventions and its own cache.
ZET_EXPORT int sigma4(int a);

// --- Mersenne exponents ------------------------------------------------------------------------------

// 1 when p is one of the 47 known exponents of Mersenne primes, else 0.
ZET_EXPORT int isMersennePrime(int p);
// The 47 exponents in ascending order (library-owned, constant); *count receives 47 (may be null).
ZET_EXPORT const int* getMersennePrimes(int* count);

// --- powers --------------------------------------------------------------------------------------------

// base^exponent in double precision; 1 when base is 1 or exponent <= 0; -1 as soon as an intermediate
// product is negative (so a negative base gives -1).
ZET_EXPORT double ipow(int base, int exponent);
// base^exponent in 64 bits; 1 when base is 1 or exponent <= 0; -1 for a negative intermediate product
// and for any product that leaves the 64-bit range.
ZET_EXPORT long long llPow(long long base, int exponent);
// |value|; -1 for the one value without a 64-bit absolute value (LLONG_MIN).
ZET_EXPORT long long longLongAbs(long long value);
