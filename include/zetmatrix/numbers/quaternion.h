// Quaternion arithmetic in three number types, and an exploratory search that explains each step of
// an integer sequence as a quaternion product.
//
// Records are plain values. The fifth value of the int and double forms (the squared norm) is not
// kept consistent automatically: each operation states what it writes there. Operations return a new
// record and leave their arguments unchanged, except dqNorm. A null argument counts as the zero
// quaternion. Int and 64-bit arithmetic wraps around on overflow (two's complement).
// Not thread-safe (getQuaternionSequenceFromIntegerSequence writes a fixed file).
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"

struct quaternionTag {
  int r, i, j, k;
  int norm;  // the squared norm, as each operation states
};
struct dQuaternionTag {
  double r, i, j, k;
  double norm;
};
struct lQuaternionTag {
  long long r, i, j, k;
};

// Hamilton product a * b; the fifth value is the product of the two fifth values.
ZET_EXPORT quaternionTag qMult(quaternionTag* a, quaternionTag* b);
ZET_EXPORT dQuaternionTag dqMult(dQuaternionTag* a, dQuaternionTag* b);
ZET_EXPORT lQuaternionTag lqMult(lQuaternionTag* a, lQuaternionTag* b);
// Componentwise sum / difference a - b; the fifth value is the sum of the squares of the result.
ZET_EXPORT quaternionTag qAdd(quaternionTag* a, quaternionTag* b);
ZET_EXPORT dQuaternionTag dqAdd(dQuaternionTag* a, dQuaternionTag* b);
ZET_EXPORT lQuaternionTag lqAdd(lQuaternionTag* a, lQuaternionTag* b);
ZET_EXPORT quaternionTag qSubtract(quaternionTag* a, quaternionTag* b);
ZET_EXPORT dQuaternionTag dqSubtract(dQuaternionTag* a, dQuaternionTag* b);
// Real part kept, i, j, k negated, fifth value copied.
ZET_EXPORT quaternionTag qConjug(quaternionTag* q);
ZET_EXPORT dQuaternionTag dqConjug(dQuaternionTag* q);
// (r, -i, -j, -k) / n with n = r^2 + i^2 + j^2 + k^2; fifth value = the argument's / n. The zero
// quaternion gives non-finite components.
ZET_EXPORT dQuaternionTag qInverse(quaternionTag* q);
ZET_EXPORT dQuaternionTag dqInverse(dQuaternionTag* q);
// a * inverse(b).
ZET_EXPORT dQuaternionTag qDiv(quaternionTag* a, quaternionTag* b);
ZET_EXPORT dQuaternionTag dqDiv(dQuaternionTag* a, dQuaternionTag* b);
// The int quaternion in double, fifth value included.
ZET_EXPORT dQuaternionTag dqAssign(quaternionTag* q);
// sqrt(r^2 + i^2 + j^2 + k^2) and the sum of squares without the root.
ZET_EXPORT double qAbs(quaternionTag* q);
ZET_EXPORT double dqAbs(dQuaternionTag* q);
ZET_EXPORT int qqAbs(quaternionTag* q);
ZET_EXPORT double dqqAbs(dQuaternionTag* q);
// Divides the components of *q in place by its absolute value, sets its fifth value to 1 and returns
// the absolute value (0 for a null q).
ZET_EXPORT double dqNorm(dQuaternionTag* q);

// Prints the triple q * factor = result with the sums of squares of their i, j, k parts to `file`
// (skipped when null) and to standard output.
ZET_EXPORT void printBestQ(FILE* file, quaternionTag q, quaternionTag factor, quaternionTag result);

// For each step sequence[p] -> sequence[p + 1] from startIndex on, searches the quaternions
// q = (x, a, b, c) and factors f with all of a, b, c, f0 .. f3 in -range .. range whose product has
// real part sequence[p + 1] and i, j, k parts within range, counts them and reports the one of least
// a^2 + b^2 + c^2 + f1^2 + f2^2 + f3^2 (the first in loop order among equals). Writes the report to
// "./QuaternionDebug.txt" (overwritten) and standard output. Cost: (2 range + 1)^7 products per step.
// Returns 0; -1 (with a message, nothing searched) for a null sequence, a negative length, start index
// or range, or a debug file that cannot be created.
ZET_EXPORT int getQuaternionSequenceFromIntegerSequence(int* sequence, int length, int startIndex, int range);
