// Gocron codes: the Gödel numbers of ocron codes, code sequences, ordering and code files.
//
// The Gödel number of a code reads it as a number in the base of its type (gocron parameters), the
// last character weighing 1; each letter contributes its digit value (gocronASTERISKValue for '*',
// gocronPValue for 'P', gocronTWOValue for '2', gocronPOWValue for '^', gocronQValue for 'Q').
// Type 7 codes take part over the letters '2', 'P' and '^', '^' weighing gocronASTERISKValue, so that
// a type-7 Gödel number decodes to the code it came from.
//
// Returned arrays and strings are fresh systemMalloc blocks the caller frees with s_Free.
// Not thread-safe.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/numbers/gocron_parameters.h"

// One number with its Gödel number and its rank in Gödel order; fields in this order.
struct naturalNumberGocronCodeTag {
  int number;
  long long gocron;
  int rank;
};

// --- Gödel numbers -----------------------------------------------------------------------------------

// The Gödel number of a code of `length` characters; -1 for an invalid type, length below 1, a null
// code, a character outside the type's letters, or a number beyond 64 bits.
ZET_EXPORT long long ocronToGocron(int type, const char* code, int length);
// The code of a Gödel number (fresh string, *length its length, may be null); null for an invalid
// type, a negative number or a base below 2. Gödel number 0 gives "*" (type 7: "^"). Digits without
// a letter become '?' (type 6 skips them).
ZET_EXPORT char* gocronToOcron(int type, long long gocron, int* length);
// The Gödel number of intToOcron(type, number); -1 when there is no code (intToGocron also when the
// Gödel number does not fit in 31 bits).
ZET_EXPORT int intToGocron(int type, int number);
ZET_EXPORT long long intToLongLongGocron(int type, int number);
// Decodes a Gödel number and evaluates the code with the type's evaluator (negative result codes
// pass through); gocronToInt gives -1 for values of 2147483647 and above.
ZET_EXPORT int gocronToInt(int type, long long gocron);
ZET_EXPORT long long gocronToLongLong(int type, long long gocron);
// 1 for the code "2"; otherwise 2^(length - 1) - 1 when every character after the first is a letter;
// -1 for an invalid type, another character, length below 1 or above 63.
ZET_EXPORT long long ocronToGocron1(int type, const char* code, int length);
// Four bit masks (fresh array of 4 long long): for types 3, 4 and 7, reading from the last character
// (bit 0) to the second, bit k marks '2' in mask 0 (halved afterwards), '*' in mask 1, 'P' in mask 2,
// '^' in mask 3. "2" alone gives (1, 0, 0, 0); length 0 or another single character all zero, as do
// types 5, 6 and invalid types; another character or more than 63 bits all -1. Null without memory.
ZET_EXPORT long long* ocronToLQGocron(int type, const char* code, int length);

// --- sequences ------------------------------------------------------------------------------------------

// The codes of `count` numbers, one int per character, each code followed by `separator` when it is
// not 0. Numbers whose code does not evaluate back to them are skipped with a message; a number
// without any code ends the conversion (message). With a list file name (not null, not empty) the
// file is written with a header line and one line per code; a list file that cannot be created
// fails the call. Returns the sequence with *length items, or null (with *length 0) for no items, an
// invalid type, bad arguments or a failure.
ZET_EXPORT int* createOcronSequenceFromIntegerSequence(int* numbers, int count, int type, int* length, int separator,
                                                       char* listFile);
// The same with the process-wide ocronType and ocronEndSymbol, no list.
ZET_EXPORT int* createOcronSequenceFromIntegerSequenceUseGlobalPars(int* numbers, int count, int* length);

// The Gödel numbers of the codes in a code sequence split at `separator` (empty pieces are skipped).
// *status: 1 done, 0 empty input, -1 invalid type, -2 an item that is neither the separator nor a
// letter of the type (message), -3 the list file cannot be created, -4 no memory. *maxGocron receives
// the largest Gödel number. All out-pointers may be null.
ZET_EXPORT long long* createGoedelSequenceFromOcronSequence(int type, int* codes, int count, int separator,
                                                            int* numberOfCodes, int* status, long long* maxGocron,
                                                            char* listFile);
ZET_EXPORT long long* createGoedelSequenceFromOcronSequenceUseGlobalPars(int* codes, int count, int* numberOfCodes);
ZET_EXPORT long long* createLongLongGoedelSequenceFromIntegerSequenceUseGlobalPars(int* numbers, int count,
                                                                                   int* numberOfCodes);
// As above with int values, -1 for a Gödel number above 2147483647.
ZET_EXPORT int* createGoedelSequenceFromIntegerSequenceUseGlobalPars(int* numbers, int count, int* numberOfCodes);

// The entries of `codes` up to and including the first `endSymbol` among the first
// min(maxItems, 32768) entries, as a fresh string; *length its length. Null when none is found.
// REQUIRES: codes holds at least that many readable entries or the end symbol before its end.
ZET_EXPORT char* getOcronStringFromOcronIntArray(int* codes, int endSymbol, int* length, int maxItems = 32768);

// Reads a code file into int items: leading whitespace (tab, line feed, carriage return, blank) is
// skipped, every further run of it becomes one `separator` item when separator > 0, the letters
// '*' '2' 'P' 'Q' '^' become items. Stops at the end (status 1), after maxItems items (0 or
// negative: no limit; status 1), or at any other character, which is stored as the last item
// (status 0). Status -1: cannot open, -2: no memory, -3: nothing but whitespace. *count receives
// the number of items.
ZET_EXPORT int* readIntegerSequenceFromASCIOcronFile(char* path, int maxItems, int separator, int* count,
                                                     int* status);

// --- ordering ------------------------------------------------------------------------------------------

// One record per number (number, Gödel number of its code or -1, rank in ascending Gödel order),
// sorted by number. Null for an invalid type ("createGocronCodeIndices: wrong ocronType"), no
// numbers, or no memory.
ZET_EXPORT naturalNumberGocronCodeTag* createGocronCodeIndices(int type, int* numbers, int count);
// Iterative quicksorts of records[0 .. last] (middle pivot, at most 500 pending ranges: the larger
// part waits, so 64 would do). Return 1, 0 for a null array.
ZET_EXPORT int gocronQsortByGocronCode(int last, naturalNumberGocronCodeTag* records);
ZET_EXPORT int gocronQsortByNumber(int last, naturalNumberGocronCodeTag* records);
ZET_EXPORT void swopGocronCode(naturalNumberGocronCodeTag* a, naturalNumberGocronCodeTag* b);
ZET_EXPORT void swopll(long long* a, long long* b);

// Replaces the code by the code of the next Gödel number (an empty code by the letter of digit 0).
// The new code must fit with its terminator into `capacity` bytes, else the code stays. Returns 1,
// -1 for a null code or length, capacity <= 0, no letter of digit 0, or a failed conversion.
ZET_EXPORT int incrementOcron(int type, char* code, int capacity, int* length);
