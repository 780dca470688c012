// The shared evaluation machinery of the ocron evaluators.
#pragma once

#include <string>

namespace zet::numbers {

// Names, letters and result codes of one evaluator.
struct OcronDialect {
  const char* intName;   // name in the messages of the checks and the machine ("ocron4ToInt")
  const char* longName;  // name in the illegal-character message ("ocron4ToLongLong")
  const char* letters;
  int productStack, productOverflow, powerStack, powerOverflow, topBelowOne, badReturn;
  bool logarithmic;      // overflowing powers of 2 continue as logarithms
};

// Checks length, terminator, prime table and letters; cuts the code at the end symbol in place.
// Returns 0 and the length up to the end symbol, or the negative result code.
long long checkOcronCode(const char* intName, const char* longName, const char* letters, char* code, int length,
                         int* effectiveLength);

// Runs a checked code of `length` letters. *logBase (may be null) receives 2 for a logarithmic result.
long long runOcronMachine(const OcronDialect& dialect, const char* code, int length, int* maxDepth, int* logBase);

// Type-4 evaluation of a copy of `code`, plain or logarithmic.
long long evaluateType4(const std::string& code, int* maxDepth, int* logBase, bool logarithmic);

// The int form of a value: -1 from 2^31 on, negative codes unchanged.
int narrowOcronValue(long long value);

}  // namespace zet::numbers
