// Standard MIDI File reader and writer: a flat set of MIDIFILE functions on three plain records.
//
// A Standard MIDI File is an "MThd" header chunk followed by "MTrk" track chunks; every multi-byte
// number is big-endian and delta times are variable-length quantities (7 bits per byte, bit 7 set
// on every byte but the last, at most 4 bytes).
//
// Reading is sequential: MIDIFILEBeginReading, MIDIFILEReadPreamble once, MIDIFILEReadEvent until it
// returns 0, MIDIFILEEndReading. The reader hands out one event at a time in the caller's
// _MIDIFILEReadStruct; its data buffer belongs to the reader and stays valid until the next call.
// An End of Track meta event already moves into the next chunk; bytes after it up to the chunk's
// declared end are skipped. A chunk that reaches its declared end without End of Track is taken as
// ended there (a message says so) and reports the move into the next chunk like End of Track.
// Every chunk starts without running status. A chunk of another type (four printable characters
// and a length within the file) is skipped by its length. An event whose length runs past its
// chunk's declared end ends that chunk there. Reading ends at the end of the file, at the first
// bytes that are neither a chunk header nor the end, or at the first malformed element (a level-0
// message says which, with the chunk and the byte offset, also kept in stopTrackChunk and
// stopOffset), so the caller always keeps what was read before.
//
// Writing: MIDIFILEBeginWriting (writes the header, opens the first track), any number of Write and
// MIDIFILEBeginWritingTrack calls, MIDIFILEEndWriting (closes the open track, patches the track
// count, frees the state). Times passed to the writer are absolute times of the open track; a time
// before the previous event of the track is written at the previous event's time (delta 0).
// The caller opens the files in binary mode and closes them.
//
// Times: the reader reports times in quanta of quantumSize microseconds (default 1000), following
// the tempo of the file; the writer converts quanta to ticks when its division argument was 0.
//
// Not thread-safe; one state per open file.
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"

// The event the reader returns (owned by the caller; data owned by the reader).
struct _MIDIFILEReadStruct {
  int time;             // event time in quanta: (int)(tickTime * quantaPerTick + 0.5)
  int isMeta;           // 1 for a meta event (status 0xFF), 0 otherwise
  int count;            // number of valid bytes in data
  unsigned char* data;  // event bytes; data[0] is the status (channel, system) or the meta type
};

// Reading state, one per open file. The fields up to `read` are the documented record; the rest is
// the reader's own bookkeeping.
struct _MIDIFILEInStruct {
  double tempo;                // current tempo in quarters per minute
  double quantaPerTick;        // quanta per tick at the current tempo
  int trackIndex;              // index of the current MTrk chunk, -1 before the first
  int tickTime;                // absolute tick time within the current track
  int division;                // ticks per quarter from the header (SMPTE converted)
  short format;                // 0, 1 or 2
  int quantumSize;             // microseconds per quantum
  unsigned char runningStatus; // last channel status byte seen
  FILE* file;                  // the caller's file
  int bufferSize;              // allocated size of read->data
  _MIDIFILEReadStruct* read;   // where events are returned
  long fileSize;               // bytes in the file, -1 if unknown (lengths are then capped)
  long chunkLeft;              // bytes of the current track chunk not yet read (LONG_MAX: the chunk
                               // claims more than the file holds and is read to End of Track)
  int chunkCut;                // 1 when a read stopped at the chunk's declared end
  int stopReported;            // 1 once a message said why reading stops
  int trackChunksBegun;        // MTrk chunks whose header has been read (foreign chunks not counted)
  int stopTrackChunk;          // with stopReported: the MTrk chunk (1-based) in which, or in place of
                               // which, reading stopped
  long stopOffset;             // with stopReported: the file offset where reading stopped
  int announcedChunks;         // the chunk count of the MThd header (chunks of any type)
  int otherChunks;             // chunks of other types than MTrk skipped whole
  int fileCut;                 // 1 when a chunk header is cut in two or a chunk claims more bytes
                               // than the file holds
};

