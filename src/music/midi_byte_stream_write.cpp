// The Standard MIDI File writer.
//
// Invariant: trackByteCount is the number of bytes written into the open chunk's data, so that
// closing the chunk can seek back over them and patch the 4-byte length in front of them.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/midifile.h"

namespace {

// Writes n bytes and adds them to trackByteCount only when fwrite wrote them all; with n of 0 it
// returns success without touching the file or the count.
bool putBytes(_MIDIFILEOutStruct* out, const unsigned char* bytes, size_t n) {
  if (n == 0) return true;
  if (fwrite(bytes, 1, n, out->file) != n) return false;
  out->trackByteCount += static_cast<unsigned int>(n);
  return true;
}

bool putByte(_MIDIFILEOutStruct* out, unsigned char b) { return putBytes(out, &b, 1); }

// 1 to 5 bytes, most significant group first; a negative value is the single byte value AND 0x7F.
int encodeVlq(int value, unsigned char* bytes) {
  if (value < 0) {
    bytes[0] = static_cast<unsigned char>(value & 0x7F);
    return 1;
  }
  // Picks the byte count from 7-bit group thresholds. For example, 200 exceeds 0x7F but not
  // 0x3FFF, so n is 2, and the loop writes 0x81 (200 >> 7, continuation bit set) and then 0x48
  // (200 & 0x7F).
  int n = 1;
  if (value > 0x7F) n = 2;
  if (value > 0x3FFF) n = 3;
  if (value > 0x1FFFFF) n = 4;
  if (value > 0xFFFFFFF) n = 5;
  for (int i = 0; i < n; i++) {
    int shift = 7 * (n - 1 - i);
    unsigned char group = static_cast<unsigned char>((static_cast<unsigned int>(value) >> shift) & 0x7F);
    bytes[i] = static_cast<unsigned char>(i < n - 1 ? (group | 0x80) : group);
  }
  return n;
}

bool putVlq(_MIDIFILEOutStruct* out, int value) {
  unsigned char bytes[5];
  return putBytes(out, bytes, static_cast<size_t>(encodeVlq(value, bytes)));
}

// Writes the low n bytes of value, high byte first; n must not exceed 4. It bypasses
// trackByteCount, so header fields and patched chunk lengths are not counted as chunk data.
bool putBigEndian(FILE* file, unsigned long value, int n) {
  unsigned char bytes[4];
  for (int i = 0; i < n; i++) bytes[i] = static_cast<unsigned char>((value >> (8 * (n - 1 - i))) & 0xFF);
  return fwrite(bytes, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n);
}

// Converts an absolute time to ticks and writes the delta to the previous event. A time before
// the previous event would need a negative delta, which the format cannot hold: such an event is
// written at the previous event's time.
bool putDeltaTime(_MIDIFILEOutStruct* out, int time) {
  int ticks = time;
  // When times are in quanta, it rounds time times ticksPerQuantum to the nearest tick and clamps
  // to the int range. With the defaults, ticksPerQuantum is 2.048, so time 10 gives 20.48 + 0.5,
  // truncated to 20 ticks.
  if (out->timeInQuanta) {
    double t = static_cast<double>(time) * out->ticksPerQuantum + 0.5;
    ticks = t >= static_cast<double>(INT_MAX) ? INT_MAX : (t <= static_cast<double>(INT_MIN) ? INT_MIN : static_cast<int>(t));
  }
  if (ticks < out->lastTime) ticks = out->lastTime;
  int delta = ticks - out->lastTime;
  // lastTime holds ticks, not the caller's time, so later deltas are measured in the same unit.
  out->lastTime = ticks;
  return putVlq(out, delta);
}

// Writes End of Track with the delta bytes given and patches the chunk length.
bool closeTrack(_MIDIFILEOutStruct* out) {
  static const unsigned char kEndOfTrack[3] = {0xFF, 0x2F, 0x00};
  if (!putBytes(out, kEndOfTrack, 3)) return false;
  // The length includes the three End of Track bytes just counted. Seeking back length + 4 lands
  // on the zero length field written with "MTrk", and seeking forward length returns to the end of
  // the chunk.
  const long length = static_cast<long>(out->trackByteCount);
  if (fseek(out->file, -(length + 4), SEEK_CUR) != 0) return false;
  if (!putBigEndian(out->file, static_cast<unsigned long>(length), 4)) return false;
  if (fseek(out->file, length, SEEK_CUR) != 0) return false;
  out->trackByteCount = 0;
  return true;
}

// Supplies a zero delta, so the track ends at its last event's time.
bool closeTrackAtLastEvent(_MIDIFILEOutStruct* out) { return putByte(out, 0) && closeTrack(out); }

}  // namespace

