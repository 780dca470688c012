// The Standard MIDI file reader on faults found in real files: escape packets, lengths that run
// past their chunk, meta events with a wrong length, system common data bytes, foreign chunks,
// and where reading stops when it cannot go on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "music_test_util.h"
#include "zetmatrix/music/ZetMidiEvent.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"
#include "zetmatrix/music/ZetMidiTracks.h"

using music_test::chunk;
using music_test::smf;
using music_test::TempFile;
using Bytes = std::vector<unsigned char>;

namespace {

constexpr int kDivision = 96;                               // ticks per quarter in every fixture
// A tick delta d lands at d × 32 quanta, for example a quarter of 96 ticks at 3072.
constexpr int kQuantaPerTick = kZetQuantaPerQuarter / kDivision;  // 32

struct Note {
  int track, key, quanta;
  bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{track " << n.track << ", key " << n.key << ", quanta " << n.quanta << "}";
}

// notes keeps only note-ons of tracks 1 and up, while metas keeps every event of track 0. The list
// is deleted through the unique_ptr's deleter.
struct Reading {
  ZetMidiReadReport report;
  int tracks = 0;
  std::vector<Note> notes;  // note-ons, track by track
  std::vector<const ZetMidiEvent*> metas;
  std::unique_ptr<ZetMidiTrackList, void (*)(ZetMidiTrackList*)> list{nullptr, deleteZetMidiTrackList};
};

// Reads the bytes twice: with a report, then without one into a local list. The report's status
// must equal the returned value, and both entries must return the same status.
Reading readFile(const Bytes& bytes) {
  TempFile temp(".mid");
  temp.write(bytes);
  Reading r;
  r.list.reset(createZetMidiTrackList());
  const int status = ZetMidiFile::readEventsFromFileWithPath(r.list.get(), temp.path(), &r.report);
  EXPECT_EQ(status, r.report.status);
  ZetMidiTrackList probe;
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(&probe, temp.path()), status) << "both entries agree";
  r.tracks = r.list->getNumberOfMidiEventTracks();
  for (int t = 0; t < r.tracks; t++) {
    const ZetMidiEventTrack* track = r.list->getMidiEventTrackAtIndex(t);
    for (int i = 0; i < track->getCount(); i++) {
      const ZetMidiEvent* e = track->getMidiEventAtIndex(i);
      if (t == 0) r.metas.push_back(e);
      else if ((e->getByte1() >> 4) == 0x9) r.notes.push_back({t, e->getByte2(), e->getTimeQuanta()});
    }
  }
  return r;
}

// Takes a by value so the appended copy can be returned without changing the caller's bytes.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Delta 0, then meta type 0x2F with length 0.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
// A note of a quarter (96 ticks) starting after `delta` ticks.
Bytes quarterNote(unsigned char delta, unsigned char key) {
  // Delta, note-on with velocity 0x40, then after 0x60 (96) ticks the note-off. delta must stay
  // below 0x80 to fit one variable-length byte.
  return {delta, 0x90, key, 0x40, 0x60, 0x80, key, 0x00};
}
// MThd with length 6, format 1, the track count in the low byte, and division 96.
Bytes header(int trackCount) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<unsigned char>(trackCount), 0, kDivision};
}

struct Case {
  const char* name;
  Bytes file;
  int tracks;                // event tracks in the list (meta track included)
  std::vector<Note> notes;   // every note-on, in track order
};

// Status 1 together with trackChunk 0 and byteOffset -1 means the file was read to its end with no
// stop position.
void expectReadToEnd(const Case& c) {
  SCOPED_TRACE(c.name);
  const Reading r = readFile(c.file);
  EXPECT_EQ(r.report.status, 1);
  EXPECT_EQ(r.report.trackChunk, 0);
  EXPECT_EQ(r.report.byteOffset, -1);
  EXPECT_EQ(r.tracks, c.tracks);
  EXPECT_EQ(r.notes, c.notes);
}

}  // namespace

