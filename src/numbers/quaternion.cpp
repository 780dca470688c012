// Quaternion arithmetic. Int and 64-bit forms compute in unsigned arithmetic so that overflow wraps
// instead of being undefined.
#include <cmath>
#include <cstdint>

#include "zetmatrix/numbers/quaternion.h"

namespace {

// Zero values that stand in for null arguments, so each operation below treats a null pointer as
// the zero quaternion.
const quaternionTag kZeroQ = {0, 0, 0, 0, 0};
const dQuaternionTag kZeroDQ = {0, 0, 0, 0, 0};
const lQuaternionTag kZeroLQ = {0, 0, 0, 0};

// Returns a reference either to *q or to the zero constant, so a null input is never dereferenced.
const quaternionTag& orZero(const quaternionTag* q) { return q != nullptr ? *q : kZeroQ; }
const dQuaternionTag& orZero(const dQuaternionTag* q) { return q != nullptr ? *q : kZeroDQ; }
const lQuaternionTag& orZero(const lQuaternionTag* q) { return q != nullptr ? *q : kZeroLQ; }

// Wrapping arithmetic on the int forms.
template <typename T, typename U>
T wrap(U value) {
  // Only converts back to the signed type; the unsigned arithmetic has already wrapped modulo 2^32
  // or 2^64 before this cast.
  return static_cast<T>(value);
}
uint32_t u32(int v) { return static_cast<uint32_t>(v); }
uint64_t u64(long long v) { return static_cast<uint64_t>(v); }

// Squared length r*r + i*i + j*j + k*k, taken modulo 2^32 in the int form.
int sumOfSquares(const quaternionTag& q) {
  return wrap<int>(u32(q.r) * u32(q.r) + u32(q.i) * u32(q.i) + u32(q.j) * u32(q.j) + u32(q.k) * u32(q.k));
}
double sumOfSquares(const dQuaternionTag& q) { return q.r * q.r + q.i * q.i + q.j * q.j + q.k * q.k; }

}  // namespace

// Hamilton product a*b, which does not commute: for a = i and b = j, q.k = a.i*b.j = 1, while
// swapping the arguments gives q.k = -a.j*b.i = -1.
quaternionTag qMult(quaternionTag* pa, quaternionTag* pb) {
  const quaternionTag& a = orZero(pa);
  const quaternionTag& b = orZero(pb);
  quaternionTag q;
  q.r = wrap<int>(u32(a.r) * u32(b.r) - u32(a.i) * u32(b.i) - u32(a.j) * u32(b.j) - u32(a.k) * u32(b.k));
  q.i = wrap<int>(u32(a.r) * u32(b.i) + u32(a.i) * u32(b.r) + u32(a.j) * u32(b.k) - u32(a.k) * u32(b.j));
  q.j = wrap<int>(u32(a.r) * u32(b.j) - u32(a.i) * u32(b.k) + u32(a.j) * u32(b.r) + u32(a.k) * u32(b.i));
  q.k = wrap<int>(u32(a.r) * u32(b.k) + u32(a.i) * u32(b.j) - u32(a.j) * u32(b.i) + u32(a.k) * u32(b.r));
  // The norm is the product of the two stored norm fields rather than one recomputed from the
  // components, so it is only as accurate as the inputs' norms.
  q.norm = wrap<int>(u32(a.norm) * u32(b.norm));
  return q;
}

dQuaternionTag dqMult(dQuaternionTag* pa, dQuaternionTag* pb) {
  const dQuaternionTag& a = orZero(pa);
  const dQuaternionTag& b = orZero(pb);
  dQuaternionTag q;
  q.r = a.r * b.r - a.i * b.i - a.j * b.j - a.k * b.k;
  q.i = a.r * b.i + a.i * b.r + a.j * b.k - a.k * b.j;
  q.j = a.r * b.j - a.i * b.k + a.j * b.r + a.k * b.i;
  q.k = a.r * b.k + a.i * b.j - a.j * b.i + a.k * b.r;
  q.norm = a.norm * b.norm;
  return q;
}

// Same product in 64-bit wrapping arithmetic; unlike the other forms, no norm is set.
lQuaternionTag lqMult(lQuaternionTag* pa, lQuaternionTag* pb) {
  const lQuaternionTag& a = orZero(pa);
  const lQuaternionTag& b = orZero(pb);
  lQuaternionTag q;
  q.r = wrap<long long>(u64(a.r) * u64(b.r) - u64(a.i) * u64(b.i) - u64(a.j) * u64(b.j) - u64(a.k) * u64(b.k));
  q.i = wrap<long long>(u64(a.r) * u64(b.i) + u64(a.i) * u64(b.r) + u64(a.j) * u64(b.k) - u64(a.k) * u64(b.j));
  q.j = wrap<long long>(u64(a.r) * u64(b.j) - u64(a.i) * u64(b.k) + u64(a.j) * u64(b.r) + u64(a.k) * u64(b.i));
  q.k = wrap<long long>(u64(a.r) * u64(b.k) + u64(a.i) * u64(b.j) - u64(a.j) * u64(b.i) + u64(a.k) * u64(b.r));
  return q;
}

