// Internal view of the process-wide prime table for the number functions.
#pragma once

#include "zetmatrix/numbers/primes.h"

namespace zet::numbers {

// Records the range [from, upTo] the current table was sieved for (0, 0: no table).
void setPrimeTableRange(long long from, long long upTo);
long long primeTableRangeFrom();
long long primeTableRangeUpTo();

// True when a table exists and starts at 2, so that table index + 1 is the prime's rank.
bool primeTableCountsFromTwo();

// The prime factors of x into record as getPrimeFactors gives them (record[0] = {count, sum of
// divisors}), with its messages; false when x cannot be factorised. The caller's record, not the
// process-wide one, so factorisations on several threads do not meet.
bool primeFactorsInto(int x, tagPrimeFact* record, int* numberOfFactors);

// pi(b), exact. REQUIRES: primeTableCountsFromTwo() and 2 <= b <= primeTableRangeUpTo().
int countPrimesUpTo(int b);

}  // namespace zet::numbers
