// Code sequences and Gödel sequences built from integer series, with their optional list files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/gocron.h"
#include "zetmatrix/numbers/ocron.h"

namespace {

// A null or empty name means no list file is written.
bool wantsList(const char* listFile) { return listFile != nullptr && listFile[0] != '\0'; }

template <typename T>
T* freshArray(const std::vector<T>& items, const char* operation) {
  // An empty vector yields null, so callers cannot tell "nothing produced" from a failed
  // allocation by the pointer alone.
  if (items.empty()) return nullptr;
  T* copy = static_cast<T*>(systemMalloc(items.size() * sizeof(T)));
  if (copy == nullptr) {
    dbPrintf(0, "%s: not enough memory for %d items\n", operation, static_cast<int>(items.size()));
    return nullptr;
  }
  std::memcpy(copy, items.data(), items.size() * sizeof(T));
  return copy;
}

// The letters of a type's codes in a code sequence.
const char* sequenceLetters(int type) {
  switch (type) {
    case 3: return "*2P";
    case 4: return "*2P^";
    case 5: return "*2P^Q";
    case 6: return "*P";
    case 7: return "2P^";
    default: return nullptr;
  }
}

}  // namespace

// Each number goes through intToOcron, and each character of its code is pushed as an int,
// followed by the separator unless it is 0. For example, 4 with type 3 and separator 10 factors as
// 2^2 and gives "22*", so the sequence gets {'2','2','*',10}. Numbers whose code evaluates back to
// a different value, or whose reported length disagrees with strlen, are skipped with a message.
int* createOcronSequenceFromIntegerSequence(int* numbers, int count, int type, int* length, int separator,
                                            char* listFile) {
  if (length != nullptr) *length = 0;
  dbPrintf(2, "ocronType: %d\n", type);
  if (!isOcronTypeSupported(type)) {
    dbPrintf(0, "createOcronSequenceFromIntegerSequence: illegal ocron type %d\n", type);
    return nullptr;
  }
  if (numbers == nullptr || count <= 0) {
    dbPrintf(0, "createOcronSequenceFromIntegerSequence: no numbers given\n");
    return nullptr;
  }
  FILE* list = nullptr;
  if (wantsList(listFile)) {
    list = std::fopen(listFile, "wb");
    if (list == nullptr) {
      dbPrintf(0, "createOcronSequenceFromIntegerSequence: cannot create list file %s\n", listFile);
      return nullptr;
    }
    std::fprintf(list, "ocron%d: %d items\n", type, count);
  }
  std::vector<int> sequence;
  sequence.reserve(128);
  int deepest = 0;
  for (int n = 0; n < count; ++n) {
    int codeLength = 0, check = 0, depth = 0;
    // A null capacity is accepted here because only the code and its length are used.
    char* code = intToOcron(type, &codeLength, nullptr, numbers[n], &check, &depth);
    if (code == nullptr) {
      dbPrintf(0, "Error from getOcronSequenceFromIntegerSequence: illegal number (%d)!\n", numbers[n]);
      // Codes appended before the failing number are still returned.
      break;  // a number without code ends the conversion
    }
    deepest = std::max(deepest, depth);
    if (check != numbers[n]) {
      dbPrintf(0, "Error from getOcronSequenceFromIntegerSequence: number (%d)!= compareNumber (%d)\n", numbers[n],
               check);
      s_Free(code);
      continue;
    }
    if (static_cast<int>(std::strlen(code)) != codeLength) {
      dbPrintf(0, "Error from getOcronSequenceFromIntegerSequence: lengthOfOcron = %d\n", codeLength);
      s_Free(code);
      continue;
    }
    if (list != nullptr) std::fprintf(list, "%d:\t\t%d\t%s\n", numbers[n], codeLength, code);
    // Going through unsigned char keeps bytes above 127 positive in the int sequence.
    for (int i = 0; i < codeLength; ++i) sequence.push_back(static_cast<unsigned char>(code[i]));
    if (separator != 0) sequence.push_back(separator);
    s_Free(code);
  }
  dbPrintf(1, "maximal ocronStack: %d\n", deepest);
  if (list != nullptr) std::fclose(list);
  // When no code was produced, the result is null and *length stays 0.
  int* result = freshArray(sequence, "createOcronSequenceFromIntegerSequence");
  if (result != nullptr && length != nullptr) *length = static_cast<int>(sequence.size());
  return result;
}

// The global end symbol serves as the separator, and no list file is written.
int* createOcronSequenceFromIntegerSequenceUseGlobalPars(int* numbers, int count, int* length) {
  const gocronParametersTag& p = *getGlobalGocronParameters();
  return createOcronSequenceFromIntegerSequence(numbers, count, p.ocronType, length, p.ocronEndSymbol, nullptr);
}

