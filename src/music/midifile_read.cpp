// The Standard MIDI File reader.
//
// The reader trusts nothing it reads: every length is checked against the bytes left in the file
// before anything is allocated or read, a variable-length quantity may have at most 4 bytes, and
// tick times may not leave the int range. Each such fault prints one level-0 message and ends the
// reading (the call returns 0), so callers keep every event delivered before it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/midifile.h"

namespace {

constexpr int kInitialBufferSize = 6;
constexpr int kMaxVlqBytes = 4;
// Used as "bytes left" when the file cannot tell its size (a pipe): lengths above it are refused.
constexpr long kUnknownSizeLimit = 1L << 24;

long bytesLeft(const _MIDIFILEInStruct* in) {
  if (in->fileSize < 0) return kUnknownSizeLimit;
  long position = ftell(in->file);
  if (position < 0 || position > in->fileSize) return 0;
  return in->fileSize - position;
}

// Reads n big-endian bytes into an unsigned value; false on a short read.
bool readBigEndian(FILE* file, int n, unsigned long* value) {
  unsigned long v = 0;
  for (int i = 0; i < n; i++) {
    int c = getc(file);
    if (c == EOF) return false;
    v = (v << 8) | static_cast<unsigned long>(c);
  }
  *value = v;
  return true;
}

enum class VlqResult { kOk, kEndOfFile, kTooLong };

VlqResult readVlq(FILE* file, int* value) {
  int v = 0;
  for (int i = 0; i < kMaxVlqBytes; i++) {
    int c = getc(file);
    if (c == EOF) return VlqResult::kEndOfFile;
    v = (v << 7) | (c & 0x7F);
    if ((c & 0x80) == 0) {
      *value = v;
      return VlqResult::kOk;
    }
  }
  return VlqResult::kTooLong;
}

// Reads a VLQ that must be present; prints why when it is not. `what` names the quantity.
bool readRequiredVlq(_MIDIFILEInStruct* in, const char* what, int* value) {
  switch (readVlq(in->file, value)) {
    case VlqResult::kOk:
      return true;
    case VlqResult::kTooLong:
      dbPrintf(0, "MIDIFILEReadEvent: %s is a variable-length quantity of more than 4 bytes (track %d); reading stops\n",
               what, in->trackIndex);
      return false;
    case VlqResult::kEndOfFile:
      break;
  }
  return false;
}

// Makes room for `size` bytes in the result's data buffer.
bool ensureBuffer(_MIDIFILEInStruct* in, long size) {
  if (size <= in->bufferSize) return true;
  if (size > INT_MAX) return false;
  void* grown = realloc(in->read->data, static_cast<size_t>(size));
  if (grown == nullptr) {
    dbPrintf(0, "MIDIFILEReadEvent: out of memory for an event of %ld bytes; reading stops\n", size);
    return false;
  }
  in->read->data = static_cast<unsigned char*>(grown);
  in->bufferSize = static_cast<int>(size);
  return true;
}

// A length read from the file must fit into what is left of it.
bool lengthFits(_MIDIFILEInStruct* in, long length, const char* what) {
  if (length <= bytesLeft(in)) return true;
  dbPrintf(0, "MIDIFILEReadEvent: %s of length %ld runs past the end of the file (track %d); reading stops\n",
           what, length, in->trackIndex);
  return false;
}

bool skipBytes(FILE* file, long n) { return n <= 0 || fseek(file, n, SEEK_CUR) == 0; }

int quantaForTicks(const _MIDIFILEInStruct* in) {
  double t = static_cast<double>(in->tickTime) * in->quantaPerTick + 0.5;
  if (!(t < static_cast<double>(INT_MAX))) return INT_MAX;  // also catches NaN
  return static_cast<int>(t);
}

void recomputeQuantaPerTick(_MIDIFILEInStruct* in) {
  if (in->division != 0 && in->quantumSize > 0 && in->tempo > 0.0)
    in->quantaPerTick = 60000000.0 / in->tempo / (static_cast<double>(in->quantumSize) * in->division);
}

// The internal "next track header" step: exactly "MTrk" and a 4-byte length.
bool readTrackHeader(_MIDIFILEInStruct* in) {
  char tag[4];
  if (fread(tag, 1, 4, in->file) != 4 || memcmp(tag, "MTrk", 4) != 0) return false;
  unsigned long length = 0;
  if (!readBigEndian(in->file, 4, &length)) return false;
  in->trackIndex++;
  in->tickTime = 0;
  // The events are read up to End of Track whatever the chunk claims; a chunk that claims more
  // than the file holds is reported but read as far as it goes.
  if (in->fileSize >= 0 && static_cast<long long>(length) > bytesLeft(in))
    dbPrintf(0, "MIDIFILEReadEvent: track chunk %d claims %lu bytes but the file holds %ld more\n",
             in->trackIndex, length, bytesLeft(in));
  return true;
}

// Reads a delta time and advances the track's tick time.
bool readDelta(_MIDIFILEInStruct* in) {
  int delta = 0;
  if (!readRequiredVlq(in, "delta time", &delta)) return false;
  if (delta > INT_MAX - in->tickTime) {
    dbPrintf(0, "MIDIFILEReadEvent: tick time overflows in track %d; reading stops\n", in->trackIndex);
    return false;
  }
  in->tickTime += delta;
  return true;
}

// Reads exactly n bytes to data + offset; false on a short read.
bool readBlock(_MIDIFILEInStruct* in, int offset, long n) {
  if (n <= 0) return true;
  return fread(in->read->data + offset, 1, static_cast<size_t>(n), in->file) == static_cast<size_t>(n);
}

int readMetaEvent(_MIDIFILEInStruct* in, int time) {
  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 1;
  r->time = time;
  int type = getc(in->file);
  if (type == EOF) return 0;
  int length = 0;
  if (!readRequiredVlq(in, "meta event length", &length)) return 0;
  if (!lengthFits(in, length, "meta event")) return 0;
  if (!ensureBuffer(in, static_cast<long>(length) + 2)) return 0;
  unsigned char* d = r->data;
  d[0] = static_cast<unsigned char>(type);

  // Kinds with a fixed payload: a shorter event is read as far as it goes and padded with zeros,
  // so the bytes of the next event are never taken for its payload.
  int fixed = 0;
  switch (type) {
    case 0x00: fixed = 2; break;
    case 0x51: fixed = 3; break;
    case 0x54: fixed = 5; break;
    case 0x58: fixed = 4; break;
    case 0x59: fixed = 2; break;
    default: break;
  }
  if (type == 0x2F) {
    if (!skipBytes(in->file, length)) return 0;
    if (!readTrackHeader(in)) return 0;
    d[1] = static_cast<unsigned char>((in->trackIndex >> 8) & 0xFF);
    d[2] = static_cast<unsigned char>(in->trackIndex & 0xFF);
    r->count = 3;
    return 1;
  }
  if (fixed == 0) {  // text kinds, escape and unknown kinds: the whole payload and a terminator
    if (!readBlock(in, 1, length)) return 0;
    d[length + 1] = 0;
    r->count = length + 1;
    if (type == 0xF7) dbPrintf(1, "Metafile Escape Code (Sequencer specific data)");
    return 1;
  }
  unsigned char payload[5] = {0, 0, 0, 0, 0};
  int got = length < fixed ? length : fixed;
  if (fread(payload, 1, static_cast<size_t>(got), in->file) != static_cast<size_t>(got)) return 0;
  if (got < fixed)
    dbPrintf(1, "MIDIFILEReadEvent: meta event 0x%02X has %d bytes instead of %d; padded with zeros\n",
             type, length, fixed);
  if (!skipBytes(in->file, length - got)) return 0;

  if (type == 0x51) {
    long micros = (static_cast<long>(payload[0]) << 16) | (payload[1] << 8) | payload[2];
    if (micros > 0 && in->division != 0) {
      in->tempo = 60000000.0 / static_cast<double>(micros);
      in->quantaPerTick = static_cast<double>(micros) / (static_cast<double>(in->quantumSize) * in->division);
    } else {
      dbPrintf(0, "MIDIFILEReadEvent: Set Tempo of 0 microseconds per quarter ignored (track %d)\n",
               in->trackIndex);
    }
    int bpm = static_cast<int>(in->tempo + 0.5);
    d[1] = 0;
    d[2] = static_cast<unsigned char>((bpm >> 16) & 0xFF);
    d[3] = static_cast<unsigned char>((bpm >> 8) & 0xFF);
    d[4] = static_cast<unsigned char>(bpm & 0xFF);
    r->count = 5;
    return 1;
  }
  memcpy(d + 1, payload, static_cast<size_t>(fixed));
  r->count = fixed + 1;
  return 1;
}

// A system exclusive message from its first packet on. Packets without a closing 0xF7 are
// continued by the following 0xF7 packets; the message reports the time of its first packet.
int readSysExcl(_MIDIFILEInStruct* in, int time) {
  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 0;
  r->time = time;
  int length = 0;
  if (!readRequiredVlq(in, "system exclusive length", &length)) return 0;
  if (!lengthFits(in, length, "system exclusive message")) return 0;
  if (!ensureBuffer(in, static_cast<long>(length) + 2)) return 0;
  r->data[0] = 0xF0;
  if (!readBlock(in, 1, length)) return 0;
  r->count = length + 1;
  while (r->data[r->count - 1] != 0xF7) {
    // A continuation is a delta, 0xF7 and a length. Anything else means the message ended
    // unterminated: the bytes go back to the file and are read as the next event.
    long mark = ftell(in->file);
    int markTicks = in->tickTime;
    int delta = 0;
    if (mark < 0 || readVlq(in->file, &delta) != VlqResult::kOk) break;
    int status = getc(in->file);
    if (status != 0xF7 || delta > INT_MAX - in->tickTime) {
      fseek(in->file, mark, SEEK_SET);
      in->tickTime = markTicks;
      break;
    }
    in->tickTime += delta;
    if (!readRequiredVlq(in, "system exclusive continuation length", &length)) return 0;
    if (!lengthFits(in, length, "system exclusive continuation")) return 0;
    if (length == 0) continue;
    if (!ensureBuffer(in, static_cast<long>(r->count) + length + 1)) return 0;
    if (!readBlock(in, r->count, length)) return 0;
    r->count += length;
  }
  return 1;
}

int channelMessageLength(unsigned char status) {
  if (status >= 0xC0 && status <= 0xDF) return 2;
  if (status >= 0xF6) return 1;
  if (status == 0xF1 || status == 0xF3) return 2;
  return 3;
}

}  // namespace

