// Fuzz target: the ocron code-file reader, then every evaluator on what it read (the codes of a
// file are outside input too). The prime table is built once, small, so 'P' and 'Q' reach its end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 16384) return 0;
  zetSetGlobalDebugLevel(-1);
  static bool primesReady = false;
  if (!primesReady) {
    int count = 0;
    initPrimes(0, 2000, &count);
    primesReady = true;
  }
  static const std::string path = "/tmp/fuzz_ocron_in_" + std::to_string(getpid()) + ".txt";
  // The first byte chooses the reader's limits; the rest is the file.
  const int maxItems = data[0] & 0x3F;
  const int separator = (data[0] & 0x40) ? 10 : 0;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, file);
  fclose(file);

  int count = 0, status = 0;
  int* items = readIntegerSequenceFromASCIOcronFile(const_cast<char*>(path.c_str()), maxItems, separator, &count, &status);
  if (items != nullptr && count > 0) {
    std::string code;
    for (int i = 0; i < count; ++i) code.push_back(static_cast<char>(items[i]));
    int depth = 0, logBase = 0;
    char* text = code.data();
    const int length = static_cast<int>(code.size());
    for (int type = 3; type <= 7; ++type) ocronToLongLong(type, text, length, &depth);
    ocron7ToLongLong(text, length, &depth, &logBase);
    ocron4ToLogLongLong(text, length, &depth, &logBase);
  }
  s_Free(items);
  return 0;
}
