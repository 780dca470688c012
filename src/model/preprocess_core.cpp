// Preprocessing transformations: differences and their integration, the text normalisation, and
// intervals with positions within the bar for the MIDI types.
#include "model/preprocess_core.h"

#include <cstdlib>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"
#include "zetmatrix/model/preprocessing.h"

int sGetNumberOriginalItemsToRestoreFromPreprocessed(int preprocessingType) {
  if (preprocessingType < 0) return 0;
  if (preprocessingType <= 999) return preprocessingType;
  if (zet::isMusicalType(preprocessingType)) return 1;
  return 0;
}

namespace zet {
namespace {

template <class T>
T* allocValues(long long count) {
  return static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(count > 0 ? count : 1)));
}

// d-fold first differences, coordinate by coordinate; each pass drops the last item.
template <class T>
T* differences(const T* sequence, int length, int coordinates, int order, int* newLength) {
  const long long resultLength = static_cast<long long>(length) - static_cast<long long>(order) * coordinates;
  if (resultLength < 1) return nullptr;
  T* work = allocValues<T>(length);
  if (work == nullptr) return nullptr;
  std::memcpy(work, sequence, sizeof(T) * static_cast<size_t>(length));
  int current = length;
  for (int pass = 0; pass < order; ++pass) {
    current -= coordinates;
    for (int v = 0; v < current; ++v) work[v] = static_cast<T>(work[v + coordinates] - work[v]);
  }
  *newLength = current;
  return work;
}

template <class T>
T* copyOf(const T* sequence, int length, int* newLength) {
  T* copy = allocValues<T>(length);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, sequence, sizeof(T) * static_cast<size_t>(length));
  *newLength = length;
  return copy;
}

bool isUpperCase(int v) {
  return (v >= 65 && v <= 90) || v == 138 || v == 140 || v == 149 || v == 159 || (v >= 192 && v <= 222);
}
bool isWhite(int v) { return v < 33 || v == 160; }

int* normaliseText(const int* text, int length, int* newLength) {
  int* out = allocValues<int>(length);
  if (out == nullptr) return nullptr;
  int n = 0;
  int i = 0;
  while (i < length) {
    if (!isWhite(text[i])) {
      out[n++] = text[i++];
      continue;
    }
    int j = i, lineFeeds = 0;
    while (j < length && isWhite(text[j])) lineFeeds += text[j++] == 10;
    if (lineFeeds == 0) {
      out[n++] = 32;
    } else if (lineFeeds >= 2) {
      out[n++] = 10;
    } else if (i > 0 && text[i - 1] == 45) {
      // A word broken at the line end: keep the hyphen before a capital, else join the halves.
      if (!(j < length && isUpperCase(text[j]))) {
        if (n == 0 || out[n - 1] != 45) dbPrintf(0, "da stimmt was nicht\n");
        if (n > 0) --n;
      }
    } else {
      out[n++] = 32;
    }
    i = j;
  }
  *newLength = n;
  if (n == 0) {
    std::free(out);
    return nullptr;
  }
  return out;
}

// Intervals and positions within the bar; the first item only serves as the reference.
int* musicalIntervals(const PreprocessSettings& s, const int* sequence, int length, int* newLength) {
  const int c = s.coordinates;
  const int items = length / c;
  if (items < 2) return nullptr;
  const int g = barLength(s.timeSignatureNom, s.timeSignatureDenom,
                          "getPreprocessed Sequence: illegal values for timeSignature, assuming 4/4 time signature...\n");
  long long capacity = static_cast<long long>(items) * c;
  int* out = allocValues<int>(capacity);
  if (out == nullptr) return nullptr;
  long long n = 0;
  auto ensure = [&](long long needed) -> bool {
    if (needed <= capacity) return true;
    long long grown = static_cast<long long>(static_cast<double>(capacity) * kZetGrowthFactor) + c;
    if (grown < needed) grown = needed;
    if (grown > (1LL << 29)) return false;
    int* bigger = static_cast<int*>(std::realloc(out, sizeof(int) * static_cast<size_t>(grown)));
    if (bigger == nullptr) return false;
    out = bigger;
    capacity = grown;
    return true;
  };
  for (int k = 1; k < items; ++k) {
    const int* a = sequence + static_cast<size_t>(k - 1) * c;
    const int* b = sequence + static_cast<size_t>(k) * c;
    const long long ta = a[1], tb = b[1];
    if (tb - ta >= g) {
      for (long long m = g * (ta / g + 1); m <= tb; m += g) {
        if (!ensure(n + c)) {
          std::free(out);
          return nullptr;
        }
        out[n] = kZetNotNote;
        for (int x = 1; x < c; ++x) out[n + x] = 0;
        n += c;
      }
    }
    if (!ensure(n + c)) {
      std::free(out);
      return nullptr;
    }
    const bool absolute = s.type == 1004 && b[3] == 9;
    out[n] = absolute ? b[0] : b[0] - a[0];
    out[n + 1] = static_cast<int>(((tb % g) + g) % g);
    for (int x = 2; x < c; ++x) out[n + x] = b[x];
    n += c;
  }
  *newLength = static_cast<int>(n);
  return out;
}

