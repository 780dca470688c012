// The Standard MIDI File reader.
//
// The reader trusts nothing it reads: every length is checked against the bytes left in the file
// before anything is allocated or read, a variable-length quantity may have at most 4 bytes, and
// tick times may not leave the int range. Each such fault prints one level-0 message naming the
// track chunk and the byte offset and ends the reading (the call returns 0), so callers keep every
// event delivered before it.
//
// Track chunks are bounded by their declared length whenever the file holds that many bytes: the
// bytes of one chunk are never read as events of another. Every byte an event consumes is counted
// off `chunkLeft`; a read that would cross the chunk's end sets `chunkCut` instead. A chunk ends at
// its End of Track (bytes after it are skipped) or at its declared end, whichever comes first, and
// each chunk starts without running status. A length inside a chunk that runs past the chunk's
// declared end ends the chunk there, and reading goes on with the next chunk. A chunk that claims
// more than the file holds is read as far as it goes, up to its End of Track. Chunks of another
// type than MTrk are skipped by their length; they are not tracks.
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "music/midi_meta_length.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/midifile.h"

namespace {

constexpr int kInitialBufferSize = 6;
constexpr int kMaxVlqBytes = 4;
// Used as "bytes left" when the file cannot tell its size (a pipe): lengths above it are refused.
constexpr long kUnknownSizeLimit = 1L << 24;
// chunkLeft of a chunk whose declared length runs past the end of the file: read what is there.
constexpr long kNoChunkLimit = LONG_MAX;

long bytesLeft(const _MIDIFILEInStruct* in) {
  if (in->fileSize < 0) return kUnknownSizeLimit;
  long position = ftell(in->file);
  if (position < 0 || position > in->fileSize) return 0;
  return in->fileSize - position;
}

long offsetOf(const _MIDIFILEInStruct* in) { return ftell(in->file); }

// Records where reading stops, for a caller that reports it in its own words.
void recordStop(_MIDIFILEInStruct* in, int trackChunk, long offset) {
  in->stopReported = 1;
  in->stopTrackChunk = trackChunk;
  in->stopOffset = offset;
}

// Prints one level-0 line saying where and why reading stops; every failure goes through here.
void fail(_MIDIFILEInStruct* in, const char* what, ...) ZET_PRINTF_FORMAT(2, 3);
void fail(_MIDIFILEInStruct* in, const char* what, ...) {
  char reason[256];
  va_list args;
  va_start(args, what);
  vsnprintf(reason, sizeof reason, what, args);
  va_end(args);
  dbPrintf(0, "MIDIFILEReadEvent: track chunk %d, byte offset %ld: %s; reading stops\n", in->trackIndex,
           offsetOf(in), reason);
  recordStop(in, in->trackChunksBegun, offsetOf(in));
}

// One byte of the current chunk; EOF at the end of the file, and EOF with `chunkCut` set at the
// chunk's declared end.
int readByte(_MIDIFILEInStruct* in) {
  if (in->chunkLeft <= 0) {
    in->chunkCut = 1;
    return EOF;
  }
  const int c = getc(in->file);
  if (c != EOF) in->chunkLeft--;
  return c;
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

VlqResult readVlq(_MIDIFILEInStruct* in, int* value) {
  int v = 0;
  for (int i = 0; i < kMaxVlqBytes; i++) {
    int c = readByte(in);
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
  switch (readVlq(in, value)) {
    case VlqResult::kOk:
      return true;
    case VlqResult::kTooLong:
      fail(in, "%s is a variable-length quantity of more than 4 bytes", what);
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
    fail(in, "out of memory for an event of %ld bytes", size);
    return false;
  }
  in->read->data = static_cast<unsigned char*>(grown);
  in->bufferSize = static_cast<int>(size);
  return true;
}

// A length read from the file must fit into what is left of the chunk and of the file. Past the
// chunk's declared end the event is cut off (`chunkCut`): the chunk ends there and the next chunk
// is read, wherever the length points, since a chunk's declared length is the only boundary a
// damaged event cannot move. Past the file's end, in a chunk that itself runs past the end of the
// file, reading stops.
bool lengthFits(_MIDIFILEInStruct* in, long length, const char* what) {
  if (length > in->chunkLeft) {
    dbPrintf(0, "MIDIFILEReadEvent: track chunk %d, byte offset %ld: %s of length %ld runs past the end of "
             "the chunk\n", in->trackIndex, offsetOf(in), what, length);
    in->chunkCut = 1;
    return false;
  }
  if (length > bytesLeft(in)) {
    fail(in, "%s of length %ld runs past the end of the file", what, length);
    return false;
  }
  return true;
}

// Skips n bytes of the current chunk (n was checked with lengthFits).
bool skipBytes(_MIDIFILEInStruct* in, long n) {
  if (n <= 0) return true;
  if (fseek(in->file, n, SEEK_CUR) != 0) return false;
  in->chunkLeft -= n;
  return true;
}

int quantaForTicks(const _MIDIFILEInStruct* in) {
  double t = static_cast<double>(in->tickTime) * in->quantaPerTick + 0.5;
  if (!(t < static_cast<double>(INT_MAX))) return INT_MAX;  // also catches NaN
  return static_cast<int>(t);
}

void recomputeQuantaPerTick(_MIDIFILEInStruct* in) {
  if (in->division != 0 && in->quantumSize > 0 && in->tempo > 0.0)
    in->quantaPerTick = 60000000.0 / in->tempo / (static_cast<double>(in->quantumSize) * in->division);
}

// A chunk type is four printable ASCII characters.
bool isChunkType(const unsigned char* tag) {
  for (int i = 0; i < 4; i++) {
    if (tag[i] < 0x20 || tag[i] > 0x7E) return false;
  }
  return true;
}

// The internal "next track header" step: exactly "MTrk" and a 4-byte length. Chunks of other types
// before it are skipped by their length, as a reader must to stay open to chunk types it does not
// know; bytes that are no chunk header (or a chunk whose length runs past the end of the file)
// end the reading with a message. The clean end of the file is no failure.
bool readTrackHeader(_MIDIFILEInStruct* in) {
  unsigned long length = 0;
  for (;;) {
    const long offset = offsetOf(in);
    unsigned char tag[4];
    const size_t got = fread(tag, 1, 4, in->file);
    if (got == 0 && feof(in->file)) return false;
    const bool whole = got == 4 && readBigEndian(in->file, 4, &length);
    if (!whole && got > 0) in->fileCut = 1;  // a chunk header cut in two
    if (whole && memcmp(tag, "MTrk", 4) == 0) break;
    if (whole && in->fileSize >= 0 && static_cast<long long>(length) > bytesLeft(in)) in->fileCut = 1;
    if (whole && isChunkType(tag) && in->fileSize >= 0 && static_cast<long long>(length) <= bytesLeft(in) &&
        fseek(in->file, static_cast<long>(length), SEEK_CUR) == 0) {
      dbPrintf(1, "MIDIFILEReadEvent: byte offset %ld: chunk \"%.4s\" of %lu bytes is no track chunk; skipped\n",
               offset, reinterpret_cast<const char*>(tag), length);
      in->otherChunks++;
      continue;
    }
    char shown[24] = "";
    for (size_t i = 0; i < got; i++) snprintf(shown + 3 * i, sizeof shown - 3 * i, " %02X", tag[i]);
    dbPrintf(0, "MIDIFILEReadEvent: after track chunk %d, byte offset %ld: no track chunk header (bytes%s%s); "
             "reading stops\n", in->trackIndex, offset, got > 0 ? shown : " none", got == 4 ? "" : ", file ends");
    recordStop(in, in->trackChunksBegun + 1, offset);
    // Bytes that are no chunk header stay unread after their first four: the caller sees from the
    // file position that the file was not read to its end (a length read above may have reached it).
    if (got == 4 && memcmp(tag, "MTrk", 4) != 0) {
      clearerr(in->file);
      if (fseek(in->file, offset + 4, SEEK_SET) != 0) return false;
    }
    return false;
  }
  in->trackChunksBegun++;
  in->trackIndex++;
  in->tickTime = 0;
  in->runningStatus = 0;  // running status never carries over from the previous chunk
  in->chunkCut = 0;
  if (in->fileSize < 0) {
    in->chunkLeft = static_cast<long>(length);
  } else if (static_cast<long long>(length) <= bytesLeft(in)) {
    in->chunkLeft = static_cast<long>(length);
  } else {
    // Read up to End of Track or the end of the file, whichever comes first.
    in->fileCut = 1;
    dbPrintf(0, "MIDIFILEReadEvent: track chunk %d claims %lu bytes but the file holds %ld more\n",
             in->trackIndex, length, bytesLeft(in));
    in->chunkLeft = kNoChunkLimit;
  }
  return true;
}

// True when the current chunk's declared end lies within the file (a chunk that claims more is
// read up to its End of Track, and its `chunkLeft` only counts down from kNoChunkLimit).
bool chunkEndInFile(const _MIDIFILEInStruct* in) { return in->chunkLeft > 0 && in->chunkLeft <= bytesLeft(in); }

// Moves to the end of the current chunk: bytes after its End of Track are skipped.
bool skipRestOfChunk(_MIDIFILEInStruct* in) {
  if (!chunkEndInFile(in)) return true;
  dbPrintf(2, "MIDIFILEReadEvent: track chunk %d, byte offset %ld: %ld bytes after End of Track skipped\n",
           in->trackIndex, offsetOf(in), in->chunkLeft);
  if (fseek(in->file, in->chunkLeft, SEEK_CUR) != 0) {
    fail(in, "cannot skip to the end of the chunk");
    return false;
  }
  in->chunkLeft = 0;
  return true;
}

// Reports the move into the next chunk the way End of Track does: 0x2F and the new track index.
int reportTrackChange(_MIDIFILEInStruct* in, int time) {
  if (!readTrackHeader(in)) return 0;
  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 1;
  r->time = time;
  r->data[0] = 0x2F;
  r->data[1] = static_cast<unsigned char>((in->trackIndex >> 8) & 0xFF);
  r->data[2] = static_cast<unsigned char>(in->trackIndex & 0xFF);
  r->count = 3;
  return 1;
}

// Reads a delta time and advances the track's tick time.
bool readDelta(_MIDIFILEInStruct* in) {
  int delta = 0;
  if (!readRequiredVlq(in, "delta time", &delta)) return false;
  if (delta > INT_MAX - in->tickTime) {
    fail(in, "tick time overflows");
    return false;
  }
  in->tickTime += delta;
  return true;
}

// Reads exactly n bytes of the current chunk to `to` (n was checked with lengthFits).
bool readBytes(_MIDIFILEInStruct* in, unsigned char* to, long n) {
  if (n <= 0) return true;
  const size_t got = fread(to, 1, static_cast<size_t>(n), in->file);
  in->chunkLeft -= static_cast<long>(got);
  return got == static_cast<size_t>(n);
}

bool readBlock(_MIDIFILEInStruct* in, int offset, long n) { return readBytes(in, in->read->data + offset, n); }

// The payload length of a meta event of a fixed-size kind: the declared one, or the standard size
// where the declared length would swallow the next event (the rule is in midi_meta_length.cpp).
// Only looks ahead, the file position stays where it was.
int fixedPayloadLength(_MIDIFILEInStruct* in, int type, int declared) {
  const int standard = zet::music::metaStandardSize(type);
  if (standard < 0 || declared < standard + 2) return declared;
  unsigned char ahead[32];
  long want = zet::music::metaLookAhead(type);
  if (want > static_cast<long>(sizeof ahead)) want = static_cast<long>(sizeof ahead);
  if (want > in->chunkLeft) want = in->chunkLeft;
  if (want > bytesLeft(in)) want = bytesLeft(in);
  const long mark = ftell(in->file);
  if (mark < 0 || want <= 0) return declared;
  const size_t got = fread(ahead, 1, static_cast<size_t>(want), in->file);
  if (fseek(in->file, mark, SEEK_SET) != 0) {
    fail(in, "cannot return after looking ahead");
    return -1;
  }
  const int length = zet::music::metaPayloadLength(type, declared, ahead, static_cast<int>(got));
  if (length != declared)
    dbPrintf(1, "MIDIFILEReadEvent: track chunk %d, byte offset %ld: meta event 0x%02X declares %d bytes, but an "
             "event starts after its %d; read as %d bytes\n", in->trackIndex, mark, type, declared, length, length);
  return length;
}

int readMetaEvent(_MIDIFILEInStruct* in, int time) {
  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 1;
  r->time = time;
  int type = readByte(in);
  if (type == EOF) return 0;
  int length = 0;
  if (!readRequiredVlq(in, "meta event length", &length)) return 0;
  length = fixedPayloadLength(in, type, length);
  if (length < 0) return 0;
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
    if (!skipBytes(in, length) || !skipRestOfChunk(in)) return 0;
    return reportTrackChange(in, time);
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
  if (!readBytes(in, payload, got)) return 0;
  if (got < fixed)
    dbPrintf(1, "MIDIFILEReadEvent: meta event 0x%02X has %d bytes instead of %d; padded with zeros\n",
             type, length, fixed);
  if (!skipBytes(in, length - got)) return 0;

  if (type == 0x51) {
    long micros = (static_cast<long>(payload[0]) << 16) | (payload[1] << 8) | payload[2];
    if (micros > 0 && in->division != 0) {
      in->tempo = 60000000.0 / static_cast<double>(micros);
      in->quantaPerTick = static_cast<double>(micros) / (static_cast<double>(in->quantumSize) * in->division);
    } else {
      dbPrintf(0, "MIDIFILEReadEvent: track chunk %d, byte offset %ld: Set Tempo of 0 microseconds per quarter "
               "ignored\n", in->trackIndex, offsetOf(in));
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

// A packet: a length and that many bytes, reported after `status` (0xF0 or 0xF7). `what` names the
// packet, `lengthWhat` its length field.
int readPacket(_MIDIFILEInStruct* in, int time, unsigned char status, const char* what, const char* lengthWhat) {
  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 0;
  r->time = time;
  int length = 0;
  if (!readRequiredVlq(in, lengthWhat, &length)) return 0;
  if (!lengthFits(in, length, what)) return 0;
  if (!ensureBuffer(in, static_cast<long>(length) + 2)) return 0;
  r->data[0] = status;
  if (!readBlock(in, 1, length)) return 0;
  r->count = length + 1;
  return 1;
}

// A system exclusive message from its first packet on. Packets without a closing 0xF7 are
// continued by the following 0xF7 packets; the message reports the time of its first packet.
int readSysExcl(_MIDIFILEInStruct* in, int time) {
  _MIDIFILEReadStruct* r = in->read;
  if (!readPacket(in, time, 0xF0, "system exclusive message", "system exclusive length")) return 0;
  int length = 0;
  while (r->data[r->count - 1] != 0xF7) {
    // A continuation is a delta, 0xF7 and a length. Anything else means the message ended
    // unterminated: the bytes go back to the file and are read as the next event.
    const long mark = ftell(in->file);
    const long markChunkLeft = in->chunkLeft;
    int delta = 0;
    if (mark < 0) break;
    const bool continued = readVlq(in, &delta) == VlqResult::kOk && readByte(in) == 0xF7;
    if (!continued || delta > INT_MAX - in->tickTime) {
      fseek(in->file, mark, SEEK_SET);
      in->chunkLeft = markChunkLeft;
      in->chunkCut = 0;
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

// Bytes of a message with this status, the status included (0xF2 song position has 3).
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
  if (fread(tag, 1, 4, in->file) != 4 || memcmp(tag, "MThd", 4) != 0) {
    dbPrintf(0, "MIDIFILEReadPreamble: byte offset 0: the file does not begin with an MThd header chunk\n");
    return 0;
  }
  unsigned long headerLength = 0, fileFormat = 0, tracks = 0, division = 0;
  if (!readBigEndian(in->file, 4, &headerLength) || !readBigEndian(in->file, 2, &fileFormat) ||
      !readBigEndian(in->file, 2, &tracks) || !readBigEndian(in->file, 2, &division)) {
    dbPrintf(0, "MIDIFILEReadPreamble: the file ends inside the MThd header chunk\n");
    return 0;
  }
  if (headerLength < 6) {
    dbPrintf(0, "MIDIFILEReadPreamble: byte offset 4: header length %lu is below 6\n", headerLength);
    return 0;
  }
  if (fileFormat > 2) {
    dbPrintf(0, "MIDIFILEReadPreamble: byte offset 8: format %lu is not 0, 1 or 2\n", fileFormat);
    return 0;
  }
  if (headerLength > 6) {
    // Later versions of the format may define more header fields: the six known bytes are read,
    // the rest is skipped.
    const unsigned long extra = headerLength - 6;
    if (static_cast<long long>(extra) > bytesLeft(in) || fseek(in->file, static_cast<long>(extra), SEEK_CUR) != 0) {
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
  in->announcedChunks = static_cast<int>(tracks);
  if (format != nullptr) *format = static_cast<short>(fileFormat);
  if (trackCount != nullptr) *trackCount = static_cast<short>(fileFormat == 0 ? 1 : static_cast<int>(tracks) - 1);
  in->trackIndex = -1;
  recomputeQuantaPerTick(in);
  return 1;
}

namespace {

// One event of the current chunk. Returns 0 at the end of the data, on damage, and when the
// event would cross the chunk's declared end (then `chunkCut` is set).
int readEventInChunk(_MIDIFILEInStruct* in) {
  if (!readDelta(in)) return 0;
  const int time = quantaForTicks(in);
  int status = readByte(in);
  if (status == EOF) return 0;
  if (status == 0xFF) return readMetaEvent(in, time);
  if (status == 0xF0) return readSysExcl(in, time);
  // An 0xF7 here continues no open system exclusive message (readSysExcl takes those): it is an
  // escape, a length and bytes sent as they are. Reported as 0xF7 and its bytes.
  if (status == 0xF7) return readPacket(in, time, 0xF7, "escape packet", "escape length");

  _MIDIFILEReadStruct* r = in->read;
  r->isMeta = 0;
  r->time = time;
  if ((status >= 0xF4 && status <= 0xF6) || (status >= 0xF9 && status <= 0xFE)) {
    // System messages without data bytes: the status alone is reported so that the caller sees
    // what it was (never the bytes of the previous event). System common messages with data
    // (0xF1 time code, 0xF2 song position, 0xF3 song select) take their data bytes below, so that
    // these are not read as delta times.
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
    int b = firstData >= 0 ? firstData : readByte(in);
    if (b == EOF) return 0;
    r->data[1] = static_cast<unsigned char>(b);
  }
  if (count > 2) {
    int b = readByte(in);
    if (b == EOF) return 0;
    r->data[2] = static_cast<unsigned char>(b);
  }
  r->count = count;
  return 1;
}

// The chunk ended at its declared length without End of Track, possibly in the middle of an
// event: the chunk is treated as ended there and the next chunk starts a new track.
int endChunkWithoutEndOfTrack(_MIDIFILEInStruct* in) {
  const int level = in->chunkCut ? 0 : 1;
  dbPrintf(level, "MIDIFILEReadEvent: track chunk %d, byte offset %ld: the chunk ends %swithout End of Track; "
           "it is taken as ended there\n", in->trackIndex, offsetOf(in),
           in->chunkCut ? "inside an event, which is dropped, " : "");
  in->chunkCut = 0;
  if (chunkEndInFile(in) && fseek(in->file, in->chunkLeft, SEEK_CUR) != 0) {
    fail(in, "cannot skip to the end of the chunk");
    return 0;
  }
  in->chunkLeft = 0;
  return reportTrackChange(in, quantaForTicks(in));
}

}  // namespace

int MIDIFILEReadEvent(_MIDIFILEInStruct* in) {
  if (in == nullptr || in->read == nullptr || in->read->data == nullptr || in->division <= 0) return 0;
  if (in->trackIndex < 0 && !readTrackHeader(in)) return 0;
  if (in->chunkLeft <= 0) return endChunkWithoutEndOfTrack(in);
  in->chunkCut = 0;
  const int result = readEventInChunk(in);
  if (result == 0 && in->chunkCut) return endChunkWithoutEndOfTrack(in);
  return result;
}