_MIDIFILEInStruct* MIDIFILEBeginReading(FILE* file, _MIDIFILEReadStruct* read) {
  if (file == nullptr || read == nullptr) return nullptr;
  auto* in = static_cast<_MIDIFILEInStruct*>(calloc(1, sizeof(_MIDIFILEInStruct)));
  if (in == nullptr) return nullptr;
  read->data = static_cast<unsigned char*>(calloc(kInitialBufferSize, 1));
  if (read->data == nullptr) {
    free(in);
    return nullptr;
  }
  read->time = 0;
  read->isMeta = 0;
  read->count = 0;
  in->tempo = 120.0;
  in->trackIndex = -1;
  in->quantumSize = 1000;
  in->file = file;
  in->bufferSize = kInitialBufferSize;
  in->read = read;
  in->fileSize = -1;
  long position = ftell(file);
  if (position >= 0 && fseek(file, 0, SEEK_END) == 0) {
    in->fileSize = ftell(file);
    if (fseek(file, position, SEEK_SET) != 0) in->fileSize = -1;
  }
  return in;
}

int MIDIFILEEndReading(_MIDIFILEInStruct* in) {
  if (in == nullptr) return 0;
  if (in->read != nullptr) {
    free(in->read->data);
    in->read->data = nullptr;
  }
  free(in);
  return 0;
}

