// Expansion of 32-bit and 64-bit item values into plain indices.
//
// With M the maximal matrix index, a 32-bit value v becomes (v / M, v mod M) and a 64-bit value
// becomes its four base-M digits (v / M^3, (v mod M^3) / M^2, (v mod M^3 mod M^2) / M, v mod M),
// with truncating division. The expanded vector lives in an inline buffer for the usual short
// vectors so that the lookups stay free of heap allocation.
#pragma once

#include <cstdlib>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

namespace zet {

class WideIndexVector {
 public:
  // REQUIRES: modulus > 0, values != nullptr when count > 0, count >= 0.
  static WideIndexVector from32(const int* values, int count, int modulus) {
    WideIndexVector v(2 * count);
    for (int i = 0; i < count; ++i) {
      v.data_[2 * i] = values[i] / modulus;
      v.data_[2 * i + 1] = values[i] % modulus;
    }
    return v;
  }
  static WideIndexVector from64(const long long* values, int count, int modulus) {
    WideIndexVector v(4 * count);
    const long long m = modulus, m2 = m * m, m3 = m2 * m;
    for (int i = 0; i < count; ++i) {
      const long long x = values[i];
      v.data_[4 * i] = static_cast<int>(x / m3);
      v.data_[4 * i + 1] = static_cast<int>((x % m3) / m2);
      v.data_[4 * i + 2] = static_cast<int>((x % m3 % m2) / m);
      v.data_[4 * i + 3] = static_cast<int>(x % m);
    }
    return v;
  }

  WideIndexVector(WideIndexVector&& other) noexcept : length_(other.length_), heap_(std::move(other.heap_)) {
    if (heap_.empty()) {
      for (int i = 0; i < length_; ++i) inline_[i] = other.inline_[i];
      data_ = inline_;
    } else {
      data_ = heap_.data();
    }
  }

  WideIndexVector() : length_(0), data_(inline_) {}
  WideIndexVector& operator=(WideIndexVector&& other) noexcept {
    length_ = other.length_;
    heap_ = std::move(other.heap_);
    if (heap_.empty()) {
      for (int i = 0; i < length_; ++i) inline_[i] = other.inline_[i];
      data_ = inline_;
    } else {
      data_ = heap_.data();
    }
    return *this;
  }

  int* data() { return data_; }
  int length() const { return length_; }

 private:
  explicit WideIndexVector(int length) : length_(length) {
    if (length <= kInline) {
      data_ = inline_;
    } else {
      heap_.resize(static_cast<size_t>(length));
      data_ = heap_.data();
    }
  }
  static constexpr int kInline = 64;
  int length_;
  int inline_[kInline];
  std::vector<int> heap_;
  int* data_;
};

enum class WideStatus { kReady, kWrongDimension, kBadInput };

// Checks a 32-bit (int, coordinate dimension 2) or 64-bit (long long, coordinate dimension 4)
// operation against the current submatrix and expands its values into *out. A wrong coordinate
// dimension prints "error from <operation>: illegal coordinate dimension. Please set to <d>!".
template <class T>
WideStatus prepareWide(const ZetMatrixBaseInfo* info, const T* values, int count, const char* operation,
                       WideIndexVector* out) {
  constexpr int dimension = sizeof(T) == sizeof(long long) ? 4 : 2;
  if (info == nullptr || info->getCoordinateDimension() != dimension) {
    dbPrintf(0, "error from %s: illegal coordinate dimension. Please set to %d!\n", operation, dimension);
    return WideStatus::kWrongDimension;
  }
  const int modulus = info->getMaximalMatrixIndex();
  if (count < 0 || count > 4096 || (count > 0 && values == nullptr) || modulus <= 0) {
    dbPrintf(0, "error from %s: illegal values (count %d, maximal matrix index %d)\n", operation, count, modulus);
    return WideStatus::kBadInput;
  }
  if constexpr (sizeof(T) == sizeof(long long))
    *out = WideIndexVector::from64(values, count, modulus);
  else
    *out = WideIndexVector::from32(values, count, modulus);
  return WideStatus::kReady;
}

}  // namespace zet
