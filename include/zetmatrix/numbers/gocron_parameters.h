// The process-wide ocron and gocron parameters.
//
// One set per process, used by the code generators, the Gödel number conversions and the sequence
// builders. The matrix level mirrors these values per submatrix and copies a record in with
// setGlobalGocronParameters. A process setting: the library only reads it, so set it before other
// threads use the number codes.
#pragma once

#include "zetmatrix/export.h"

// Ten int32 fields in this order (the file form of a parameter record relies on it).
struct gocronParametersTag {
  int ocronType;            // code type, 3 .. 7 are usable (default 4)
  int ocronEndSymbol;       // separates codes in sequences and ends a code in the evaluators (10)
  int ocronAlgorithm;       // 0: recursive generation, the only one there is
  int gocronAlgorithm;      // 0
  int gocronNumberBase;     // base of the Gödel numbers; 0: the type's default (3, 4, 5, 2, 3)
  int gocronASTERISKValue;  // digit of '*' (0); for type 7 also the digit of '^'
  int gocronPValue;         // digit of 'P' (1)
  int gocronTWOValue;       // digit of '2' (2)
  int gocronPOWValue;       // digit of '^' (3)
  int gocronQValue;         // digit of 'Q' (4)
};
static_assert(sizeof(gocronParametersTag) == 40, "ten int32 fields");

// Copies all ten fields, then resets out-of-range values (with a message): ocronType above 10 to 4,
// ocronAlgorithm and gocronAlgorithm above 10 to 0, gocronNumberBase above 256 to 0 (each compared
// unsigned, so negative values are reset too). Returns 1, or 0 for a null record.
ZET_EXPORT int setGlobalGocronParameters(gocronParametersTag* parameters);
// The process-wide set (library-owned; writes through the pointer bypass the checks).
ZET_EXPORT gocronParametersTag* getGlobalGocronParameters();
// Restores the defaults 4, 10, 0, 0, 0, 0, 1, 2, 3, 4.
ZET_EXPORT void setGlobalGocronParametersToDefaults();

// 1 for the code types 3 .. 7, else 0.
ZET_EXPORT int isOcronTypeSupported(int type);
// The Gödel number base of a type: gocronNumberBase, or the type's default when that is 0; 0 for an
// invalid type.
ZET_EXPORT int getGocronNumberBase(int type);
