// The preprocessing transformations themselves, free of any matrix: forward over a whole flat
// sequence and the inversion of one item. ZetMatrixMedium supplies the submatrix's settings.
//
// Every forward function returns a new malloc'd array (the caller frees it) and its length in
// values, or null with length 0. Not thread-safe (messages go through dbPrintf).
#pragma once

#include <cstdint>
#include <vector>

#include "zetmatrix/model/ZetMatrixMediumInfo.h"

namespace zet {

struct PreprocessSettings {
  int type = 0;
  int coordinates = 1;
  int timeSignatureNom = 4;
  int timeSignatureDenom = 4;
  // Number codes (types 1010 ... 1016): the code type and the value that ends each code.
  int ocronType = 4;
  int ocronEndSymbol = 10;
};

// The bar length in quanta (12288 per whole note); 4/4 with `message` when a value is 0.
int barLength(int nom, int denom, const char* message);

inline bool isDifferenceType(int type) { return type >= 1 && type <= 999; }
inline bool isMusicalType(int type) { return type >= 1002 && type <= 1004; }
inline bool isNumberCodeType(int type) { return type >= 1010 && type <= 1020; }
// The coordinate dimension a musical type works on (2, 3 or 4).
inline int musicalCoordinates(int type) { return type - 1000; }
// A rest item of the musical types: the rest marker in the first coordinate, zeros elsewhere.
bool isRestItem(const int* item, int coordinates);

// The text normalisation's classes of values: white space (a run of it becomes one space, or a
// line feed for two or more line feeds) and the capitals that keep a hyphen at a line end.
inline bool isTextWhite(int v) { return v < 33 || v == 160; }
bool isTextUpperCase(int v);

// The most values the musical transformation writes before it gives up.
inline constexpr long long kMaxMusicalValues = 1LL << 29;

// The musical transformation of the pair (a, b) of consecutive items, whose bar is g quanta long:
// a rest item for every bar line after a's bar up to b's time, then the interval item (the pitch
// difference, or b's pitch for drums with type 1004; b's position within its bar; b's other
// values). emit(const int* item) takes each item and returns false to stop; false then.
template <class Emit>
bool musicalPair(const PreprocessSettings& s, int g, const int* a, const int* b, Emit emit) {
  const int c = s.coordinates;
  int item[8] = {};
  const long long ta = a[1], tb = b[1];
  if (tb - ta >= g) {
    for (long long m = g * (ta / g + 1); m <= tb; m += g) {
      item[0] = kZetNotNote;
      for (int x = 1; x < c; ++x) item[x] = 0;
      if (!emit(static_cast<const int*>(item))) return false;
    }
  }
  const bool absolute = s.type == 1004 && b[3] == 9;
  item[0] = absolute ? b[0] : b[0] - a[0];
  item[1] = static_cast<int>(((tb % g) + g) % g);
  for (int x = 2; x < c; ++x) item[x] = b[x];
  return emit(static_cast<const int*>(item));
}

// Forward preprocessing of a flat int32 sequence of `length` values.
int* preprocessSequence(const PreprocessSettings& settings, const int* sequence, int length, int* newLength);
// The same on 64-bit values (types 0 ... 999, 1001 and 1016 ... 1020).
long long* preprocessSequence64(const PreprocessSettings& settings, const long long* sequence, int length,
                                int* newLength);

// preprocessSequence for the types whose result can be extended item by item (none, identity,
// differences, the text normalisation, the musical types with valid settings; false for every
// other type and where the result is empty, without messages), with marks[k] for each original
// item k: the value at which the preprocessed form of the items from k on starts within the
// result (it is the rest of the result), or -1 where it is not a rest of the result.
bool preprocessWithMarks(const PreprocessSettings& settings, const int* sequence, int length,
                         std::vector<int>& processed, std::vector<int>& marks);

// Inverts one preprocessed item in place. `previous` points at the last `restore count` original
// items (item-major, C values each; the last one ends at previous + count x C). `rests` is the
// number of rest items that came right before the item (musical types only). Returns false for
// types without an inversion here.
bool invertItem(const PreprocessSettings& settings, int* item, const int* previous, int previousCount, int rests);

// ---- number codes (preprocess_number_codes.cpp) ----

// Types 1010, 1012, 1014: the preprocessed sequence holds code characters, each code ended by the
// end symbol, so one original value spans a run of items.
inline bool isOcronStringType(int type) { return type == 1010 || type == 1012 || type == 1014; }
// 1 when the ocron type suits the preprocessing type: 3 ... 5 for 1010 and 1011, 6 for 1012 and
// 1013, 7 for 1014 and 1015, 3 ... 7 for every other type.
int ocronTypeSuits(int preProcessingType, int ocronType);
// Forward recoding of a whole sequence (C = 1). Every value must be carried one to one by the
// code: a value the code cannot carry refuses the whole sequence with a message (null).
int* numberCodeSequence(const PreprocessSettings& settings, const int* sequence, int length, int* newLength);
long long* numberCodeSequence64(const PreprocessSettings& settings, const long long* sequence, int length,
                                int* newLength);
// The original value of one preprocessed value (types 1011, 1013, 1015 ... 1020) or of one code run
// of `runLength` characters (1010, 1012, 1014; the run need not hold the end symbol). `operation`
// names the caller in the messages. False when there is none.
bool invertNumberCode(const PreprocessSettings& settings, const int* run, int runLength, int* value,
                      const char* operation);

}  // namespace zet