bool checkCoordinates(const PreprocessSettings& s, int required) {
  if (s.coordinates == required) return true;
  dbPrintf(0, "getPreProcessedSequence: preprocessing type %d needs coordinate dimension %d (is %d)\n", s.type,
           required, s.coordinates);
  return false;
}

}  // namespace

int barLength(int nom, int denom, const char* message) {
  if (nom == 0 || denom == 0) {
    dbPrintf(0, "%s", message);
    return kZetWholeNoteQuanta;
  }
  const long long g = static_cast<long long>(nom) * kZetWholeNoteQuanta / denom;
  return g > 0 && g < (1LL << 30) ? static_cast<int>(g) : kZetWholeNoteQuanta;
}

bool isRestItem(const int* item, int coordinates) {
  if (item[0] != kZetNotNote) return false;
  for (int x = 1; x < coordinates; ++x)
    if (item[x] != 0) return false;
  return true;
}

int* preprocessSequence(const PreprocessSettings& s, const int* sequence, int length, int* newLength) {
  *newLength = 0;
  if (sequence == nullptr || length <= 0) {
    dbPrintf(0, "Warning from getProcessedSequence: originalSequence is empty\n");
    return nullptr;
  }
  if (s.coordinates < 1) return nullptr;
  const int type = s.type;
  int* result = nullptr;
  if (type == 0 || type == kZetPreprocessingIdentity) {
    result = copyOf(sequence, length, newLength);
  } else if (isDifferenceType(type)) {
    result = differences(sequence, length, s.coordinates, type, newLength);
  } else if (type == kZetPreprocessingTextNormalisation) {
    if (checkCoordinates(s, 1)) result = normaliseText(sequence, length, newLength);
  } else if (isMusicalType(type)) {
    if (checkCoordinates(s, musicalCoordinates(type))) result = musicalIntervals(s, sequence, length, newLength);
  } else if (isNumberCodeType(type)) {
    result = numberCodeSequence(s, sequence, length, newLength);
  } else {
    dbPrintf(0, "getPreProcessedSequence: unknown preprocessing type %d\n", type);
  }
  if (result == nullptr) *newLength = 0;
  return result;
}

long long* preprocessSequence64(const PreprocessSettings& s, const long long* sequence, int length, int* newLength) {
  *newLength = 0;
  if (sequence == nullptr || length <= 0) {
    dbPrintf(0, "Warning from getProcessedSequence: originalSequence is empty\n");
    return nullptr;
  }
  if (s.coordinates < 1) return nullptr;
  long long* result = nullptr;
  if (s.type == 0 || s.type == kZetPreprocessingIdentity)
    result = copyOf(sequence, length, newLength);
  else if (isDifferenceType(s.type))
    result = differences(sequence, length, s.coordinates, s.type, newLength);
  else if (isNumberCodeType(s.type))
    result = numberCodeSequence64(s, sequence, length, newLength);
  if (result == nullptr) *newLength = 0;
  return result;
}

bool invertItem(const PreprocessSettings& s, int* item, const int* previous, int previousCount, int rests) {
  const int type = s.type;
  const int c = s.coordinates;
  if (type == 0 || type == kZetPreprocessingTextNormalisation || type == kZetPreprocessingIdentity) return true;
  if (isDifferenceType(type)) {
    if (previous == nullptr || previousCount < type) return false;
    // The last value of each difference row of orders 0 ... d - 1 of the last d items, summed.
    const int d = type;
    const int* last = previous + static_cast<size_t>(previousCount - d) * c;
    long long row[1000];
    for (int x = 0; x < c; ++x) {
      for (int k = 0; k < d; ++k) row[k] = last[static_cast<size_t>(k) * c + x];
      long long sum = 0;
      for (int order = 0; order < d; ++order) {
        sum += row[d - 1];
        for (int k = d - 1; k > order; --k) row[k] -= row[k - 1];
      }
      item[x] = static_cast<int>(item[x] + sum);
    }
    return true;
  }
  if (isNumberCodeType(type)) {
    // One item alone: a code string of types 1010, 1012 and 1014 is this one character.
    int value = 0;
    if (!invertNumberCode(s, item, 1, &value, "getNextOriginalObjexFromPreProcessedObjexAndOriginalSequence"))
      return false;
    item[0] = value;
    return true;
  }
  if (isMusicalType(type)) {
    if (c != musicalCoordinates(type) || previous == nullptr || previousCount < 1) return false;
    const int* last = previous + static_cast<size_t>(previousCount - 1) * c;
    const int g = barLength(s.timeSignatureNom, s.timeSignatureDenom,
                            "getNextOriginalObjecFromPreprocessedObjex: illegal values for timeSignature, assuming 4/4 "
                            "time signature...\n");
    if (!(type == 1004 && item[3] == 9)) item[0] += last[0];
    long long time = static_cast<long long>(g) * (last[1] / g) + item[1];
    // Each rest stands for a bar line crossed; without rests the item lies less than a bar after
    // the last one, so a time below it belongs to the next bar.
    if (rests > 0)
      time += static_cast<long long>(rests) * g;
    else if (time < last[1])
      time += g;
    item[1] = static_cast<int>(time);
    return true;
  }
  return false;
}

}  // namespace zet