int MIDIFILESetReadQuantaSize(_MIDIFILEOutStruct* state, int quantumSize) {
  // The exported signature names the writing record; the state handed in is a reading state.
  auto* in = reinterpret_cast<_MIDIFILEInStruct*>(state);
  if (in == nullptr) return 0;
  if (quantumSize <= 0) {
    dbPrintf(0, "MIDIFILESetReadQuantaSize: quantum size %d refused, it must be positive\n", quantumSize);
    return in->quantumSize;
  }
  in->quantumSize = quantumSize;
  recomputeQuantaPerTick(in);
  return in->quantumSize;
}

int MIDIFILEReadPreamble(_MIDIFILEInStruct* in, short* format, short* trackCount) {
  if (in == nullptr || in->file == nullptr) return 0;
  char tag[4];
  if (fread(tag, 1, 4, in->file) != 4 || memcmp(tag, "MThd", 4) != 0) return 0;
  unsigned long headerLength = 0, fileFormat = 0, tracks = 0, division = 0;
  if (!readBigEndian(in->file, 4, &headerLength) || headerLength < 6) return 0;
  if (!readBigEndian(in->file, 2, &fileFormat) || fileFormat > 2) return 0;
  if (!readBigEndian(in->file, 2, &tracks) || !readBigEndian(in->file, 2, &division)) return 0;
  if (headerLength > 6) {
    long extra = static_cast<long>(headerLength - 6);
    if (extra > bytesLeft(in) || !skipBytes(in->file, extra)) {
      dbPrintf(0, "MIDIFILEReadPreamble: header length %lu runs past the end of the file\n", headerLength);
      return 0;
    }
  }
  int ticksPerQuarter = static_cast<int>(division);
  if (division & 0x8000) {
    // SMPTE timing: frames per second (negative high byte) times ticks per frame.
    int framesPerSecond = -static_cast<int>(static_cast<signed char>(division >> 8));
    ticksPerQuarter = static_cast<int>(division & 0xFF) * framesPerSecond;
  }
  if (ticksPerQuarter <= 0) {
    dbPrintf(0, "MIDIFILEReadPreamble: division 0x%04lX gives no ticks per quarter; the file cannot be read\n",
             division);
    return 0;
  }
  in->format = static_cast<short>(fileFormat);
  in->division = ticksPerQuarter;
  if (format != nullptr) *format = static_cast<short>(fileFormat);
  if (trackCount != nullptr) *trackCount = static_cast<short>(fileFormat == 0 ? 1 : static_cast<int>(tracks) - 1);
  in->trackIndex = -1;
  recomputeQuantaPerTick(in);
  return 1;
}

