// The stack machine that evaluates ocron codes of types 3, 4 and 5, its logarithmic variant, type 6.
//
// The stack grows as needed (a code can only be as deep as it is long), so no code overflows it.
// Each type reports its own result codes and uses its own function name in its messages.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "numbers/ocron_eval_internal.h"
#include "numbers/ocron_internal.h"
#include "numbers/prime_table_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/numbers/ocron.h"
#include "zetmatrix/numbers/primes.h"

namespace zet::numbers {
namespace {

// Logarithmic cells arise only in the logarithmic type-4 dialect.
struct StackEntry {
  long long value;
  bool logarithmic;  // value is the base-2 logarithm of the true value
};

// Reused between evaluations; one per thread, so threads evaluate side by side.
std::vector<StackEntry>& evaluationStack() {
  // runOcronMachine clears the stack at each start, so only its capacity carries over between
  // calls.
  thread_local std::vector<StackEntry> stack;
  return stack;
}

// Type 3 has no '^', so its power codes are 0 and never returned. Type 5 starts its codes at -10,
// clear of the -8 and -9 that 'Q' returns.
const OcronDialect kType3 = {"ocron3ToInt", "ocron3ToLongLong", "2P*", -8, -9, 0, 0, -10, -11, false};
const OcronDialect kType4 = {"ocron4ToInt", "ocron4ToLongLong", "2P*^", -8, -9, -10, -11, -12, -13, false};
const OcronDialect kType5 = {"ocron5ToInt", "ocron5ToLongLong", "2P*^Q", -10, -11, -12, -13, -14, -15, false};
// Uses type 4's letters and codes but lets overflowing products and powers continue as base-2
// logarithms.
const OcronDialect kType4Log = {"ocron4ToLogLongLong", "ocron4ToLogLongLong", "2P*^", -8, -9, -10, -11, -12, -13,
                                true};

// Failure codes of the logarithmic dialect: 'P' on a logarithm, a failed product, and a failed
// power.
constexpr long long kLogPFailure = -13;
constexpr long long kLogProductFailure = -14;
constexpr long long kLogPowerFailure = -15;

// base^exponent for base >= 2, exponent >= 1; false when it leaves 64 bits.
bool exactPower(long long base, long long exponent, long long* result) {
  // Stops at the first overflow, so for base >= 2 at most 64 rounds run; the caller keeps base 1
  // out, since it never overflows.
  long long value = 1;
  for (long long e = 0; e < exponent; ++e) {
    if (__builtin_mul_overflow(value, base, &value)) return false;
  }
  *result = value;
  return true;
}

// Exact base-2 logarithm of a plain value; -1 when it is not a power of 2.
long long log2OfPlain(long long value) {
  // A power of 2 has exactly one set bit, and its index is 63 minus the leading zeros; for example
  // 8 gives 63 - 60 = 3.
  if (value < 1 || (value & (value - 1)) != 0) return -1;
  return 63 - __builtin_clzll(static_cast<unsigned long long>(value));
}

// Logarithmic '*' (a below b). Returns 0 or a failure code.
long long logMultiply(const StackEntry& a, const StackEntry& b, StackEntry* result) {
  // Two plain operands get here only after their product overflowed, and the product is kept as a
  // logarithm only if both are powers of 2. For example, 2^40 * 2^30 becomes {70, logarithmic}.
  if (!a.logarithmic && !b.logarithmic) {
    const long long la = log2OfPlain(a.value), lb = log2OfPlain(b.value);
    if (la < 0 || lb < 0) {
      dbPrintf(2, "ocron4ToLogLongLong: long long overflow (lo logarithm found)'*' %lld * %lld\n", a.value, b.value);
      return kLogProductFailure;
    }
    *result = {la + lb, true};
    return 0;
  }
  // When one operand is already logarithmic, the other must be a plain power of 2, and the two
  // logarithms add.
  const long long la = a.logarithmic ? a.value : log2OfPlain(a.value);
  const long long lb = b.logarithmic ? b.value : log2OfPlain(b.value);
  long long sum = 0;
  if (la < 0 || lb < 0 || __builtin_add_overflow(la, lb, &sum)) {
    dbPrintf(2,
             "ocron4ToLogLongLong: long long overflow (logarithmic representation not possible, different base "
             "values) '*' %lld * %lld\n",
             a.value, b.value);
    return kLogProductFailure;
  }
  *result = {sum, true};
  return 0;
}

// Logarithmic '^' (base below exponent). Returns 0 or a failure code.
long long logPower(const StackEntry& base, const StackEntry& exponent, StackEntry* result) {
  long long product = 0;
  // Only a plain exponent works, because log2(base^e) = e * log2(base); so 2 ^ 100 becomes {100,
  // logarithmic}. A logarithmic exponent, a plain base that isn't a power of 2, or an overflowing
  // product fails.
  if (!exponent.logarithmic) {
    const long long lb = base.logarithmic ? base.value : log2OfPlain(base.value);
    if (lb >= 0 && !__builtin_mul_overflow(lb, exponent.value, &product)) {
      *result = {product, true};
      return 0;
    }
    if (!base.logarithmic) {
      dbPrintf(2, "ocron4ToLogLongLong: long long overflow '^' (no logarithm found) %lld ^ %lld\n", base.value,
               exponent.value);
      return kLogPowerFailure;
    }
  }
  dbPrintf(2,
           "ocron4ToLogLongLong: long long multiplication Pow overflow (logarithmic representation not possible, "
           "different base values) '*' %lld * %lld\n",
           base.value, exponent.value);
  return kLogPowerFailure;
}

}  // namespace

// The checks run in order: length below 1 gives -1, a null code gives -2, a string whose NUL is
// not exactly at length gives -3, and a missing prime table gives -4. The letters are then
// scanned, the code is cut in place at the first end symbol, and any other letter outside letters
// gives -4. Letters after the end symbol are not checked.
long long checkOcronCode(const char* intName, const char* longName, const char* letters, char* code, int length,
                         int* effectiveLength) {
  if (length < 1) {
    dbPrintf(0, "%s: lengthOfOcron %d below 1\n", intName, length);
    return -1;
  }
  if (code == nullptr) {
    dbPrintf(0, "%s: no ocron string given\n", intName);
    return -2;
  }
  // Bounding strnlen at length + 1 stops the scan just past the place where the terminator must
  // be.
  const int stringLength = static_cast<int>(strnlen(code, static_cast<size_t>(length) + 1));
  if (stringLength != length) {
    dbPrintf(0, "%s: strlen(ocronString) %d != lengthOfOcron: %d\n", intName, stringLength, length);
    return -3;
  }
  if (!primeTableCountsFromTwo()) {
    dbPrintf(0, "%s: primeNumbers not initialized! \n", intName);
    return -4;
  }
  const char end = ocronEndCharacter();
  *effectiveLength = length;
  for (int i = 0; i < length; ++i) {
    // The end symbol is tested before the alphabet, so it need not be one of the letters; the
    // caller's string gets shorter.
    if (code[i] == end) {
      code[i] = '\0';
      *effectiveLength = i;
      break;
    }
    if (std::strchr(letters, code[i]) == nullptr || code[i] == '\0') {
      dbPrintf(0, "%s: illegal char found in virtual ocron: %c\n", longName, code[i]);
      return -4;
    }
  }
  return 0;
}

// Evaluates the code in postfix order. '2' pushes 2 and 'P' replaces the top n with the n-th
// prime. '*' and '^' combine the top two cells, with the lower cell as the left operand. 'Q'
// applies 'P' to the lower cell as many times as the top cell says. With a table starting 2, 3, 5,
// "2P2*" runs 2, 3, (3, 2), 6. Every return passes through finish, so *maxDepth gets the deepest
// stack reached.
long long runOcronMachine(const OcronDialect& d, const char* code, int length, int* maxDepth, int* logBase) {
  std::vector<StackEntry>& stack = evaluationStack();
  stack.clear();
  size_t deepest = 0;
  const int* primes = globalPrimeNumbers;
  const long long primeCount = globalNumberOfPrimes;
  long long result = 0;
  auto finish = [&](long long value) {
    if (maxDepth != nullptr) *maxDepth = static_cast<int>(deepest);
    return value;
  };
  for (int i = 0; i < length; ++i) {
    if (i > 0 && stack.empty()) {
      dbPrintf(2, "%s: illegal ocronStackPtr during evaluation : %d\n", d.intName, 0);
      return finish(-5);
    }
    switch (code[i]) {
      case '2':
        stack.push_back({2, false});
        break;
      case 'P': {
        if (!stack.empty() && stack.back().logarithmic) {
          dbPrintf(2, "ocron4ToLogLongLong: cannot apply P-Operator to logarithmic value...\n");
          return finish(kLogPFailure);
        }
        // A 'P' as the first letter reads 0 and fails with -6 or -7 before the empty stack is
        // touched.
        const long long top = stack.empty() ? 0 : stack.back().value;
        if (top >= primeCount) {
          dbPrintf(2, "%s: number of preInitialized primes (%d) too small for %lld! \n", d.intName,
                   static_cast<int>(primeCount), top);
          return finish(-6);
        }
        if (top < 1) {
          dbPrintf(2, "%s: illegal ocron stack value %lld! \n", d.intName, top);
          return finish(-7);
        }
        // primes[0] is the first prime, so n selects primes[n - 1]; the bounds 1 <= n < primeCount
        // were just checked.
        stack.back().value = primes[top - 1];
        break;
      }
      case '*': {
        if (stack.size() < 2) {
          dbPrintf(2, "%s: illegal ocronStackPtr for operator '*' %d\n", d.intName, static_cast<int>(stack.size()));
          return finish(d.productStack);
        }
        const StackEntry b = stack.back();
        stack.pop_back();
        const StackEntry a = stack.back();
        StackEntry product{0, false};
        // The fast path: two plain factors whose product fits in 64 bits.
        if (!a.logarithmic && !b.logarithmic && !__builtin_mul_overflow(a.value, b.value, &product.value)) {
          stack.back() = product;
          break;
        }
        if (!d.logarithmic) {
          dbPrintf(2, "%s: long long overflow '*' %lld * %lld\n", d.intName, a.value, b.value);
          return finish(d.productOverflow);
        }
        result = logMultiply(a, b, &product);
        if (result != 0) return finish(result);
        stack.back() = product;
        break;
      }
      case '^': {
        if (stack.size() < 2) {
          dbPrintf(2, "%s: illegal ocronStackPtr for operator '^' %d\n", d.intName, static_cast<int>(stack.size()));
          return finish(d.powerStack);
        }
        const StackEntry exponent = stack.back();
        stack.pop_back();
        const StackEntry base = stack.back();
        // power starts at 1, which is already the result for base 1; the base-1 test skips
        // exactPower, which would otherwise loop exponent times.
        StackEntry power{1, false};
        if (!base.logarithmic && !exponent.logarithmic &&
            (base.value == 1 || exactPower(base.value, exponent.value, &power.value))) {
          stack.back() = power;
          break;
        }
        if (!d.logarithmic) {
          dbPrintf(2, "%s: long long overflow '^' %lld ^ %lld\n", d.intName, base.value, exponent.value);
          return finish(d.powerOverflow);
        }
        result = logPower(base, exponent, &power);
        if (result != 0) return finish(result);
        stack.back() = power;
        break;
      }
      case 'Q': {
        if (stack.size() < 2) {
          dbPrintf(2, "%s: illegal ocronStackPtr for operator '*' %d\n", d.intName, static_cast<int>(stack.size()));
          return finish(-8);
        }
        const long long count = stack.back().value;
        stack.pop_back();
        long long value = stack.back().value;
        // 'Q' exists only in type 5, which never makes logarithmic cells. Each round needs value <
        // primeCount, and value >= 1 holds from the check after every letter. With a table
        // starting 2, 3, 5, "22Q" gives primes[1] = 3, then primes[2] = 5.
        for (long long r = 0; r < count; ++r) {
          if (value >= primeCount) {
            dbPrintf(2, "%s: number of preInitialized primes (%d) too small for %lld! \n", d.intName,
                     static_cast<int>(primeCount), value);
            return finish(-9);
          }
          value = primes[value - 1];
        }
        stack.back().value = value;
        break;
      }
      default:  // the checks let only the type's letters through
        return finish(-4);
    }
    // Every cell stays at least 1 after each letter, which keeps later 'P', 'Q' and '^' operands
    // in range; for a logarithmic cell the test applies to the logarithm.
    deepest = std::max(deepest, stack.size());
    if (stack.back().value < 1) {
      dbPrintf(2, "%s: illegal value for ocronStack[0] : %d\n", d.intName, static_cast<int>(stack.back().value));
      return finish(d.topBelowOne);
    }
  }
  // A complete code leaves exactly one cell. "22" leaves two cells and an empty code leaves none,
  // and both give badReturn.
  if (stack.size() != 1) {
    dbPrintf(2, "%s: illegal ocronStackPtr on return : %d\n", d.intName, static_cast<int>(stack.size()));
    return finish(d.badReturn);
  }
  if (logBase != nullptr) *logBase = stack[0].logarithmic ? 2 : 0;
  return finish(stack[0].value);
}

// Resets the outputs, checks the code (which may cut it at the end symbol), then runs only the
// part before that symbol.
long long evaluateWithDialect(const OcronDialect& d, char* code, int length, int* maxDepth, int* logBase) {
  if (maxDepth != nullptr) *maxDepth = 0;
  if (logBase != nullptr) *logBase = 0;
  int effective = 0;
  const long long checked = checkOcronCode(d.intName, d.longName, d.letters, code, length, &effective);
  if (checked != 0) return checked;
  return runOcronMachine(d, code, effective, maxDepth, logBase);
}

long long evaluateType4(const std::string& code, int* maxDepth, int* logBase, bool logarithmic) {
  // The copy is needed because the check may write a terminator into the code.
  std::string copy = code;
  return evaluateWithDialect(logarithmic ? kType4Log : kType4, copy.data(), static_cast<int>(copy.size()), maxDepth,
                             logBase);
}

// Values from 2^31 up become -1, and negative error codes pass through unchanged.
int narrowOcronValue(long long value) { return value >= 0x80000000LL ? -1 : static_cast<int>(value); }

}  // namespace zet::numbers