_MIDIFILEOutStruct* MIDIFILEBeginWriting(FILE* file, int format, short division, const char* trackName) {
  if (file == nullptr) return nullptr;
  auto* out = static_cast<_MIDIFILEOutStruct*>(calloc(1, sizeof(_MIDIFILEOutStruct)));
  if (out == nullptr) return nullptr;
  out->file = file;
  // A division of 0 selects quanta as the time unit, with 1024 ticks per quarter.
  out->timeInQuanta = division == 0 ? 1 : 0;
  out->division = division == 0 ? 1024 : division;
  out->tempo = 120.0;
  out->quantumSize = 1000;
  out->lastTime = 0;
  const unsigned char head[8] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // Writes the header with a track count of 1; MIDIFILEEndWriting later overwrites that count at
  // file offset 10.
  bool ok = fwrite(head, 1, 8, file) == 8 && putBigEndian(file, static_cast<unsigned long>(format) & 0xFFFF, 2) &&
            putBigEndian(file, 1, 2) &&
            putBigEndian(file, static_cast<unsigned long>(static_cast<unsigned short>(out->division)), 2);
  // Starting at -1 lets the first MIDIFILEBeginWritingTrack call make it 0, so lastTrackIndex + 1
  // is the number of chunks opened.
  out->lastTrackIndex = -1;
  out->trackByteCount = 0;
  // One quarter at 120 bpm lasts 500000 µs.
  out->ticksPerQuantum = out->division * static_cast<double>(out->quantumSize) * out->tempo / 60000000.0;
  // On failure the struct is freed, but the caller still owns the file, which may already hold
  // partial header bytes.
  if (!ok || !MIDIFILEBeginWritingTrack(out, trackName)) {
    free(out);
    return nullptr;
  }
  return out;
}

