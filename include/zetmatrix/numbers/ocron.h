// Ocron codes: integers written as postfix programs over five prime operators.
//
//   '2' push 2          'P' top n -> the n-th prime       '*' pop two, push the product
//   '^' pop exponent (top) and base, push base^exponent    'Q' pop count (top) and value, apply P count times
//
// Types: 3 ('2' 'P' '*', every prime written out), 4 (adds '^' for exponents), 5 (type 4 with every
// run of k >= 2 'P' replaced by the type-4 code of k and 'Q'), 6 (a chain from 1: 'P' takes the n-th
// prime, '*' the n-th non-prime of the current value), 7 (generated as type 4, evaluated with a
// logarithmic fallback). Codes are built from the prime factorisation, so generation and evaluation
// need the process-wide prime table (primes.h) to reach the primes and prime ranks involved.
//
// Buffers: generators append to a caller's buffer allocated with systemMalloc (or allocate one of
// capacity 16 when given null) and may move it; the caller frees the result with s_Free. Evaluators
// read a NUL-terminated code; where it holds the end symbol (gocron parameters) it is cut there in
// place.
//
// Not thread-safe: the evaluation stack and the parameters are process-wide.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/numbers/gocron_parameters.h"

// --- generation --------------------------------------------------------------------------------------

// Appends the code of `number` of the given type to `buffer` and returns the buffer (possibly moved).
// *length is the number of characters already in the buffer and is advanced; *capacity is its size
// in bytes. Numbers without a code (below 2; below 1 for type 6; a prime factor or rank beyond the
// table) leave the buffer and *length unchanged; a null buffer then stays null.
// REQUIRES: buffer is null or a systemMalloc block of *capacity bytes holding *length characters.
ZET_EXPORT char* intToOcron3(char* buffer, int* length, int* capacity, int number);
ZET_EXPORT char* intToOcron4(char* buffer, int* length, int* capacity, int number);
ZET_EXPORT char* intToOcron5(char* buffer, int* length, int* capacity, int number);
ZET_EXPORT char* intToOcron6(char* buffer, int* length, int* capacity, int number);
ZET_EXPORT char* intToOcron7(char* buffer, int* length, int* capacity, int number);  // as type 4
ZET_EXPORT char* intToOcron_X(char* buffer, int* length, int* capacity, int number);  // as type 5

// A fresh code of `number` (freed with s_Free), evaluated again: *check receives the value (-1 when
// it is 2^31 or more, the evaluator's negative code on failure), *maxDepth the deepest stack. Type 6
// codes longer than one character lose their leading '*'. Null for an invalid type, a number without
// code, or ocronAlgorithm other than 0. Any out-pointer may be null.
ZET_EXPORT char* intToOcron(int type, int* length, int* capacity, int number, int* check, int* maxDepth);

// --- evaluation --------------------------------------------------------------------------------------

// Value of a code, or a negative result code: -1 length below 1, -2 null code, -3 length differs
// from the string's, -4 no prime table or an illegal character, -5 empty stack during evaluation,
// -6 prime table too short for 'P', -7 'P' on a value below 1, then per type:
//              '*' stack  '*' overflow  '^' stack  '^' overflow  top < 1  not one value at the end
//   type 3:       -8          -9            -          -          -10           -11
//   type 4:       -8          -9           -10        -11         -12           -13
//   type 5:      -10         -11           -12        -13         -14           -15
// and for type 5 'Q': -8 fewer than two values, -9 a prime index beyond the table.
// *maxDepth (may be null) receives the deepest stack.
ZET_EXPORT long long ocron3ToLongLong(char* code, int length, int* maxDepth);
ZET_EXPORT long long ocron4ToLongLong(char* code, int length, int* maxDepth);
ZET_EXPORT long long ocron5ToLongLong(char* code, int length, int* maxDepth);
// Type 6: the chain from 1; -1 when a step leaves the table, codes -1 .. -4 as above.
ZET_EXPORT long long ocron6ToLongLong(char* code, int length, int* maxDepth);
// Type 7: the type-4 value if there is one (*logBase 0); otherwise the code is read as an exponent of
// 2 or of 2^2 and the exact integer logarithm of that value is returned (*logBase 2 when it came
// from the logarithmic evaluation, else 0); 0 with *logBase 0 when none exists. Codes -1 .. -4 as
// above for malformed input.
ZET_EXPORT long long ocron7ToLongLong(char* code, int length, int* maxDepth, int* logBase);

// The int forms: the value, -1 when it is 2^31 or more, the negative result codes unchanged.
ZET_EXPORT int ocron3ToInt(char* code, int length, int* maxDepth);
ZET_EXPORT int ocron4ToInt(char* code, int length, int* maxDepth);
ZET_EXPORT int ocron5ToInt(char* code, int length, int* maxDepth);
ZET_EXPORT int ocron6ToInt(char* code, int length, int* maxDepth);
ZET_EXPORT int ocron7ToInt(char* code, int length, int* maxDepth, int* logBase = nullptr);

// Dispatch on the type (3 .. 7); -1 for other types.
ZET_EXPORT long long ocronToLongLong(int type, char* code, int length, int* maxDepth);
ZET_EXPORT int ocronToint(int type, char* code, int length, int* maxDepth);

// Type 4 with a logarithmic fallback: a product or power beyond 64 bits whose operands are exact
// powers of 2 continues as its base-2 logarithm (*logBase = 2); '*' then adds logarithms and '^'
// multiplies the logarithm by the exponent. Extra codes: -13 'P' on a logarithmic value, -14 a
// product, -15 a power without logarithmic form. *logBase is 0 for a plain result.
ZET_EXPORT long long ocron4ToLogLongLong(char* code, int length, int* maxDepth, int* logBase);

// --- integer logarithms (0 when no exact result exists) ------------------------------------------------

// k with base^k = a.
ZET_EXPORT long long longLogFromValueWithBase(long long a, long long base);
// b * log_base(a).
ZET_EXPORT long long longLogFromPowerWithBase(long long a, long long b, long long base);
// log_base(a) + log_base(b).
ZET_EXPORT long long longLogFromProductWithBase(long long a, long long b, long long base);

// --- the evaluation stack and the growing buffers --------------------------------------------------

inline constexpr int kOcronStackSize = 128;

// Stack of kOcronStackSize entries, top at index 0. Push refuses at depth 127 (message at level 2,
// returns 0, nothing pushed), else shifts the entries up, stores the value and returns 1. Pop returns
// 0 at depth 0, else the top, shifting the rest down. Both refuse null pointers and depths outside
// 0 .. 127.
ZET_EXPORT int pushOnOcronStack(long long* stack, int* depth, long long value);
ZET_EXPORT long long popFromOcronStack(long long* stack, int* depth);

// Append to a NUL-terminated character buffer, growing it by 1.618 while position + 2 (+ the text)
// reaches the capacity; a null buffer is allocated. Return the buffer, possibly moved; when memory
// runs out the unchanged buffer is returned (with a message) and *position is not advanced.
ZET_EXPORT char* addOcronItem(char* buffer, int* position, int* capacity, char item);
ZET_EXPORT char* addOcronString(char* buffer, int* position, int* capacity, const char* text, int length);
// Append to an int vector, growing by 1.618 when position + 1 reaches the capacity, retrying with
// 1.2 times the capacity when that fails; on failure the unchanged vector is returned.
ZET_EXPORT int* addIntegerItemToOcronVector(int* vector, int* position, int* capacity, int value);