using namespace zet::numbers;

long long ocron3ToLongLong(char* code, int length, int* maxDepth) {
  return evaluateWithDialect(kType3, code, length, maxDepth, nullptr);
}
long long ocron4ToLongLong(char* code, int length, int* maxDepth) {
  return evaluateWithDialect(kType4, code, length, maxDepth, nullptr);
}
long long ocron5ToLongLong(char* code, int length, int* maxDepth) {
  return evaluateWithDialect(kType5, code, length, maxDepth, nullptr);
}
long long ocron4ToLogLongLong(char* code, int length, int* maxDepth, int* logBase) {
  return evaluateWithDialect(kType4Log, code, length, maxDepth, logBase);
}

// Type 6 needs no stack. The value starts at 1, and each letter from left to right replaces it
// with nthPrime of it for 'P' or nthNotPrime of it for '*'. A negative result from either call
// stops the loop and is returned; an empty code yields 1, and *maxDepth becomes 1 only on success.
long long ocron6ToLongLong(char* code, int length, int* maxDepth) {
  if (maxDepth != nullptr) *maxDepth = 0;
  int effective = 0;
  const long long checked = checkOcronCode("ocron6ToInt", "ocron6ToLongLong", "P*", code, length, &effective);
  if (checked != 0) return checked;
  long long value = 1;
  for (int i = 0; i < effective; ++i) {
    value = code[i] == 'P' ? nthPrime(static_cast<int>(value)) : nthNotPrime(static_cast<int>(value));
    if (value < 0) return value;
  }
  if (maxDepth != nullptr) *maxDepth = 1;
  return value;
}