int MIDIFILEBeginWritingTrack(_MIDIFILEOutStruct* out, const char* trackName) {
  if (out == nullptr) return 0;
  // A nonzero count means the previous chunk has data and was not closed, so it is ended with a
  // zero delta before the new chunk starts.
  if (out->trackByteCount != 0 && !closeTrackAtLastEvent(out)) return 0;
  const unsigned char chunk[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  if (fwrite(chunk, 1, 8, out->file) != 8) return 0;
  out->lastTrackIndex++;
  out->lastTime = 0;
  out->trackByteCount = 0;
  if (trackName != nullptr && trackName[0] != 0) {
    const unsigned char nameHead[3] = {0x00, 0xFF, 0x03};
    size_t length = strlen(trackName);
    // Caps the name length at 0xFFFFFFF, the largest value a 4-byte variable-length quantity
    // holds.
    if (length > 0xFFFFFFF) length = 0xFFFFFFF;
    if (!putBytes(out, nameHead, 3) || !putVlq(out, static_cast<int>(length)) ||
        !putBytes(out, reinterpret_cast<const unsigned char*>(trackName), length))
      return 0;
  }
  return 1;
}

int MIDIFILEEndWritingTrack(_MIDIFILEOutStruct* out, int time) {
  if (out == nullptr) return 0;
  // Ends the track at the given time: first the delta, then End of Track and the length patch.
  return putDeltaTime(out, time) && closeTrack(out) ? 1 : 0;
}

int MIDIFILEEndWriting(_MIDIFILEOutStruct* out) {
  if (out == nullptr) return 0;
  bool ok = out->trackByteCount == 0 || closeTrackAtLastEvent(out);
  // Offset 10 is the track-count field, after "MThd", the 4-byte header length and the 2-byte
  // format. The struct is freed whatever the outcome, and the file is left open at its end.
  ok = ok && fseek(out->file, 10, SEEK_SET) == 0 &&
       putBigEndian(out->file, static_cast<unsigned long>(out->lastTrackIndex + 1) & 0xFFFF, 2) &&
       fseek(out->file, 0, SEEK_END) == 0;
  free(out);
  return ok ? 1 : 0;
}

int MIDIFILEWriteTempo(_MIDIFILEOutStruct* out, int time, double bpm) {
  if (out == nullptr) return 0;
  if (!(bpm > 0.0)) {
    dbPrintf(0, "MIDIFILEWriteTempo: tempo %f bpm refused, it must be positive\n", bpm);
    return 0;
  }
  // Converts to microseconds per quarter, rounded; for example, 120 bpm gives 500000. Values are
  // clamped to 1 through 16777215 so they fit the 3-byte field.
  double micros = 60000000.0 / bpm + 0.5;
  int t = micros >= 16777215.0 ? 16777215 : static_cast<int>(micros);
  if (t < 1) t = 1;
  const unsigned char bytes[6] = {0xFF, 0x51, 0x03, static_cast<unsigned char>((t >> 16) & 0xFF),
                                  static_cast<unsigned char>((t >> 8) & 0xFF), static_cast<unsigned char>(t & 0xFF)};
  if (!putDeltaTime(out, time) || !putBytes(out, bytes, 6)) return 0;
  out->tempo = bpm;
  // Ticks per quantum become division * quantumSize / t. For example, 1024 * 1000 / 500000 =
  // 2.048, so a quantum lasts quantumSize microseconds at any tempo. Only events written after
  // this tempo event use the new ratio.
  out->ticksPerQuantum = out->division * static_cast<double>(out->quantumSize) / t;
  return 1;
}

int MIDIFILEWriteTimeSig(_MIDIFILEOutStruct* out, int time, unsigned char numerator,
                         unsigned char denominatorPower, unsigned char clocksPerClick,
                         unsigned char thirtySecondsPerQuarter) {
  if (out == nullptr) return 0;
  const unsigned char bytes[7] = {0xFF, 0x58, 0x04, numerator, denominatorPower, clocksPerClick,
                                  thirtySecondsPerQuarter};
  return putDeltaTime(out, time) && putBytes(out, bytes, 7) ? 1 : 0;
}

int MIDIFILEWriteKeySig(_MIDIFILEOutStruct* out, int time, unsigned char sharps, unsigned char minor) {
  if (out == nullptr) return 0;
  const unsigned char bytes[5] = {0xFF, 0x59, 0x02, sharps, minor};
  return putDeltaTime(out, time) && putBytes(out, bytes, 5) ? 1 : 0;
}

int MIDIFILEWriteText(_MIDIFILEOutStruct* out, int time, short metaType, const char* text) {
  if (out == nullptr) return 0;
  // A null text writes nothing and still reports success.
  if (text == nullptr) return 1;
  size_t length = strlen(text);
  if (length > 0xFFFFFFF) length = 0xFFFFFFF;
  // Only the low byte of metaType is written as the meta type.
  const unsigned char head[2] = {0xFF, static_cast<unsigned char>(metaType & 0xFF)};
  return putDeltaTime(out, time) && putBytes(out, head, 2) && putVlq(out, static_cast<int>(length)) &&
                 putBytes(out, reinterpret_cast<const unsigned char*>(text), length)
             ? 1
             : 0;
}

int MIDIFILEWriteSMPTEoffset(_MIDIFILEOutStruct* out, unsigned char b1, unsigned char b2, unsigned char b3,
                             unsigned char b4, unsigned char b5) {
  if (out == nullptr) return 0;
  // Written with a fixed zero delta, outside putDeltaTime, so lastTime is unchanged.
  const unsigned char bytes[9] = {0x00, 0xFF, 0x54, 0x05, b1, b2, b3, b5, b4};
  return putBytes(out, bytes, 9) ? 1 : 0;
}

int MIDIFILEWriteSequenceNumber(_MIDIFILEOutStruct* out, int number) {
  if (out == nullptr) return 0;
  // Fixed zero delta; only the low 16 bits of number are stored.
  const unsigned char bytes[6] = {0x00, 0xFF, 0x00, 0x02, static_cast<unsigned char>((number >> 8) & 0xFF),
                                  static_cast<unsigned char>(number & 0xFF)};
  return putBytes(out, bytes, 6) ? 1 : 0;
}

int MIDIFILEWriteEvent(_MIDIFILEOutStruct* out, int time, int length, const unsigned char* bytes) {
  if (out == nullptr || length < 0 || (length > 0 && bytes == nullptr)) return 0;
  if (!putDeltaTime(out, time)) return 0;
  // An event whose first byte is 0xF0 or above is written as an 0xF7 escape with a length prefix.
  // A length of 0 writes only the delta.
  if (length > 0 && bytes[0] >= 0xF0 && (!putByte(out, 0xF7) || !putVlq(out, length))) return 0;
  return putBytes(out, bytes, static_cast<size_t>(length)) ? 1 : 0;
}

int MIDIFILEWriteSysExcl(_MIDIFILEOutStruct* out, int time, int length, const unsigned char* bytes) {
  if (out == nullptr || length < 1 || bytes == nullptr) return 0;
  // The first buffer byte is never written: a literal 0xF0 takes its place, and the length prefix
  // covers the remaining length - 1 bytes.
  return putDeltaTime(out, time) && putByte(out, 0xF0) && putVlq(out, length - 1) &&
                 putBytes(out, bytes + 1, static_cast<size_t>(length - 1))
             ? 1
             : 0;
}