// Every item is validated before any output is opened. Non-separator items must be letters of the
// type, so a bad item leaves no partial list file. Items are then cut at separators, and each
// non-empty piece becomes one Gödel number through ocronToGocron. Consecutive separators therefore
// produce no entry. Status is 0 for no input, -1 for a bad type, -2 for a bad item, -3 when the
// list file cannot be created, -4 when memory runs out, and 1 on success.
long long* createGoedelSequenceFromOcronSequence(int type, int* codes, int count, int separator, int* numberOfCodes,
                                                 int* status, long long* maxGocron, char* listFile) {
  int ignoredStatus = 0;
  if (status == nullptr) status = &ignoredStatus;
  if (numberOfCodes != nullptr) *numberOfCodes = 0;
  if (maxGocron != nullptr) *maxGocron = 0;
  if (codes == nullptr || count <= 0) {
    *status = 0;
    return nullptr;
  }
  const char* letters = sequenceLetters(type);
  if (letters == nullptr) {
    dbPrintf(0, "createGoedelSequenceFromOcronSequence: illegal ocron type %d\n", type);
    *status = -1;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    const int item = codes[i];
    if (item == separator) continue;
    // Rejecting items at or below 0 first matters because strchr with 0 would match the letters'
    // terminator.
    if (item <= 0 || item > 127 || std::strchr(letters, item) == nullptr) {
      dbPrintf(0, " createGoedelSequenceFromOcronSequence: illegal ocronItem for type %d: %c(%d)\n", type,
               static_cast<char>(item), item);
      *status = -2;
      return nullptr;
    }
  }
  FILE* list = nullptr;
  if (wantsList(listFile)) {
    list = std::fopen(listFile, "wb");
    if (list == nullptr) {
      dbPrintf(0, "createGoedelSequenceFromOcronSequence: cannot create list file %s\n", listFile);
      *status = -3;
      return nullptr;
    }
    std::fprintf(list, "gocron%d: %d ocron items (incl. EOO Symbol) \n", type, count);
  }
  std::vector<long long> gocrons;
  long long largest = 0;
  std::string piece;
  auto finishPiece = [&]() {
    if (piece.empty()) return;
    const long long gocron = ocronToGocron(type, piece.data(), static_cast<int>(piece.size()));
    gocrons.push_back(gocron);
    largest = std::max(largest, gocron);
    if (list != nullptr) {
      // The value is computed on a copy, as intToOcron does, so the printed piece stays whole.
      std::string copy = piece;
      const long long value = ocronToLongLong(type, copy.data(), static_cast<int>(copy.size()), nullptr);
      std::fprintf(list, "%lld:\t\t%lld\t\t%s\n", value, gocron, piece.c_str());
    }
    piece.clear();
  };
  for (int i = 0; i < count; ++i) {
    if (codes[i] == separator) finishPiece();
    else piece += static_cast<char>(codes[i]);
  }
  finishPiece();
  if (list != nullptr) std::fclose(list);
  long long* result = freshArray(gocrons, "createGoedelSequenceFromOcronSequence");
  if (result == nullptr) {
    *status = gocrons.empty() ? 0 : -4;
    return nullptr;
  }
  if (numberOfCodes != nullptr) *numberOfCodes = static_cast<int>(gocrons.size());
  if (maxGocron != nullptr) *maxGocron = largest;
  *status = 1;
  return result;
}

// Status and the largest Gödel number are computed but discarded, so a null result is the only
// failure signal.
long long* createGoedelSequenceFromOcronSequenceUseGlobalPars(int* codes, int count, int* numberOfCodes) {
  const gocronParametersTag& p = *getGlobalGocronParameters();
  int status = 0;
  long long largest = 0;
  return createGoedelSequenceFromOcronSequence(p.ocronType, codes, count, p.ocronEndSymbol, numberOfCodes, &status,
                                               &largest, nullptr);
}

// The intermediate code sequence is always freed; the Gödel array belongs to the caller.
long long* createLongLongGoedelSequenceFromIntegerSequenceUseGlobalPars(int* numbers, int count,
                                                                        int* numberOfCodes) {
  if (numberOfCodes != nullptr) *numberOfCodes = 0;
  int length = 0;
  int* codes = createOcronSequenceFromIntegerSequenceUseGlobalPars(numbers, count, &length);
  if (codes == nullptr) return nullptr;
  long long* gocrons = createGoedelSequenceFromOcronSequenceUseGlobalPars(codes, length, numberOfCodes);
  s_Free(codes);
  return gocrons;
}

int* createGoedelSequenceFromIntegerSequenceUseGlobalPars(int* numbers, int count, int* numberOfCodes) {
  int found = 0;
  long long* gocrons = createLongLongGoedelSequenceFromIntegerSequenceUseGlobalPars(numbers, count, &found);
  // Resetting the count after the call means every failure path leaves it at 0.
  if (numberOfCodes != nullptr) *numberOfCodes = 0;
  if (gocrons == nullptr) return nullptr;
  auto* values = static_cast<int*>(systemMalloc(static_cast<size_t>(found) * sizeof(int)));
  if (values == nullptr) {
    dbPrintf(0, "createGoedelSequenceFromIntegerSequenceUseGlobalPars: not enough memory\n");
    s_Free(gocrons);
    return nullptr;
  }
  // Values beyond the int range are stored as -1, so -1 entries mark overflow rather than a real
  // code.
  for (int i = 0; i < found; ++i) values[i] = gocrons[i] > 2147483647LL ? -1 : static_cast<int>(gocrons[i]);
  s_Free(gocrons);
  if (numberOfCodes != nullptr) *numberOfCodes = found;
  return values;
}

// The copy runs up to and including the first endSymbol found among at most min(maxItems, 32768)
// items. For example, {'2','P',10} with endSymbol 10 gives three characters, the last being the
// end symbol, with *length 3. Null is returned when no end symbol lies within the limit.
char* getOcronStringFromOcronIntArray(int* codes, int endSymbol, int* length, int maxItems) {
  if (length != nullptr) *length = 0;
  if (codes == nullptr) return nullptr;
  const int limit = std::min(maxItems, 32768);
  for (int i = 0; i < limit; ++i) {
    if (codes[i] != endSymbol) continue;
    // i + 2 bytes hold the i + 1 copied characters plus the terminator.
    char* text = static_cast<char*>(systemMalloc(static_cast<size_t>(i) + 2));
    if (text == nullptr) {
      dbPrintf(0, "getOcronStringFromOcronIntArray: not enough memory\n");
      return nullptr;
    }
    for (int k = 0; k <= i; ++k) text[k] = static_cast<char>(codes[k]);
    text[i + 1] = '\0';
    if (length != nullptr) *length = i + 1;
    return text;
  }
  return nullptr;
}
