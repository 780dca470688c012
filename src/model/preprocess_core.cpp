// Preprocessing transformations: differences and their integration, the text normalisation, and
// intervals with positions within the bar for the MIDI types.
#include "model/preprocess_core.h"

#include <cstdlib>
#include <cstring>
#include <vector>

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

// `marks` (may be null): for each original item, the number of values written before it when it
// is not white (the normalisation of the text from that item on is the result from there on), -1
// for white items.
int* normaliseText(const int* text, int length, int* newLength, int* marks = nullptr) {
  int* out = allocValues<int>(length);
  if (out == nullptr) return nullptr;
  int n = 0;
  int i = 0;
  while (i < length) {
    if (!isTextWhite(text[i])) {
      if (marks != nullptr) marks[i] = n;
      out[n++] = text[i++];
      continue;
    }
    int j = i, lineFeeds = 0;
    while (j < length && isTextWhite(text[j])) {
      if (marks != nullptr) marks[j] = -1;
      lineFeeds += text[j++] == 10;
    }
    if (lineFeeds == 0) {
      out[n++] = 32;
    } else if (lineFeeds >= 2) {
      out[n++] = 10;
    } else if (i > 0 && text[i - 1] == 45) {
      // A word broken at the line end: keep the hyphen before a capital, else join the halves.
      if (!(j < length && isTextUpperCase(text[j]))) {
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

// Intervals and positions within the bar; the first item only serves as the reference. `marks`
// (may be null): for each original item k, the number of values written up to the items of the
// pair (k, k + 1) (the intervals of the items from k on are the result from there on).
int* musicalIntervals(const PreprocessSettings& s, const int* sequence, int length, int* newLength,
                      int* marks = nullptr) {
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
    if (grown > kMaxMusicalValues) return false;
    int* bigger = static_cast<int*>(std::realloc(out, sizeof(int) * static_cast<size_t>(grown)));
    if (bigger == nullptr) return false;
    out = bigger;
    capacity = grown;
    return true;
  };
  if (marks != nullptr) marks[0] = 0;
  for (int k = 1; k < items; ++k) {
    const bool ok = musicalPair(s, g, sequence + static_cast<size_t>(k - 1) * c, sequence + static_cast<size_t>(k) * c,
                                [&](const int* item) {
                                  if (!ensure(n + c)) return false;
                                  for (int x = 0; x < c; ++x) out[n + x] = item[x];
                                  n += c;
                                  return true;
                                });
    if (!ok) {
      std::free(out);
      return nullptr;
    }
    if (marks != nullptr) marks[k] = static_cast<int>(n);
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

bool isTextUpperCase(int v) {
  return (v >= 65 && v <= 90) || v == 138 || v == 140 || v == 149 || v == 159 || (v >= 192 && v <= 222);
}

bool preprocessWithMarks(const PreprocessSettings& s, const int* sequence, int length, std::vector<int>& processed,
                         std::vector<int>& marks) {
  processed.clear();
  marks.clear();
  const int c = s.coordinates;
  if (sequence == nullptr || length <= 0 || c < 1 || length % c != 0) return false;
  const int items = length / c;
  int n = 0;
  int* out = nullptr;
  if (s.type == 0 || s.type == kZetPreprocessingIdentity || isDifferenceType(s.type)) {
    // Item k starts the result at value k x C; differences drop the last `order` items.
    out = s.type == 0 || s.type == kZetPreprocessingIdentity ? copyOf(sequence, length, &n)
                                                             : differences(sequence, length, c, s.type, &n);
    if (out != nullptr) {
      marks.resize(static_cast<size_t>(items));
      for (int k = 0; k < items; ++k) marks[static_cast<size_t>(k)] = k * c;
    }
  } else if (s.type == kZetPreprocessingTextNormalisation && c == 1) {
    marks.resize(static_cast<size_t>(items));
    out = normaliseText(sequence, length, &n, marks.data());
  } else if (isMusicalType(s.type) && c == musicalCoordinates(s.type) && s.timeSignatureNom != 0 &&
             s.timeSignatureDenom != 0) {
    marks.resize(static_cast<size_t>(items));
    out = musicalIntervals(s, sequence, length, &n, marks.data());
  }
  if (out == nullptr || n <= 0) {
    std::free(out);
    marks.clear();
    return false;
  }
  processed.assign(out, out + n);
  std::free(out);
  return true;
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
