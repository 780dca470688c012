// Gödel numbers of ocron codes, in both directions.
#include <cstring>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/gocron.h"
#include "zetmatrix/numbers/ocron.h"

namespace {

// The digit of a letter in the codes of a type; false for a character outside them.
bool digitOfLetter(int type, char letter, int* digit) {
  // Digits come from the shared parameter record, so a change made through
  // setGlobalGocronParameters alters every later conversion.
  const gocronParametersTag& p = *getGlobalGocronParameters();
  // Type 7 knows only '^', 'P' and '2', and its '^' takes the digit of '*'.
  if (type == 7) {
    switch (letter) {
      case '^': *digit = p.gocronASTERISKValue; return true;
      case 'P': *digit = p.gocronPValue; return true;
      case '2': *digit = p.gocronTWOValue; return true;
      default: return false;
    }
  }
  // Every other type maps all five letters here, so a letter outside a type's alphabet is not
  // rejected by this function.
  switch (letter) {
    case '*': *digit = p.gocronASTERISKValue; return true;
    case 'P': *digit = p.gocronPValue; return true;
    case '2': *digit = p.gocronTWOValue; return true;
    case '^': *digit = p.gocronPOWValue; return true;
    case 'Q': *digit = p.gocronQValue; return true;
    default: return false;
  }
}

// The letter of a digit; 0 for "skip" (type 6), '?' for a digit without letter.
char letterOfDigit(int type, long long digit) {
  const gocronParametersTag& p = *getGlobalGocronParameters();
  switch (type) {
    case 3:
      if (digit == p.gocronASTERISKValue) return '*';
      if (digit == p.gocronPValue) return 'P';
      if (digit == p.gocronTWOValue) return '2';
      return '?';
    // Type 6 has only '*' and 'P'; any other digit yields 0, which gocronToOcron drops instead of
    // writing '?'.
    case 6:
      if (digit == p.gocronASTERISKValue) return '*';
      if (digit == p.gocronPValue) return 'P';
      return 0;
    case 7:
      if (digit == p.gocronASTERISKValue) return '^';
      if (digit == p.gocronPValue) return 'P';
      if (digit == p.gocronTWOValue) return '2';
      return '?';
    default:
      if (digit == p.gocronASTERISKValue) return '*';
      if (digit == p.gocronPValue) return 'P';
      if (digit == p.gocronTWOValue) return '2';
      if (digit == p.gocronPOWValue) return '^';
      if (digit == p.gocronQValue) return 'Q';
      return '?';
  }
}

// Copies text with its terminator into a systemMalloc block that the caller frees with s_Free; on
// allocation failure it returns null and leaves *length as the caller set it.
char* freshString(const std::string& text, int* length) {
  char* copy = static_cast<char*>(systemMalloc(text.size() + 1));
  if (copy == nullptr) {
    dbPrintf(0, "gocronToOcron: not enough memory\n");
    return nullptr;
  }
  std::memcpy(copy, text.c_str(), text.size() + 1);
  if (length != nullptr) *length = static_cast<int>(text.size());
  return copy;
}

}  // namespace

// Reads the code as a number in the type's base, with the last letter as the lowest digit. For
// type 3 with base 3 and digits '*'=0, 'P'=1, '2'=2, "2P" gives 2*3 + 1 = 7. Returns -1 for an
// unsupported type, a null or empty code, a letter without a digit, or a value beyond 64 bits.
long long ocronToGocron(int type, const char* code, int length) {
  if (!isOcronTypeSupported(type) || code == nullptr || length < 1) return -1;
  const long long base = getGocronNumberBase(type);
  long long sum = 0, weight = 1;
  for (int i = length - 1; i >= 0; --i) {
    int digit = 0;
    if (!digitOfLetter(type, code[i], &digit)) return -1;
    long long term = 0;
    // The arithmetic is checked, and the sum < 0 test also catches a negative digit in the
    // parameters.
    if (__builtin_mul_overflow(static_cast<long long>(digit), weight, &term) ||
        __builtin_add_overflow(sum, term, &sum) || sum < 0)
      return -1;
    // The weight grows only while letters remain, so the weight after the first letter is never
    // computed and can't cause a false overflow.
    if (i > 0 && (__builtin_mul_overflow(weight, base, &weight) || weight < 0)) return -1;
  }
  return sum;
}