// Writing state.
struct _MIDIFILEOutStruct {
  char timeInQuanta;           // 1: times are quanta and are converted to ticks
  double tempo;                // current tempo in bpm
  double ticksPerQuantum;      // ticks per quantum at the current tempo
  int lastTrackIndex;          // index of the last begun MTrk chunk, -1 before the first
  int division;                // ticks per quarter written into the header
  unsigned int trackByteCount; // bytes of the open chunk's data written so far
  int lastTime;                // absolute tick time of the previous event of the open track
  FILE* file;                  // the caller's file
  int quantumSize;             // microseconds per quantum
};

// --- reading ---

// Allocates a reading state for an open file and the result's 6-byte data buffer. Returns null if
// the file or the result record is null or memory runs out. Free with MIDIFILEEndReading.
ZET_EXPORT _MIDIFILEInStruct* MIDIFILEBeginReading(FILE* file, _MIDIFILEReadStruct* read);
// Frees the result's data buffer and the state (null is ignored); returns 0; leaves the file open.
ZET_EXPORT int MIDIFILEEndReading(_MIDIFILEInStruct* in);
// Reads the MThd chunk. Returns 1 and the format and the number of music tracks (1 for format 0,
// the track count − 1 otherwise), or 0 for a file that is not a usable MIDI file.
ZET_EXPORT int MIDIFILEReadPreamble(_MIDIFILEInStruct* in, short* format, short* trackCount);
// Reads the next event into in->read. Returns 1, or 0 at the end of the data or on damage.
ZET_EXPORT int MIDIFILEReadEvent(_MIDIFILEInStruct* in);
// Sets the quantum size in microseconds (positive) and rescales quantaPerTick. The state is a
// reading state despite the declared type. Returns the quantum size in force.
ZET_EXPORT int MIDIFILESetReadQuantaSize(_MIDIFILEOutStruct* in, int quantumSize);

// --- writing ---

// Writes the header ("MThd", length 6, format, track count 1 as a placeholder, division) and opens
// the first track chunk, named when trackName is not empty. A division of 0 means "times are
// quanta": the file gets division 1024. Returns the state (free with MIDIFILEEndWriting) or null.
ZET_EXPORT _MIDIFILEOutStruct* MIDIFILEBeginWriting(FILE* file, int format, short division,
                                                    const char* trackName);
// Closes the open track if it holds data and opens a new one (named when trackName is not empty).
ZET_EXPORT int MIDIFILEBeginWritingTrack(_MIDIFILEOutStruct* out, const char* trackName);
// Writes End of Track at the time given and patches the chunk length.
ZET_EXPORT int MIDIFILEEndWritingTrack(_MIDIFILEOutStruct* out, int time);
// Closes the open track if it holds data, patches the track count and frees the state (also on
// failure). The file stays open.
ZET_EXPORT int MIDIFILEEndWriting(_MIDIFILEOutStruct* out);

ZET_EXPORT int MIDIFILEWriteTempo(_MIDIFILEOutStruct* out, int time, double bpm);
ZET_EXPORT int MIDIFILEWriteTimeSig(_MIDIFILEOutStruct* out, int time, unsigned char numerator,
                                    unsigned char denominatorPower, unsigned char clocksPerClick,
                                    unsigned char thirtySecondsPerQuarter);
ZET_EXPORT int MIDIFILEWriteKeySig(_MIDIFILEOutStruct* out, int time, unsigned char sharps,
                                   unsigned char minor);
// A text-like meta event (types 1 to 15 and others); a null text writes nothing and returns 1.
ZET_EXPORT int MIDIFILEWriteText(_MIDIFILEOutStruct* out, int time, short metaType, const char* text);
// SMPTE Offset at delta 0; the bytes are written in the order b1, b2, b3, b5, b4.
ZET_EXPORT int MIDIFILEWriteSMPTEoffset(_MIDIFILEOutStruct* out, unsigned char b1, unsigned char b2,
                                        unsigned char b3, unsigned char b4, unsigned char b5);
ZET_EXPORT int MIDIFILEWriteSequenceNumber(_MIDIFILEOutStruct* out, int number);
// A channel message as given; a message whose first byte is 0xF0 or above is escaped (F7, length).
ZET_EXPORT int MIDIFILEWriteEvent(_MIDIFILEOutStruct* out, int time, int length,
                                  const unsigned char* bytes);
// A system exclusive message; bytes[0] is the caller's 0xF0, length counts it.
ZET_EXPORT int MIDIFILEWriteSysExcl(_MIDIFILEOutStruct* out, int time, int length,
                                    const unsigned char* bytes);