quaternionTag qAdd(quaternionTag* pa, quaternionTag* pb) {
  const quaternionTag& a = orZero(pa);
  const quaternionTag& b = orZero(pb);
  quaternionTag q = {wrap<int>(u32(a.r) + u32(b.r)), wrap<int>(u32(a.i) + u32(b.i)), wrap<int>(u32(a.j) + u32(b.j)),
                     wrap<int>(u32(a.k) + u32(b.k)), 0};
  // Addition recomputes the norm as the squared length of the sum, whereas multiplication
  // multiplies the stored norms.
  q.norm = sumOfSquares(q);
  return q;
}

dQuaternionTag dqAdd(dQuaternionTag* pa, dQuaternionTag* pb) {
  const dQuaternionTag& a = orZero(pa);
  const dQuaternionTag& b = orZero(pb);
  dQuaternionTag q = {a.r + b.r, a.i + b.i, a.j + b.j, a.k + b.k, 0};
  q.norm = sumOfSquares(q);
  return q;
}

lQuaternionTag lqAdd(lQuaternionTag* pa, lQuaternionTag* pb) {
  const lQuaternionTag& a = orZero(pa);
  const lQuaternionTag& b = orZero(pb);
  return {wrap<long long>(u64(a.r) + u64(b.r)), wrap<long long>(u64(a.i) + u64(b.i)),
          wrap<long long>(u64(a.j) + u64(b.j)), wrap<long long>(u64(a.k) + u64(b.k))};
}

quaternionTag qSubtract(quaternionTag* pa, quaternionTag* pb) {
  const quaternionTag& a = orZero(pa);
  const quaternionTag& b = orZero(pb);
  // Subtraction wraps, so INT_MIN - 1 in a component yields INT_MAX.
  quaternionTag q = {wrap<int>(u32(a.r) - u32(b.r)), wrap<int>(u32(a.i) - u32(b.i)), wrap<int>(u32(a.j) - u32(b.j)),
                     wrap<int>(u32(a.k) - u32(b.k)), 0};
  q.norm = sumOfSquares(q);
  return q;
}

dQuaternionTag dqSubtract(dQuaternionTag* pa, dQuaternionTag* pb) {
  const dQuaternionTag& a = orZero(pa);
  const dQuaternionTag& b = orZero(pb);
  dQuaternionTag q = {a.r - b.r, a.i - b.i, a.j - b.j, a.k - b.k, 0};
  q.norm = sumOfSquares(q);
  return q;
}

quaternionTag qConjug(quaternionTag* pq) {
  const quaternionTag& q = orZero(pq);
  // Negates through 0u - x, so a component equal to INT_MIN stays INT_MIN; the norm is passed
  // through unchanged.
  return {q.r, wrap<int>(0u - u32(q.i)), wrap<int>(0u - u32(q.j)), wrap<int>(0u - u32(q.k)), q.norm};
}

dQuaternionTag dqConjug(dQuaternionTag* pq) {
  const dQuaternionTag& q = orZero(pq);
  return {q.r, -q.i, -q.j, -q.k, q.norm};
}

// The inverse is the conjugate divided by the squared length: for (0, 2, 0, 0) the squared length
// is 4 and the inverse is (0, -0.5, 0, 0). The stored norm is divided by the same amount.
dQuaternionTag dqInverse(dQuaternionTag* pq) {
  const dQuaternionTag& q = orZero(pq);
  const double n = sumOfSquares(q);
  return {q.r / n, -q.i / n, -q.j / n, -q.k / n, q.norm / n};
}

dQuaternionTag dqAssign(quaternionTag* pq) {
  const quaternionTag& q = orZero(pq);
  return {static_cast<double>(q.r), static_cast<double>(q.i), static_cast<double>(q.j), static_cast<double>(q.k),
          static_cast<double>(q.norm)};
}

// Converts to double before inverting, because an integer quaternion's inverse generally has
// fractional components.
dQuaternionTag qInverse(quaternionTag* q) {
  dQuaternionTag d = dqAssign(q);
  return dqInverse(&d);
}

// Right division a * b^-1; since products do not commute, this can differ from b^-1 * a.
dQuaternionTag dqDiv(dQuaternionTag* a, dQuaternionTag* b) {
  dQuaternionTag inverse = dqInverse(b);
  return dqMult(a, &inverse);
}

dQuaternionTag qDiv(quaternionTag* a, quaternionTag* b) {
  dQuaternionTag da = dqAssign(a);
  dQuaternionTag inverse = qInverse(b);
  return dqMult(&da, &inverse);
}

double qAbs(quaternionTag* q) {
  dQuaternionTag d = dqAssign(q);
  return std::sqrt(sumOfSquares(d));
}
double dqAbs(dQuaternionTag* q) { return std::sqrt(sumOfSquares(orZero(q))); }
// Squared length without the root, wrapping modulo 2^32 as in the int form.
int qqAbs(quaternionTag* q) { return sumOfSquares(orZero(q)); }
double dqqAbs(dQuaternionTag* q) { return sumOfSquares(orZero(q)); }

// Scales q in place to unit length and returns the length it had; a null q returns 0 and changes
// nothing.
double dqNorm(dQuaternionTag* q) {
  if (q == nullptr) return 0;
  const double absolute = dqAbs(q);
  q->r /= absolute;
  q->i /= absolute;
  q->j /= absolute;
  q->k /= absolute;
  q->norm = 1;
  return absolute;
}
