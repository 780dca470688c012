// Reading and writing whole Standard MIDI files as event tracks.
//
// Times in the tracks are quanta, 3072 per quarter note, whatever the file's own division. Files
// are written as format 1 with division 3072, so quanta are written as ticks. Stateless; not
// thread-safe (the diagnostic output is shared).
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

inline constexpr int kZetQuantaPerQuarter = 3072;
inline constexpr int kZetQuantaPerWholeNote = 12288;
// The largest MIDI file the reader takes (the largest real ones hold a few megabytes); a larger
// file, or one that is not a regular file (a device, a pipe), is refused unread.
inline constexpr long long kZetMaxMidiFileBytes = 256LL << 20;

// How reading a file ended, for a host that tells its user where a file is damaged.
struct ZetMidiReadReport {
  int status = 0;        // what readEventsFromFileWithPath returns: 1, 0 or -1
  int trackChunk = 0;    // status -1: the track chunk (1-based, "MTrk" chunks only) in which reading
                         // stopped, or in place of which when its header is damaged; 0 otherwise
  long byteOffset = -1;  // status -1: the file offset where reading stopped; -1 otherwise
  int truncated = 0;     // 1 when the file is cut short: a chunk header cut in two, a chunk that
                         // claims more bytes than the file holds, or (status 1) fewer chunks of any
                         // type than the header announces. The reader reads such a file as far as
                         // it goes and may return 1; damage inside a chunk is no cut. Status -1
                         // counts only a cut met before reading stopped.
};

class ZET_EXPORT ZetMidiFile {
 public:
  virtual ~ZetMidiFile();
  // Appends the events of the file to the list's event tracks: meta events to track 0, the channel
  // messages of MTrk chunk t to track t (format 0 and channel data in chunk 0 go to track 1).
  // Returns 1 when the file was read to its end, 0 when it could not be opened or is not a MIDI
  // file, -1 when reading stopped at damage (the events before it stay in the list).
  static int readEventsFromFileWithPath(ZetMidiTrackList* trackList, const char* path);
  // The same, and where reading stopped into *report (when not null). Returns report->status.
  static int readEventsFromFileWithPath(ZetMidiTrackList* trackList, const char* path, ZetMidiReadReport* report);
  // Writes the event tracks as a format 1 file, division 3072. Returns 1, or 0 on failure.
  static int writeEventsToFileWithPath(const ZetMidiTrackList* trackList, const char* path);
  // The same into an open stream (flushed, not closed); name only appears in messages.
  static int writeEventsToStream(const ZetMidiTrackList* trackList, FILE* file, const char* name);
};

ZET_EXPORT ZetMidiFile* createZetMidiFile();
ZET_EXPORT void deleteZetMidiFile(ZetMidiFile* file);
