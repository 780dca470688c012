// The preprocessing transformations themselves, free of any matrix: forward over a whole flat
// sequence and the inversion of one item. ZetMatrixMedium supplies the submatrix's settings.
//
// Every forward function returns a new malloc'd array (the caller frees it) and its length in
// values, or null with length 0. Not thread-safe (messages go through dbPrintf).
#pragma once

#include <cstdint>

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

// Forward preprocessing of a flat int32 sequence of `length` values.
int* preprocessSequence(const PreprocessSettings& settings, const int* sequence, int length, int* newLength);
// The same on 64-bit values (types 0 ... 999, 1001 and 1016 ... 1020).
long long* preprocessSequence64(const PreprocessSettings& settings, const long long* sequence, int length,
                                int* newLength);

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
