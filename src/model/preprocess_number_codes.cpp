// Number-code preprocessing (types 1010 ... 1020): integer series learned as ocron codes, as the
// Gödel numbers of those codes, or as prime-counting images.
//
//   1010, 1012, 1014  every value becomes its ocron code, one item per character, then the end symbol
//   1011, 1013, 1015  every value becomes the Gödel number of its code
//   1016              every value (a Gödel number) becomes the value its code stands for
//   1017 / 1018       primePi / nthPrime        (inverse: nthPrime / primePi)
//   1019 / 1020       notPrimePi / nthNotPrime  (inverse: nthNotPrime / notPrimePi)
//
// Both directions use the submatrix's ocron type and end symbol, so what is learned always decodes
// with the settings it was coded with; the Gödel base and digit values are the process-wide gocron
// parameters in both directions. A value that its code cannot carry (no code, a Gödel number beyond
// 31 bits, a count outside the prime table) refuses the whole sequence with a message: a sequence
// with a value silently dropped would shift every item after it.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/preprocess_core.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/numbers/gocron.h"
#include "zetmatrix/numbers/ocron.h"
#include "zetmatrix/numbers/primes.h"

namespace zet {
namespace {

bool isOcronLetter(int v) { return v == '2' || v == 'P' || v == '*' || v == '^' || v == 'Q'; }
bool isGodelType(int type) { return type == 1011 || type == 1013 || type == 1015; }

// The name of a code family in the inverse's refusal message.
const char* familyOf(int type) {
  switch (type) {
    case 1010: return "  normal Ocrons";
    case 1011: return "  normal Gocrons";
    case 1012: return "PrimeOcrons";
    case 1013: return "Prime Gocrons";
    case 1014: return "  virtual Ocrons";
    case 1015: return "  virtual Gocrons";
    default: return "Inverse Prime Gocrons";
  }
}

// The prime-counting function of a type applied forward (or, with inverse, its inverse); -1 when
// the value lies outside what it carries.
long long primeCounting(int type, long long value, bool inverse) {
  if (value < 0 || value > INT_MAX) return -1;
  const int v = static_cast<int>(value);
  switch (type) {
    case 1017: return inverse ? nthPrime(v) : primePi(v);
    case 1018: return inverse ? primePi(v) : nthPrime(v);
    case 1019: return inverse ? nthNotPrime(v) : notPrimePi(v);
    case 1020: return inverse ? notPrimePi(v) : nthNotPrime(v);
    default: return -1;
  }
}

void refuseValue(long long value, int type) {
  dbPrintf(0, "getPreProcessedSequence: value %lld cannot be carried by preprocessing type %d\n", value, type);
}

// The codes of all values, each followed by the end symbol; null (after a message) unless every
// value got exactly one code.
int* ocronCodes(const PreprocessSettings& s, const int* sequence, int length, int* codeLength) {
  *codeLength = 0;
  if (s.ocronEndSymbol <= 0 || isOcronLetter(s.ocronEndSymbol)) {
    dbPrintf(0, "getPreProcessedSequence: ocron end symbol %d cannot separate codes\n", s.ocronEndSymbol);
    return nullptr;
  }
  for (int i = 0; i < length; ++i) {
    // Codes exist for numbers from 2 (from 1 for type 6); the builder would skip the others.
    if (sequence[i] < (s.ocronType == 6 ? 1 : 2)) {
      refuseValue(sequence[i], s.type);
      return nullptr;
    }
  }
  int* codes = createOcronSequenceFromIntegerSequence(const_cast<int*>(sequence), length, s.ocronType, codeLength,
                                                      s.ocronEndSymbol, nullptr);
  int ends = 0;
  for (int i = 0; codes != nullptr && i < *codeLength; ++i) ends += codes[i] == s.ocronEndSymbol;
  if (codes == nullptr || ends != length) {
    dbPrintf(0, "getPreProcessedSequence: only %d of %d values have an ocron code of type %d\n", ends, length,
             s.ocronType);
    std::free(codes);
    *codeLength = 0;
    return nullptr;
  }
  return codes;
}

int* godelNumbers(const PreprocessSettings& s, const int* sequence, int length, int* newLength) {
  int codeLength = 0;
  int* codes = ocronCodes(s, sequence, length, &codeLength);
  if (codes == nullptr) return nullptr;
  int count = 0, status = 0;
  long long maximum = 0;
  long long* godel = createGoedelSequenceFromOcronSequence(s.ocronType, codes, codeLength, s.ocronEndSymbol, &count,
                                                           &status, &maximum, nullptr);
  std::free(codes);
  int* out = godel != nullptr && count == length ? static_cast<int*>(std::malloc(sizeof(int) * length)) : nullptr;
  for (int i = 0; out != nullptr && i < length; ++i) {
    if (godel[i] < 0 || godel[i] > INT_MAX) {
      refuseValue(sequence[i], s.type);
      std::free(out);
      out = nullptr;
      break;
    }
    out[i] = static_cast<int>(godel[i]);
  }
  std::free(godel);
  if (out != nullptr) *newLength = length;
  return out;
}

// Types 1016 ... 1020, one value at a time, into T (int or long long).
template <class T>
T* perValue(const PreprocessSettings& s, const T* sequence, int length, int* newLength) {
  T* out = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(length)));
  if (out == nullptr) return nullptr;
  const long long limit = sizeof(T) == sizeof(int) ? INT_MAX : LLONG_MAX;
  for (int i = 0; i < length; ++i) {
    const long long v = sequence[i];
    const long long r = s.type == 1016 ? (v < 0 ? -1 : gocronToLongLong(s.ocronType, v)) : primeCounting(s.type, v, false);
    if (r < 0 || r > limit) {
      refuseValue(v, s.type);
      std::free(out);
      return nullptr;
    }
    out[i] = static_cast<T>(r);
  }
  *newLength = length;
  return out;
}