// 0xF7 outside a system exclusive message is an escape: its length says how many bytes it has.
TEST(MidiReaderRecovery, EscapePacketsAreSkippedByTheirLength) {
  // The first chunk holds only End of Track, so the events under test sit in the second chunk
  // (event track 1).
  const Bytes meta = kEndOfTrack;
  // Case 1: F7 01 covers FA alone; note 60 lands at tick 96 and 62 at 192. Case 4: delta 05 and F7
  // 02 continue the open F0 message, so 60 starts at tick 5.
  const Case cases[] = {
      {"real-time start in an escape",
       smf(1, kDivision, {meta, Bytes{0x00, 0xF7, 0x01, 0xFA} + quarterNote(0x60, 60) + quarterNote(0, 62) + kEndOfTrack}),
       2, {{1, 60, 96 * kQuantaPerTick}, {1, 62, 192 * kQuantaPerTick}}},
      {"system exclusive message sent in an escape",
       smf(1, kDivision, {meta, Bytes{0x00, 0xF7, 0x06, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7} + quarterNote(0x10, 64) +
                                    kEndOfTrack}),
       2, {{1, 64, 16 * kQuantaPerTick}}},
      {"escape of 126 bytes near the end of the track",
       smf(1, kDivision, {meta, quarterNote(0, 60) + Bytes{0x00, 0xF7, 0x7E} + Bytes(126, 0x11) + quarterNote(0, 67) +
                                    kEndOfTrack}),
       2, {{1, 60, 0}, {1, 67, 96 * kQuantaPerTick}}},
      {"escape after an open system exclusive message continues it",
       smf(1, kDivision, {meta, Bytes{0x00, 0xF0, 0x02, 0x43, 0x10, 0x05, 0xF7, 0x02, 0x4C, 0xF7} +
                                    quarterNote(0, 60) + kEndOfTrack}),
       2, {{1, 60, 5 * kQuantaPerTick}}},
  };
  for (const Case& c : cases) expectReadToEnd(c);
}