int ocron3ToInt(char* code, int length, int* maxDepth) { return narrowOcronValue(ocron3ToLongLong(code, length, maxDepth)); }
int ocron4ToInt(char* code, int length, int* maxDepth) { return narrowOcronValue(ocron4ToLongLong(code, length, maxDepth)); }
int ocron5ToInt(char* code, int length, int* maxDepth) { return narrowOcronValue(ocron5ToLongLong(code, length, maxDepth)); }
int ocron6ToInt(char* code, int length, int* maxDepth) { return narrowOcronValue(ocron6ToLongLong(code, length, maxDepth)); }
int ocron7ToInt(char* code, int length, int* maxDepth, int* logBase) {
  return narrowOcronValue(ocron7ToLongLong(code, length, maxDepth, logBase));
}

long long ocronToLongLong(int type, char* code, int length, int* maxDepth) {
  // Type 7's log base lands in this local and is dropped, so callers of this function receive no
  // log base.
  int logBase = 0;
  switch (type) {
    case 3: return ocron3ToLongLong(code, length, maxDepth);
    case 4: return ocron4ToLongLong(code, length, maxDepth);
    case 5: return ocron5ToLongLong(code, length, maxDepth);
    case 6: return ocron6ToLongLong(code, length, maxDepth);
    case 7: return ocron7ToLongLong(code, length, maxDepth, &logBase);
    default:
      dbPrintf(0, "ocronToLongLong: illegal ocron type %d\n", type);
      return -1;
  }
}

// The type is checked first, so an unknown type is reported under this function's name; results
// from 2^31 on become -1.
int ocronToint(int type, char* code, int length, int* maxDepth) {
  if (!isOcronTypeSupported(type)) {
    dbPrintf(0, "ocronToint: illegal ocron type %d\n", type);
    return -1;
  }
  return narrowOcronValue(ocronToLongLong(type, code, length, maxDepth));
}