int MIDIFILEReadEvent(_MIDIFILEInStruct* in) {
  if (in == nullptr || in->read == nullptr || in->read->data == nullptr || in->division <= 0) return 0;
  if (in->trackIndex < 0 && !readTrackHeader(in)) return 0;
  if (!readDelta(in)) return 0;
  const int time = quantaForTicks(in);
  int status = getc(in->file);
  if (status == EOF) return 0;
  if (status == 0xFF) return readMetaEvent(in, time);
  if (status == 0xF0) return readSysExcl(in, time);

  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 0;
  r->time = time;
  if ((status >= 0xF2 && status <= 0xF7) || (status >= 0xF9 && status <= 0xFE)) {
    // System messages without a defined length in a file: the status alone is reported so that
    // the caller sees what it was (never the bytes of the previous event).
    r->data[0] = static_cast<unsigned char>(status);
    r->count = 1;
    return 1;
  }
  int firstData = -1;
  if (status & 0x80) {
    // Only channel messages carry running status.
    if (status < 0xF0) in->runningStatus = static_cast<unsigned char>(status);
  } else if (in->runningStatus == 0) {
    // A data byte with no status in force: reported as it is, the caller drops it.
    r->data[0] = static_cast<unsigned char>(status);
    r->count = 1;
    return 1;
  } else {
    firstData = status;
    status = in->runningStatus;
  }
  const int count = channelMessageLength(static_cast<unsigned char>(status));
  r->data[0] = static_cast<unsigned char>(status);
  if (count > 1) {
    int b = firstData >= 0 ? firstData : getc(in->file);
    if (b == EOF) return 0;
    r->data[1] = static_cast<unsigned char>(b);
  }
  if (count > 2) {
    int b = getc(in->file);
    if (b == EOF) return 0;
    r->data[2] = static_cast<unsigned char>(b);
  }
  r->count = count;
  return 1;
}
