// Reading a whole Standard MIDI file into event tracks.
#include <cstdio>
#include <cstring>
#include <new>

#include "frame/internal/input_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/midifile.h"

namespace {

// The event track at index, creating the missing tracks up to it; null when memory runs out.
ZetMidiEventTrack* trackAt(ZetMidiTrackList* list, int index) {
  // Appends fresh tracks until the index exists; an empty list asked for index 2 gains three
  // tracks. If one fails, the new track is deleted, but tracks already added in this loop stay in
  // the list.
  while (list->getNumberOfMidiEventTracks() <= index) {
    ZetMidiEventTrack* track = createZetMidiEventTrack();
    if (track == nullptr || !list->addMidiEventTrack(track)) {
      deleteZetMidiEventTrack(track);
      dbPrintf(0, "readEventsFromFileWithPath: out of memory for track %d\n", index);
      return nullptr;
    }
  }
  return list->getMidiEventTrackAtIndex(index);
}

// Takes ownership of the event: it either lands in the track or is deleted. A null event (a failed
// allocation) is reported as out of memory, and the false result stops the read loop.
bool store(ZetMidiTrackList* list, int trackIndex, ZetMidiEvent* event) {
  ZetMidiEventTrack* track = event != nullptr ? trackAt(list, trackIndex) : nullptr;
  if (track != nullptr && track->addMidiEvent(event)) return true;
  deleteZetMidiEvent(event);
  dbPrintf(0, "readEventsFromFileWithPath: out of memory, reading stops\n");
  return false;
}

// eventType is the type stored on the event, and maxBytes caps how many data bytes after the meta
// type are kept.
struct MetaKind {
  int eventType;
  int maxBytes;
  const char* format;  // printed with the text, or with the first data byte for "%d" formats
};

// Types 13 to 15 and every unlisted type are stored as 99. End of track keeps no bytes, tempo
// keeps three, and the prefix and key kinds keep two.
MetaKind metaKindOf(int type) {
  switch (type) {
    case 0: return {0, 4, nullptr};
    case 1: return {1, 4, "         Text: %s\n"};
    case 2: return {2, 4, "         Copyright: %s\n"};
    case 3: return {3, 4, "         Trackname: %s\n"};
    case 4: return {4, 4, "         InstrumentName: %s\n"};
    case 5: return {5, 4, "         Lyrics: %s\n"};
    case 6: return {6, 4, "         Marker: %s\n"};
    case 7: return {7, 4, "         CuePoint: %s\n"};
    case 8: return {8, 4, "         program (Patch) Name: %s\n"};
    case 9: return {9, 4, "         device (Port) Name: %s\n"};
    case 13: case 14: case 15: return {99, 4, "Unknown text metaevent: %s\n"};
    case 32: return {32, 2, nullptr};
    case 33: return {33, 2, nullptr};
    case 47: return {47, 0, nullptr};
    case 81: return {81, 3, nullptr};
    case 84: return {84, 4, nullptr};
    case 88: return {88, 4, nullptr};
    case 89: return {89, 2, nullptr};
    default: return {99, 4, nullptr};
  }
}

// A Humdrum meter reference in a text event gives a time signature.
struct MeterName {
  const char* name;
  unsigned char numerator, exponent;
};
// Each entry holds a numerator and a power-of-two exponent for the denominator, so compound duple
// 6, 3 means 6/8. Matching is by prefix, and the first entry whose name starts the meter text
// wins.
constexpr MeterName kMeterNames[] = {
    {"simple quadruple", 4, 2}, {"simple duple", 2, 2},   {"simple triple", 3, 2},
    {"simple quintuple", 5, 2}, {"compound duple", 6, 3}, {"compound triple", 9, 3},
};
constexpr char kMeterPrefix[] = "!!!AMT: ";

// Returns false only when storing the new time signature fails. Text without the prefix, irregular
// meters and unknown names all return true, so reading goes on.
bool addMeterReference(ZetMidiTrackList* list, int time, const char* text) {
  const size_t prefixLength = sizeof kMeterPrefix - 1;
  if (strncmp(text, kMeterPrefix, prefixLength) != 0) return true;
  const char* meter = text + prefixLength;
  if (strncmp(meter, "irregular", 9) == 0) return true;
  for (const MeterName& m : kMeterNames) {
    if (strncmp(meter, m.name, strlen(m.name)) != 0) continue;
    ZetMidiEvent* e = createZetMidiEvent();
    if (e != nullptr) {
      // The last two bytes are the fields printMeta labels as metronome clicks and 32nd notes per
      // quarter note.
      e->initWith(time, m.numerator, m.exponent, 1, 8);
      e->setEventType(88);
    }
    // The event goes to meta track 0. If creation failed, e is null and store reports out of
    // memory.
    return store(list, 0, e);
  }
  dbPrintf(0, "MIDI Stanford new Signature type found: %s\n", meter);
  return true;
}

// data[0] is the meta type and the payload follows it. Text kinds print from data + 1 as a C
// string. Every numeric read is guarded by count, so a short payload prints 0 instead.
void printMeta(const MetaKind& kind, int type, const unsigned char* data, int count, float tempo) {
  const char* text = reinterpret_cast<const char*>(data + 1);  // text kinds carry a terminator
  const int first = count > 1 ? data[1] : 0;
  if (kind.format != nullptr) {
    dbPrintf(1, kind.format, text);
    return;
  }
  switch (type) {
    case 0: dbPrintf(1, "         Sequence no. %d %d\n", count > 2 ? data[2] : 0, count > 3 ? data[3] : 0); break;
    case 32: dbPrintf(1, "         ChannelPrefix: %d\n", first); break;
    case 33: dbPrintf(1, "         PortPrefix: %d\n", first); break;
    case 47: dbPrintf(1, "         TrackChange\n"); break;
    case 81: dbPrintf(2, "         TempoChange: %f\n", static_cast<double>(tempo)); break;
    case 84: dbPrintf(1, "         SMPTEOffset"); break;
    case 88:
      // The exponent is checked below 31 so the shift cannot overflow an int; an exponent of 3
      // prints a denominator of 8, and larger exponents print 0.
      dbPrintf(1, "         TimeSignature: %d/%d\n", first, count > 2 && data[2] < 31 ? 1 << data[2] : 0);
      dbPrintf(1, "              Metronom-clicks: %d, 32nd notes in quarter note: %d\n", count > 3 ? data[3] : 0,
               count > 4 ? data[4] : 0);
      break;
    case 89:
      dbPrintf(1, "         KeySignature; %d Sharps\n", static_cast<signed char>(first));
      dbPrintf(1, count > 2 && data[2] == 1 ? "              Minor" : "              Major");
      break;
    case 127: dbPrintf(1, "         Sequencer specific data of length %d: %d \n", count - 1, first); break;
    default: dbPrintf(1, "         Unknown Meta Event of length %d: %d \n", count - 1, first); break;
  }
}

// Prints the event, then stores a track-0 event with min(4, maxBytes, count - 1) bytes. A tempo
// event with count 4 keeps 3 bytes; a text event with count 10 keeps only its first four text
// bytes. Type 1 text is then also scanned for a meter reference.
bool storeMeta(ZetMidiTrackList* list, const _MIDIFILEInStruct* in, int time) {
  const _MIDIFILEReadStruct* r = in->read;
  const int type = r->data[0];
  const MetaKind kind = metaKindOf(type);
  printMeta(kind, type, r->data, r->count, static_cast<float>(in->tempo));
  ZetMidiEvent* e = createZetMidiEvent();
  // A failed allocation goes through store so it gets the same message and the false result that
  // stops reading.
  if (e == nullptr) return store(list, 0, nullptr);
  int n = r->count - 1;  // the bytes after the type
  if (n > 4) n = 4;
  if (n > kind.maxBytes) n = kind.maxBytes;
  unsigned char b[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; i++) b[i] = r->data[i + 1];
  // The four-byte form is used, then setByteCount trims the count to n. The unused slots stay
  // zero.
  e->initWith(time, b[0], b[1], b[2], b[3]);
  e->setByteCount(n);
  e->setEventType(kind.eventType);
  // The tempo value comes from the reader's state rather than from the stored bytes.
  if (type == 81) e->setFloatValue(static_cast<float>(in->tempo));
  if (!store(list, 0, e)) return false;
  if (type == 1) return addMeterReference(list, time, reinterpret_cast<const char*>(r->data + 1));
  return true;
}

void printChannelMessage(const unsigned char* data, int time) {
  const int channel = data[0] & 15;
  switch (data[0] >> 4) {
    case 0x8: dbPrintf(8, "         NoteOff channel %d\n", channel); break;
    case 0x9:
      dbPrintf(8, "         NoteOn channel %d\n", channel);
      dbPrintf(8, "notenumber, quanta; %d %d\n", data[1], time);
      break;
    case 0xA: dbPrintf(4, "         Key Aftertouch channel %d\n", channel); break;
    case 0xB: dbPrintf(8, "         Control Change/ Channel Mode channel %d\n", channel); break;
    case 0xC: dbPrintf(1, "         Program change no. %d on channel %d\n", data[1], channel); break;
    case 0xD: dbPrintf(4, "         Channel Aftertouch channel %d\n", channel); break;
    default: dbPrintf(8, "         Pitch Wheel Change channel %d\n", channel); break;
  }
}

// Scales ticks to 3072 quanta per division unit: tickTime 480 with division 480 gives 3072. Values
// that reach the int limit are clamped to 2147483647.
int quantaOf(const _MIDIFILEInStruct* in) {
  double t = static_cast<double>(in->tickTime) / in->division * 3072.0;
  return t >= 2147483647.0 ? 2147483647 : static_cast<int>(t);
}

}  // namespace

