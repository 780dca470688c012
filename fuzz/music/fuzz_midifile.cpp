// Fuzz target: the MIDIFILE reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/midifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  zetSetGlobalDebugLevel(-1);
  // Reads the input straight from memory, with no temporary file.
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  _MIDIFILEReadStruct result{};
  _MIDIFILEInStruct* in = MIDIFILEBeginReading(file, &result);
  short format = 0, tracks = 0;
  if (in != nullptr && MIDIFILEReadPreamble(in, &format, &tracks)) {
    // Byte 14 picks a quanta size from 1 to 100. Inputs of 14 bytes or fewer keep the reader's
    // default.
    if (size > 14) MIDIFILESetReadQuantaSize(reinterpret_cast<_MIDIFILEOutStruct*>(in), 1 + data[14] % 100);
    unsigned checksum = 0;
    // The cap of 200000 events bounds each run. The checksum reads every byte of each event's
    // data.
    for (int n = 0; n < 200000 && MIDIFILEReadEvent(in); n++)
      for (int i = 0; i < result.count; i++) checksum += result.data[i];
    (void)checksum;
  }
  // Ends the reading before the memory stream is closed.
  MIDIFILEEndReading(in);
  fclose(file);
  return 0;
}