bool codeTypeNeedsOneCoordinate(const PreprocessSettings& s) {
  if (s.coordinates == 1) return true;
  dbPrintf(0, "getPreProcessedSequence: preprocessing type %d needs coordinate dimension 1 (is %d)\n", s.type,
           s.coordinates);
  return false;
}

}  // namespace

int ocronTypeSuits(int preProcessingType, int ocronType) {
  switch (preProcessingType) {
    case 1010:
    case 1011: return ocronType >= 3 && ocronType <= 5;
    case 1012:
    case 1013: return ocronType == 6;
    case 1014:
    case 1015: return ocronType == 7;
    default: return ocronType >= 3 && ocronType <= 7;
  }
}

int* numberCodeSequence(const PreprocessSettings& s, const int* sequence, int length, int* newLength) {
  *newLength = 0;
  if (!codeTypeNeedsOneCoordinate(s)) return nullptr;
  if (isOcronStringType(s.type)) return ocronCodes(s, sequence, length, newLength);
  if (isGodelType(s.type)) return godelNumbers(s, sequence, length, newLength);
  return perValue<int>(s, sequence, length, newLength);
}

long long* numberCodeSequence64(const PreprocessSettings& s, const long long* sequence, int length, int* newLength) {
  *newLength = 0;
  if (s.type < 1016 || !codeTypeNeedsOneCoordinate(s)) return nullptr;
  return perValue<long long>(s, sequence, length, newLength);
}

bool invertNumberCode(const PreprocessSettings& s, const int* run, int runLength, int* value, const char* operation) {
  if (s.coordinates != 1 || run == nullptr || runLength < 1) return false;
  if (s.type <= 1016 && !ocronTypeSuits(s.type, s.ocronType))
    dbPrintf(0, "%s: illegal ocrontype %d for %s\n", operation, s.ocronType, familyOf(s.type));
  long long result = -1;
  if (isOcronStringType(s.type)) {
    // The run as a code string, cut at its end symbol; a letter outside the alphabet fails in the
    // evaluator.
    std::vector<char> code;
    code.reserve(static_cast<size_t>(runLength) + 1);
    for (int i = 0; i < runLength && run[i] != s.ocronEndSymbol; ++i) {
      if (run[i] <= 0 || run[i] > 255) return false;
      code.push_back(static_cast<char>(run[i]));
    }
    if (code.empty()) return false;
    const int length = static_cast<int>(code.size());
    code.push_back('\0');
    result = ocronToint(s.ocronType, code.data(), length, nullptr);
  } else if (isGodelType(s.type)) {
    result = run[0] < 0 ? -1 : gocronToInt(s.ocronType, run[0]);
  } else if (s.type == 1016) {
    result = run[0] < 0 ? -1 : intToGocron(s.ocronType, run[0]);
  } else {
    result = primeCounting(s.type, run[0], true);
  }
  if (result < 0 || result > INT_MAX) return false;
  *value = static_cast<int>(result);
  return true;
}

}  // namespace zet
