// How long the payload of a meta event of a fixed-size kind really is (private to src/music/).
#pragma once

namespace zet::music {

// Bytes the payload of a meta kind always has (sequence number, channel prefix, port, End of
// Track, tempo, SMPTE offset, time and key signature), or -1 for kinds whose length is free.
int metaStandardSize(int type);

// Bytes of the look-ahead that metaPayloadLength needs after the payload's start.
int metaLookAhead(int type);

// The payload length to read for a meta event of `type` whose length field says `declared`.
// `bytes` holds what the track chunk has from the payload's first byte on (`count` of them,
// possibly fewer than `declared`). Returns `declared` unless the declared length is a fault that
// swallows the next event; then the kind's standard size.
int metaPayloadLength(int type, int declared, const unsigned char* bytes, int count);

}  // namespace zet::music