// A length inside a chunk that runs past the chunk's end (and maybe the file's) ends that chunk;
// the following chunks are read as tracks of their own.
TEST(MidiReaderRecovery, LengthPastTheChunkEndsOnlyThatTrack) {
  // The third chunk's note at tick 0x20 (32) shows reading resumed at the next chunk.
  const Bytes next = quarterNote(0x20, 64) + kEndOfTrack;
  // Declared lengths: text 0x7F = 127; F0 with FF 7F = 16383; F7 with 83 00 = 384; meta 0x05 with
  // 8F 7F = 2047. Each runs past its chunk, and the note before it is still kept.
  const Case cases[] = {
      {"text past the chunk",
       header(3) + chunk("MTrk", kEndOfTrack) + chunk("MTrk", quarterNote(0, 60) + Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'}) +
           chunk("MTrk", next),
       3, {{1, 60, 0}, {2, 64, 32 * kQuantaPerTick}}},
      {"system exclusive past the end of the file",
       header(3) + chunk("MTrk", kEndOfTrack) +
           chunk("MTrk", quarterNote(0, 60) + Bytes{0x00, 0xF0, 0xFF, 0x7F, 0x43}) + chunk("MTrk", next),
       3, {{1, 60, 0}, {2, 64, 32 * kQuantaPerTick}}},
      {"escape past the end of the file",
       header(3) + chunk("MTrk", kEndOfTrack) + chunk("MTrk", quarterNote(0, 60) + Bytes{0x00, 0xF7, 0x83, 0x00}) +
           chunk("MTrk", next),
       3, {{1, 60, 0}, {2, 64, 32 * kQuantaPerTick}}},
      {"meta event past the end of the file in the last chunk",
       header(2) + chunk("MTrk", kEndOfTrack) + chunk("MTrk", quarterNote(0, 60) + Bytes{0x00, 0xFF, 0x05, 0x8F, 0x7F}),
       2, {{1, 60, 0}}},
  };
  for (const Case& c : cases) expectReadToEnd(c);
}

// A meta event of a kind with a standard size whose length field is too large swallows the next
// event's delta and status only when read by that length; one whose surplus bytes cannot be the
// start of an event keeps its length.
TEST(MidiReaderRecovery, FixedSizeMetaEventsWithAWrongLength) {
  const Bytes music = quarterNote(0, 60) + quarterNote(0, 62) + kEndOfTrack;
  // The meta event is followed by notes 60 at tick 0 and 62 at tick 96. Reading by a too-large
  // length would shift or lose them.
  const auto withMeta = [&](const Bytes& event) { return smf(1, kDivision, {kEndOfTrack, event + music}); };
  const std::vector<Note> onTime = {{1, 60, 0}, {1, 62, 96 * kQuantaPerTick}};
  // Standard sizes are tempo 3, key 2, time signature 4, and port and channel prefix 1. The
  // surplus bytes in the first cases are exactly the next event's delta and status, such as 00 90,
  // 00 C0, or the whole 00 FF 03 01 'x' event.
  const Case cases[] = {
      {"tempo declared 5", withMeta({0x00, 0xFF, 0x51, 0x05, 0x07, 0xA1, 0x20}), 2, onTime},
      {"key signature declared 4", withMeta({0x00, 0xFF, 0x59, 0x04, 0xFD, 0x00}), 2, onTime},
      {"time signature declared 9, the next event a meta event",
       smf(1, kDivision, {kEndOfTrack, Bytes{0x00, 0xFF, 0x58, 0x09, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x03, 0x01,
                                             'x'} + music}),
       2, onTime},
      {"port declared 3", withMeta({0x00, 0xFF, 0x21, 0x03, 0x00}), 2, onTime},
      {"channel prefix declared 3 with a program change after it",
       smf(1, kDivision, {kEndOfTrack, Bytes{0x00, 0xFF, 0x20, 0x03, 0x00, 0x00, 0xC0, 0x05} + music}), 2, onTime},
      {"tempo with 3 surplus data bytes keeps its length",
       withMeta({0x00, 0xFF, 0x51, 0x06, 0x07, 0xA1, 0x20, 0x01, 0x02, 0x03}), 2, onTime},
      {"time signature with one surplus byte keeps its length",
       withMeta({0x00, 0xFF, 0x58, 0x05, 0x04, 0x02, 0x18, 0x08, 0x00}), 2, onTime},
      {"time signature declared 2 is padded", withMeta({0x00, 0xFF, 0x58, 0x02, 0x03, 0x02}), 2, onTime},
      {"text of free length keeps its length",
       withMeta({0x00, 0xFF, 0x01, 0x04, 0x00, 0x90, 0x3C, 0x40}), 2, onTime},
  };
  for (const Case& c : cases) expectReadToEnd(c);
}

TEST(MidiReaderRecovery, MetaEventPayloadFollowsTheLengthRead) {
  const Bytes music = quarterNote(0, 60) + kEndOfTrack;
  struct MetaCase {
    const char* name;
    Bytes event;
    int eventType;
    std::vector<int> bytes;
  };
  // A declared 6 or 5 with fewer bytes before the next event keeps the bytes up to that event. A
  // declared 2 is filled up with zeros to four bytes.
  const MetaCase cases[] = {
      {"time signature declared 6 before the next event", {0x00, 0xFF, 0x58, 0x06, 0x06, 0x03, 0x24, 0x08}, 88,
       {6, 3, 0x24, 8}},
      {"time signature declared 2", {0x00, 0xFF, 0x58, 0x02, 0x03, 0x02}, 88, {3, 2, 0, 0}},
      {"key signature declared 5 before the next event", {0x00, 0xFF, 0x59, 0x05, 0xFD, 0x01}, 89, {0xFD, 1, 0, 0}},
  };
  for (const MetaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A single track chunk: the meta event ends up in event track 0 and the note in track 1.
    const Reading r = readFile(smf(1, kDivision, {c.event + music}));
    EXPECT_EQ(r.report.status, 1);
    ASSERT_FALSE(r.metas.empty());
    const ZetMidiEvent* e = r.metas.front();
    EXPECT_EQ(e->getEventType(), c.eventType);
    EXPECT_EQ((std::vector<int>{e->getByte1(), e->getByte2(), e->getByte3(), e->getByte4()}), c.bytes);
    EXPECT_EQ(r.notes, (std::vector<Note>{{1, 60, 0}}));
  }
}

// Song position and song select (and time code quarter frames) carry data bytes, which are no
// delta times.
TEST(MidiReaderRecovery, SystemCommonMessagesTakeTheirDataBytes) {
  // F2 takes two data bytes, and F3 and F1 one each. Taken as deltas they would move the note away
  // from tick 0x30.
  const Case cases[] = {
      {"song position", smf(1, kDivision, {kEndOfTrack, Bytes{0x00, 0xF2, 0x10, 0x20} + quarterNote(0x30, 60) + kEndOfTrack}),
       2, {{1, 60, 0x30 * kQuantaPerTick}}},
      {"song select", smf(1, kDivision, {kEndOfTrack, Bytes{0x00, 0xF3, 0x05} + quarterNote(0x30, 60) + kEndOfTrack}), 2,
       {{1, 60, 0x30 * kQuantaPerTick}}},
      {"time code quarter frame",
       smf(1, kDivision, {kEndOfTrack, Bytes{0x00, 0xF1, 0x7F} + quarterNote(0x30, 60) + kEndOfTrack}), 2,
       {{1, 60, 0x30 * kQuantaPerTick}}},
      {"all three between notes",
       smf(1, kDivision, {kEndOfTrack, Bytes{0x00, 0x90, 0x3C, 0x40, 0x10, 0xF2, 0x00, 0x7F, 0x10, 0xF3, 0x01, 0x10,
                                             0x90, 0x3E, 0x40, 0x10, 0xF1, 0x20, 0x10, 0x90, 0x40, 0x40} + kEndOfTrack}),
       2, {{1, 60, 0}, {1, 62, 0x30 * kQuantaPerTick}, {1, 64, 0x50 * kQuantaPerTick}}},
  };
  for (const Case& c : cases) expectReadToEnd(c);
}

// Chunks of other types are skipped by their length, wherever they stand among the tracks.
TEST(MidiReaderRecovery, ForeignChunksAreSkipped) {
  // The junk body holds bytes that look like a note-on and an "MTrk" name. Reading it by its
  // length must not pick those up.
  const Bytes junk = chunk("XFIH", {0x00, 0x90, 0x3C, 0x40, 'M', 'T', 'r', 'k'});
  const Bytes one = chunk("MTrk", quarterNote(0, 60) + kEndOfTrack);
  const Bytes two = chunk("MTrk", quarterNote(0x10, 62) + kEndOfTrack);
  const std::vector<Note> both = {{1, 60, 0}, {2, 62, 16 * kQuantaPerTick}};
  const Case cases[] = {
      {"before the first track", header(3) + junk + chunk("MTrk", kEndOfTrack) + one + two, 3, both},
      {"between tracks", header(3) + chunk("MTrk", kEndOfTrack) + one + junk + two, 3, both},
      {"empty, after the last track", header(3) + chunk("MTrk", kEndOfTrack) + one + two + chunk("Junk", {}), 3, both},
  };
  for (const Case& c : cases) expectReadToEnd(c);
}

// Where reading cannot go on, the report names the track chunk (1-based) and the file offset.
TEST(MidiReaderRecovery, ReportSaysWhereReadingStopped) {
  const Bytes meta = chunk("MTrk", kEndOfTrack);
  const Bytes one = chunk("MTrk", quarterNote(0, 60) + kEndOfTrack);
  struct StopCase {
    const char* name;
    Bytes file;
    int trackChunk;
    long byteOffset;
    std::vector<Note> notes;
  };
  // The meta chunk and the one-note chunk read normally; each case then breaks the third chunk.
  const Bytes start = header(3) + meta + one;
  const long second = static_cast<long>(start.size());  // where the third chunk's header starts
  const StopCase cases[] = {
      {"bytes that are no chunk header", start + Bytes{0x00, 0x01, 0x02, 0x03, 0, 0, 0, 4, 1, 2, 3, 4}, 3, second,
       {{1, 60, 0}}},
      {"foreign chunk longer than the file", start + Bytes{'J', 'u', 'n', 'k', 0, 0, 1, 0, 1, 2}, 3, second,
       {{1, 60, 0}}},
      {"delta time of 5 bytes",
       start + chunk("MTrk", quarterNote(0, 62) + Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}), 3,
       second + 8 + 8 + 4, {{1, 60, 0}, {2, 62, 0}}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading r = readFile(c.file);
    EXPECT_EQ(r.report.status, -1);
    EXPECT_EQ(r.report.trackChunk, c.trackChunk);
    EXPECT_EQ(r.report.byteOffset, c.byteOffset);
    EXPECT_EQ(r.notes, c.notes);
  }
}

TEST(MidiReaderRecovery, ReportOfFilesThatAreNoMidi) {
  TempFile text(".mid");
  text.write(std::string("not a MIDI file at all"));
  ZetMidiTrackList list;
  ZetMidiReadReport report;
  // status starts as 7, so the checks below prove the reader overwrites it.
  report.status = 7;
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(&list, text.path(), &report), 0);
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.trackChunk, 0);
  EXPECT_EQ(report.byteOffset, -1);
  // A path that cannot be opened gives 0 as well.
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(&list, "/nonexistent/zet/file.mid", &report), 0);
  EXPECT_EQ(report.status, 0);
}