int ZetMidiFile::readEventsFromFileWithPath(ZetMidiTrackList* trackList, const char* path) {
  return readEventsFromFileWithPath(trackList, path, nullptr);
}

// Returns 1 on success. It returns 0 when nothing was read: a null list, an unopened file, a
// failed reader allocation or a bad preamble. It returns -1 when reading stopped early or storage
// ran out. Events stored before a stop stay in the list.
int ZetMidiFile::readEventsFromFileWithPath(ZetMidiTrackList* trackList, const char* path, ZetMidiReadReport* report) {
  if (report != nullptr) *report = ZetMidiReadReport{};
  if (trackList == nullptr) return 0;
  bool refused = false;
  // When the opener sets refused, this function prints no message of its own.
  FILE* file = zet::openInputWithin(path, kZetMaxMidiFileBytes, "readEventsFromFileWithPath", &refused);
  if (file == nullptr) {
    if (!refused) dbPrintf(0, "readEventsFromFileWithPath: cannot open %s\n", path != nullptr ? path : "(null)");
    return 0;
  }
  _MIDIFILEReadStruct result{};
  _MIDIFILEInStruct* in = MIDIFILEBeginReading(file, &result);
  if (in == nullptr) {
    dbPrintf(0, "readEventsFromFileWithPath: out of memory\n");
    fclose(file);
    return 0;
  }
  short format = 0, tracks = 0;
  if (!MIDIFILEReadPreamble(in, &format, &tracks)) {
    dbPrintf(0, "MIDIFILEReadPreamble(failed)\n");
    MIDIFILEEndReading(in);
    fclose(file);
    return 0;
  }
  dbPrintf(2, "reading %s MIDI Format type %d\n", path, format);

  int outcome = 1;
  // The reader fills result, the struct handed to MIDIFILEBeginReading, for each event.
  while (MIDIFILEReadEvent(in)) {
    const int time = quantaOf(in);
    dbPrintf(3, "track: %d, status: %d, time in Quanta, timescale: %d %f\n", in->trackIndex, result.data[0], time,
             in->quantaPerTick);
    dbPrintf(3, "      MetaFlag: %d, no. of data bytes: %d, quanta: %d\n", result.isMeta, result.count, time);
    bool stored = true;
    if (result.isMeta) {
      stored = storeMeta(trackList, in, time);
    } else if (result.data[0] < 0x80) {
      dbPrintf(1, "Unknown MIDI Message Statusbyte %d\n", result.data[0]);
    } else if (result.data[0] >= 0xF0) {
      dbPrintf(1, "         Sysex data \n");
    } else {
      if (in->trackIndex == 0) {
        // Music in the first chunk (format 0): it goes to a track of its own, after the meta track.
        in->trackIndex = 1;
        dbPrintf(1, "Warning: readEventsFromFileWithPath(): normal MIDI data found before MetaEvent data...\n");
      }
      unsigned char b1 = result.data[0], b2 = result.data[1], b3 = result.count > 2 ? result.data[2] : 0;
      // A note-on with velocity 0 becomes a note-off with release velocity 127; for example 0x93
      // 60 0 becomes 0x83 60 127.
      if ((b1 >> 4) == 0x9 && b3 == 0) {
        b1 = static_cast<unsigned char>(0x80 | (b1 & 15));
        b3 = 127;
        dbPrintf(4, "note-on 0 converted to note-off\n");
      }
      printChannelMessage(result.data, time);
      ZetMidiEvent* e = createZetMidiEvent();
      if (e != nullptr) {
        // Messages with only two bytes, such as program change, keep a byte count of 2.
        if (result.count > 2) e->initWith(time, b1, b2, b3);
        else e->initWith(time, b1, b2);
      }
      stored = store(trackList, in->trackIndex, e);
    }
    if (!stored) {
      outcome = -1;
      break;
    }
  }
  long position = ftell(file);
  // The check runs only when the loop ended without a storage failure, the stream is not at end of
  // file and shows no error.
  if (outcome == 1 && !feof(file) && ferror(file) == 0) {
    // Reading ended before the end of the file: damage the reader could not read past.
    if (position >= 0 && position < in->fileSize) {
      outcome = -1;
      // The reader says why for every stop it detects; this covers any other way to stop early.
      if (!in->stopReported)
        dbPrintf(0, "readEventsFromFileWithPath: reading stopped in track chunk %d at byte offset %ld of %ld\n",
                 in->trackIndex, position, in->fileSize);
    }
  }
  if (report != nullptr) {
    report->status = outcome;
    // Reading that went on to the end of the file has looked at every chunk header, so only then
    // does a short count of chunks tell that some are missing.
    const bool chunksMissing = outcome == 1 && in->trackChunksBegun + in->otherChunks < in->announcedChunks;
    // truncated is set when the reader saw the file cut short or when chunks are missing.
    report->truncated = in->fileCut || chunksMissing ? 1 : 0;
    if (outcome == -1) {
      // The reader's own stop record is preferred; otherwise the chunk count and the stream
      // position are reported.
      report->trackChunk = in->stopReported ? in->stopTrackChunk : in->trackChunksBegun;
      report->byteOffset = in->stopReported ? in->stopOffset : position;
    }
  }
  MIDIFILEEndReading(in);
  fclose(file);
  return outcome;
}
