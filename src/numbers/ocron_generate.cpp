// Generation of ocron codes from the prime factorisation (the recursive algorithm 0).
//
// Types 3 and 4 walk the prime factors from the largest to the smallest. The first item of a code
// is the code of the prime's rank followed by 'P' (simply '2' for 2); every later item is the same
// and ends with '*'. Type 3 repeats a prime as often as its exponent, type 4 writes it once and
// follows it by the code of the exponent and '^' when that is at least 2. Sub-codes (ranks and
// exponents) have the type of the code. Type 5 rewrites a type-4 code, type 6 is a chain from 1.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "numbers/ocron_internal.h"
#include "numbers/prime_table_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/ocron.h"
#include "zetmatrix/numbers/primes.h"

namespace zet::numbers {
namespace {

using Factors = std::vector<std::pair<int, int>>;  // (prime, exponent), ascending

bool factorise(int number, Factors& factors) {
  int count = 0;
  tagPrimeFact record[kMaxPrimeFactors + 1];
  if (!primeFactorsInto(number, record, &count)) return false;
  factors.clear();
  for (int f = 1; f <= count; ++f) factors.emplace_back(record[f].prime, record[f].exponent);
  return true;
}

bool appendFactorCode(int number, bool withPowers, std::string& out);

// The code of a prime: its rank's code and 'P', or '2'.
bool appendPrimeItem(int prime, bool withPowers, std::string& out) {
  if (prime == 2) {
    out += '2';
    return true;
  }
  const int rank = primePi(prime);
  if (rank < 2) {
    dbPrintf(0, "err intToOcron(): rank of the prime %d lies beyond the prime table\n", prime);
    return false;
  }
  if (!appendFactorCode(rank, withPowers, out)) return false;
  out += 'P';
  return true;
}

// Types 3 (withPowers false) and 4.
bool appendFactorCode(int number, bool withPowers, std::string& out) {
  if (number < 2) return false;
  Factors factors;
  if (!factorise(number, factors)) return false;
  bool first = true;
  for (auto it = factors.rbegin(); it != factors.rend(); ++it) {
    const int repeats = withPowers ? 1 : it->second;
    for (int r = 0; r < repeats; ++r) {
      if (!appendPrimeItem(it->first, withPowers, out)) return false;
      if (withPowers && it->second >= 2) {
        if (!appendFactorCode(it->second, true, out)) return false;
        out += '^';
      }
      if (!first) out += '*';
      first = false;
    }
  }
  return true;
}

// Type 5: every maximal run of k >= 2 letters 'P' of the type-4 code becomes code4(k) 'Q'.
bool appendRunCode(int number, std::string& out) {
  std::string code4;
  if (!appendFactorCode(number, true, code4)) return false;
  std::string result;
  for (size_t i = 0; i < code4.size();) {
    if (code4[i] != 'P') {
      result += code4[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < code4.size() && code4[i + run] == 'P') ++run;
    if (run == 1) {
      result += 'P';
    } else {
      if (!appendFactorCode(static_cast<int>(run), true, result)) return false;
      result += 'Q';
    }
    i += run;
  }
  out += result;
  return true;
}

// Type 6: 1 is '*'; a prime p continues the code of pi(p) with 'P', a non-prime n the code of
// n - pi(n) (its rank among the non-primes) with '*'. Built backwards from the number to 1.
bool appendChainCode(int number, std::string& out) {
  if (number < 1) return false;
  std::string reversed;
  while (number > 1) {
    const int prime = isPrime(number);
    if (prime < 0) {
      dbPrintf(0, "err intToOcron6(): isPrime() failed with negative value\n");
      return false;
    }
    if (prime == 1) {
      reversed += 'P';
      number = primePi(number);
    } else {
      reversed += '*';
      number = notPrimePi(number);
    }
    if (number < 1) {
      dbPrintf(0, "err intToOcron6(): prime counting failed\n");
      return false;
    }
  }
  out += '*';
  out.append(reversed.rbegin(), reversed.rend());
  return true;
}

char* appendCode(int type, char* buffer, int* length, int* capacity, int number, const char* operation) {
  if (length == nullptr || capacity == nullptr) {
    dbPrintf(0, "%s: missing length or capacity\n", operation);
    return buffer;
  }
  std::string code;
  if (!generateOcron(type, number, code)) return buffer;
  int newLength = buffer == nullptr ? 0 : *length;
  int newCapacity = *capacity;
  if (!appendToOcronBuffer(buffer, newLength, newCapacity, code.data(), static_cast<int>(code.size()))) {
    dbPrintf(0, "%s: not enough memory for the code of %d\n", operation, number);
    return buffer;
  }
  *length = newLength;
  *capacity = newCapacity;
  return buffer;
}

}  // namespace

bool generateOcron(int type, int number, std::string& out) {
  std::string code;
  bool ok = false;
  switch (type) {
    case 3: ok = appendFactorCode(number, false, code); break;
    case 4:
    case 7: ok = appendFactorCode(number, true, code); break;
    case 5: ok = appendRunCode(number, code); break;
    case 6: ok = appendChainCode(number, code); break;
    default: ok = false; break;
  }
  if (ok) out += code;
  return ok;
}

}  // namespace zet::numbers

using zet::numbers::appendCode;

char* intToOcron3(char* buffer, int* length, int* capacity, int number) {
  return appendCode(3, buffer, length, capacity, number, "intToOcron3");
}
char* intToOcron4(char* buffer, int* length, int* capacity, int number) {
  return appendCode(4, buffer, length, capacity, number, "intToOcron4");
}
char* intToOcron5(char* buffer, int* length, int* capacity, int number) {
  return appendCode(5, buffer, length, capacity, number, "intToOcron5");
}
char* intToOcron6(char* buffer, int* length, int* capacity, int number) {
  return appendCode(6, buffer, length, capacity, number, "intToOcron6");
}
char* intToOcron7(char* buffer, int* length, int* capacity, int number) {
  return appendCode(7, buffer, length, capacity, number, "intToOcron7");
}
char* intToOcron_X(char* buffer, int* length, int* capacity, int number) {
  return appendCode(5, buffer, length, capacity, number, "intToOcron_X");
}

char* intToOcron(int type, int* length, int* capacity, int number, int* check, int* maxDepth) {
  if (check != nullptr) *check = -1;
  if (maxDepth != nullptr) *maxDepth = 0;
  if (getGlobalGocronParameters()->ocronAlgorithm != 0) {
    dbPrintf(0, "err intToOcron(): sorry, currently only ocron algorithm 0 (recursive) is implemented\n");
    return nullptr;
  }
  if (!isOcronTypeSupported(type)) {
    dbPrintf(0, "err intToOcron(): illegal ocron type %d, only types 3 to 7 exist\n", type);
    return nullptr;
  }
  std::string code;
  if (!zet::numbers::generateOcron(type, number, code)) return nullptr;
  if (type == 6 && code.size() > 1) code.erase(0, 1);
  char* buffer = nullptr;
  int used = 0, size = 0;
  if (!zet::numbers::appendToOcronBuffer(buffer, used, size, code.data(), static_cast<int>(code.size()))) {
    dbPrintf(0, "err intToOcron(): not enough memory for the code of %d\n", number);
    systemFree(buffer);
    return nullptr;
  }
  // Evaluate a copy: the evaluators cut a code at the end symbol in place.
  std::string copy = code;
  const long long value = ocronToLongLong(type, copy.data(), used, maxDepth);
  if (check != nullptr) *check = value >= 0x80000000LL ? -1 : static_cast<int>(value);
  if (length != nullptr) *length = used;
  if (capacity != nullptr) *capacity = size;
  return buffer;
}