// Writes the digits of gocron in the type's base, highest first, as letters. The result is a
// systemMalloc string that the caller frees; *length is 0 on any failure.
char* gocronToOcron(int type, long long gocron, int* length) {
  if (length != nullptr) *length = 0;
  if (!isOcronTypeSupported(type)) {
    dbPrintf(0, "gocronToOcron: illegal ocron type %d\n", type);
    return nullptr;
  }
  const long long base = getGocronNumberBase(type);
  // With base 1 the weight loop below would never end, because weight *= 1 stays 1.
  if (gocron < 0 || base < 2) {
    dbPrintf(0, "gocronToOcron: illegal gocron %lld or number base %lld\n", gocron, base);
    return nullptr;
  }
  // Zero has no nonzero leading digit, so it gets its one-letter code directly.
  if (gocron == 0) return freshString(type == 7 ? "^" : "*", length);
  // Finds the highest power of the base not above gocron; comparing with gocron / base keeps
  // weight * base from overflowing. With base 3 and gocron 7 the weight goes 1, 3 and stops there,
  // since 3 > 7/3 = 2.
  long long weight = 1;
  while (weight <= gocron / base) weight *= base;
  std::string code;
  // The first weight is at most gocron, so the first digit is at least 1, and no decoded code
  // begins with a letter of digit 0. Continuing the example: 7/3 = 2, rest 1, then digit 1, giving
  // "2P".
  for (long long rest = gocron; weight >= 1; weight /= base) {
    const char letter = letterOfDigit(type, rest / weight);
    rest %= weight;
    // Letter 0 (a type-6 digit other than '*' or 'P') is skipped, while '?' stays in the code.
    if (letter != 0) code += letter;
  }
  return freshString(code, length);
}

// Encodes number with intToOcron, then numbers that code; returns -1 when either step fails.
long long intToLongLongGocron(int type, int number) {
  int length = 0;
  char* code = intToOcron(type, &length, nullptr, number, nullptr, nullptr);
  if (code == nullptr) return -1;
  const long long gocron = ocronToGocron(type, code, length);
  s_Free(code);
  return gocron;
}

// Results above INT_MAX become -1, and failures stay -1.
int intToGocron(int type, int number) {
  const long long gocron = intToLongLongGocron(type, number);
  return gocron > 0x7FFFFFFFLL ? -1 : static_cast<int>(gocron);
}

// Decodes gocron to a code and evaluates it. Returns -1 if no code results, and otherwise whatever
// the type's evaluator returns, including its negative codes.
long long gocronToLongLong(int type, long long gocron) {
  int length = 0;
  char* code = gocronToOcron(type, gocron, &length);
  if (code == nullptr) return -1;
  const long long value = ocronToLongLong(type, code, length, nullptr);
  s_Free(code);
  return value;
}

// Unlike narrowOcronValue, this also maps 2147483647 itself to -1.
int gocronToInt(int type, long long gocron) {
  const long long value = gocronToLongLong(type, gocron);
  return value >= 2147483647LL ? -1 : static_cast<int>(value);
}

// The result depends only on the length. After checking the letters from the second on, it returns
// 2^(length-1) - 1, for example 7 for length 4. A lone '2' gives 1 and any other lone letter gives
// 0. The first letter is not checked, and lengths over 63 give -1 so that the shift fits.
long long ocronToGocron1(int type, const char* code, int length) {
  if (!isOcronTypeSupported(type) || code == nullptr || length < 1 || length > 63) return -1;
  if (length == 1 && code[0] == '2') return 1;
  for (int i = 1; i < length; ++i)
    if (std::strchr("*P2^Q", code[i]) == nullptr || code[i] == '\0') return -1;
  return (1LL << (length - 1)) - 1;
}

// Returns four bit masks, for '2', '*', 'P' and '^' in that order, where bit k stands for the
// letter k places before the end and the first letter is left out. The caller frees the array.
// Types other than 3, 4 and 7, or an empty code, give all zeros; a letter outside these four
// (including 'Q') or more than 64 letters gives all -1.
long long* ocronToLQGocron(int type, const char* code, int length) {
  auto* masks = static_cast<long long*>(systemMalloc(4 * sizeof(long long)));
  if (masks == nullptr) {
    dbPrintf(0, "ocronToLQGocron: not enough memory\n");
    return nullptr;
  }
  masks[0] = masks[1] = masks[2] = masks[3] = 0;
  if ((type != 3 && type != 4 && type != 7) || code == nullptr || length < 1) return masks;
  // A single letter sets only bit 0 of the '2' mask, and only if that letter is '2'.
  if (length == 1) {
    if (code[0] == '2') masks[0] = 1;
    return masks;
  }
  if (length - 1 > 63) {
    masks[0] = masks[1] = masks[2] = masks[3] = -1;
    return masks;
  }
  for (int i = length - 1, bit = 0; i >= 1; --i, ++bit) {
    int which = -1;
    switch (code[i]) {
      case '2': which = 0; break;
      case '*': which = 1; break;
      case 'P': which = 2; break;
      case '^': which = 3; break;
      default: break;
    }
    if (which < 0) {
      masks[0] = masks[1] = masks[2] = masks[3] = -1;
      return masks;
    }
    masks[which] |= 1LL << bit;
  }
  // Halving shifts the '2' mask down one place: a '2' as last letter is dropped, and one at bit k
  // moves to bit k-1. For "22*2" the mask goes from 5 to 2.
  masks[0] /= 2;
  return masks;
}
