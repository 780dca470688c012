// The payload length of a meta event of a fixed-size kind whose length field is too large.
//
// Some writers put a wrong length into a meta event of a kind whose payload always has the same
// size, say 4 for a tempo whose payload is 3. Read by that length, the event takes the next
// event's delta and status byte as payload, the next data byte becomes a delta and every later
// event of the track moves by thousands of ticks. Reading by the standard size instead would turn
// a writer's legitimate extra payload bytes into events, so the standard size wins only where the
// declared length is evidently wrong:
//   - the declared length exceeds the standard size by at least 2 (a delta and a status byte;
//     one surplus byte can never hold the next event's start), and
//   - right after the standard payload the bytes read as a complete event start: a delta of at
//     most 4 bytes, then a status byte lying inside the declared payload, then what that status
//     needs (its data bytes below 0x80 for a channel message, a meta type below 0x80 and a length
//     for a meta event, a length for system exclusive).
// Surplus bytes a writer meant as payload would have to be a data byte or a few, then a byte of
// 0x80 or above, then that status's own bytes to be taken for an event; a declared length that
// is right is kept in every other case. A declared length one above the standard size is always
// kept: a surplus data byte followed by a delta of 128 ticks or more reads like a delta and a
// status, so the two cannot be told apart there. A declared length below the standard size is
// read as declared (the reader pads the payload with zeros), since the next event starts right
// after it.
#include "music/midi_meta_length.h"

namespace zet::music {
namespace {

constexpr int kMaxVlqBytes = 4;
// A delta, a status byte, and at most 1 + 4 bytes of what the status needs (meta type and length).
constexpr int kEventStartBytes = kMaxVlqBytes + 1 + 1 + kMaxVlqBytes;

// Index after a complete variable-length quantity starting at i, or -1.
int afterVlq(const unsigned char* bytes, int count, int i) {
  for (int n = 0; n < kMaxVlqBytes && i < count; n++, i++) {
    if ((bytes[i] & 0x80) == 0) return i + 1;
  }
  return -1;
}

// True when what follows the status byte at `status` is what that status needs.
bool statusCompletes(const unsigned char* bytes, int count, int status) {
  const unsigned char s = bytes[status];
  const int next = status + 1;
  if (s >= 0x80 && s <= 0xEF) {
    const int dataBytes = (s >= 0xC0 && s <= 0xDF) ? 1 : 2;
    if (next + dataBytes > count) return false;
    for (int i = next; i < next + dataBytes; i++) {
      if (bytes[i] & 0x80) return false;
    }
    return true;
  }
  if (s == 0xFF) return next < count && (bytes[next] & 0x80) == 0 && afterVlq(bytes, count, next + 1) > 0;
  if (s == 0xF0 || s == 0xF7) return afterVlq(bytes, count, next) > 0;
  return false;
}

}  // namespace

int metaStandardSize(int type) {
  switch (type) {
    case 0x00: return 2;
    case 0x20: return 1;
    case 0x21: return 1;
    case 0x2F: return 0;
    case 0x51: return 3;
    case 0x54: return 5;
    case 0x58: return 4;
    case 0x59: return 2;
    default: return -1;
  }
}

int metaLookAhead(int type) {
  const int standard = metaStandardSize(type);
  return standard < 0 ? 0 : standard + kEventStartBytes;
}

int metaPayloadLength(int type, int declared, const unsigned char* bytes, int count) {
  const int standard = metaStandardSize(type);
  if (standard < 0 || declared < standard + 2) return declared;
  const int status = afterVlq(bytes, count, standard);
  if (status < 0 || status >= count || status >= declared) return declared;
  return statusCompletes(bytes, count, status) ? standard : declared;
}

}  // namespace zet::music
