// The MIDIFILE reader and writer: byte-exact writing, the reader's event records, and damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music_test_util.h"
#include "zetmatrix/music/midifile.h"

using music_test::smf;
using music_test::TempFile;
using Bytes = std::vector<unsigned char>;

namespace {

struct ReadEvent {
  int track, tick, time, isMeta;
  Bytes data;
};

struct ReadResult {
  int preamble = 0;
  short format = -1, tracks = -1;
  std::vector<ReadEvent> events;
  double tempo = 0;
  int division = 0;
};

ReadResult readAll(const Bytes& file) {
  TempFile temp(".mid");
  temp.write(file);
  ReadResult r;
  FILE* f = fopen(temp.path(), "rb");
  _MIDIFILEReadStruct result{};
  _MIDIFILEInStruct* in = MIDIFILEBeginReading(f, &result);
  r.preamble = MIDIFILEReadPreamble(in, &r.format, &r.tracks);
  r.division = in->division;
  if (r.preamble) {
    while (MIDIFILEReadEvent(in)) {
      r.events.push_back({in->trackIndex, in->tickTime, result.time, result.isMeta,
                          Bytes(result.data, result.data + result.count)});
    }
  }
  r.tempo = in->tempo;
  MIDIFILEEndReading(in);
  fclose(f);
  return r;
}

// Runs the writer steps on a temporary file and returns the bytes written.
template <typename Steps>
Bytes writeWith(int format, short division, const char* name, Steps steps) {
  TempFile temp(".mid");
  FILE* f = fopen(temp.path(), "w+b");
  _MIDIFILEOutStruct* out = MIDIFILEBeginWriting(f, format, division, name);
  EXPECT_NE(out, nullptr);
  steps(out);
  EXPECT_EQ(MIDIFILEEndWriting(out), 1);
  fclose(f);
  return temp.read();
}

Bytes trackData(const Bytes& file) { return Bytes(file.begin() + 22, file.end()); }

}  // namespace

TEST(MidiFileWriter, DeltaTimesAreVariableLengthQuantities) {
  struct Case {
    int delta;
    Bytes encoded;
  };
  const Case cases[] = {{0, {0x00}},
                        {0x7F, {0x7F}},
                        {0x80, {0x81, 0x00}},
                        {0x3FFF, {0xFF, 0x7F}},
                        {0x4000, {0x81, 0x80, 0x00}},
                        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
                        {0x200000, {0x81, 0x80, 0x80, 0x00}},
                        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
  for (const Case& c : cases) {
    const unsigned char note[3] = {0x90, 60, 100};
    Bytes file = writeWith(1, 96, nullptr, [&](_MIDIFILEOutStruct* out) { MIDIFILEWriteEvent(out, c.delta, 3, note); });
    Bytes expected = c.encoded;
    expected.insert(expected.end(), {0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(trackData(file), expected) << "delta " << c.delta;
  }
}

TEST(MidiFileWriter, HeaderChunkLengthsAndTrackCountArePatched) {
  Bytes file = writeWith(1, 480, "Lead", [](_MIDIFILEOutStruct* out) {
    MIDIFILEWriteTempo(out, 0, 120.0);
    MIDIFILEWriteTimeSig(out, 0, 6, 3, 24, 8);
    MIDIFILEWriteKeySig(out, 10, 0xFD, 1);
    MIDIFILEBeginWritingTrack(out, nullptr);
    const unsigned char on[3] = {0x91, 64, 90};
    MIDIFILEWriteEvent(out, 200, 3, on);
  });
  const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
                          // first chunk: 33 bytes
                          'M', 'T', 'r', 'k', 0, 0, 0, 33, 0x00, 0xFF, 0x03, 4, 'L', 'e', 'a', 'd',
                          0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                          0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8,
                          0x0A, 0xFF, 0x59, 0x02, 0xFD, 1,
                          0x00, 0xFF, 0x2F, 0x00,
                          // second chunk: delta 200 = 81 48
                          'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x81, 0x48, 0x91, 64, 90, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(file, expected);
}

TEST(MidiFileWriter, SpecialEventsAndEmptyTrack) {
  // An unnamed empty track ended explicitly holds only End of Track (chunk length 4); a null text
  // writes nothing at all; SMPTE bytes go out as b1 b2 b3 b5 b4; system messages are escaped.
  Bytes file = writeWith(1, 96, nullptr, [](_MIDIFILEOutStruct* out) {
    EXPECT_EQ(MIDIFILEWriteText(out, 50, 1, nullptr), 1);
    EXPECT_EQ(MIDIFILEEndWritingTrack(out, 0), 1);
    MIDIFILEBeginWritingTrack(out, nullptr);
    MIDIFILEWriteSMPTEoffset(out, 1, 2, 3, 4, 5);
    MIDIFILEWriteSequenceNumber(out, 0x1234);
    const unsigned char sysex[4] = {0xF0, 0x7E, 0x01, 0xF7};
    MIDIFILEWriteSysExcl(out, 0, 4, sysex);
    const unsigned char clock[1] = {0xF8};
    MIDIFILEWriteEvent(out, 0, 1, clock);
  });
  const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
                          'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00,
                          'M', 'T', 'r', 'k', 0, 0, 0, 29,
                          0x00, 0xFF, 0x54, 0x05, 1, 2, 3, 5, 4,
                          0x00, 0xFF, 0x00, 0x02, 0x12, 0x34,
                          0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,
                          0x00, 0xF7, 0x01, 0xF8,
                          0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(file, expected);
}

TEST(MidiFileWriter, QuantaAreConvertedToTicksAndEarlierTimesNeverGoBackwards) {
  // Division 0: the file gets 1024 ticks per quarter; at 120 bpm a quantum (1 ms) is 2.048 ticks.
  Bytes file = writeWith(0, 0, nullptr, [](_MIDIFILEOutStruct* out) {
    const unsigned char on[3] = {0x90, 60, 100};
    const unsigned char off[3] = {0x80, 60, 0};
    MIDIFILEWriteEvent(out, 500, 3, on);   // 1024 ticks
    MIDIFILEWriteEvent(out, 400, 3, off);  // before the previous event: written at its time
  });
  EXPECT_EQ(file[12], 0x04);
  EXPECT_EQ(file[13], 0x00);
  const Bytes expected = {0x88, 0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(trackData(file), expected);
}

TEST(MidiFileReader, HeaderFormatsAndDivisions) {
  ReadResult r = readAll(smf(1, 480, {{}, {}, {}}));
  EXPECT_EQ(r.preamble, 1);
  EXPECT_EQ(r.format, 1);
  EXPECT_EQ(r.tracks, 2);  // the music tracks after the first
  r = readAll(smf(0, 96, {{}}));
  EXPECT_EQ(r.tracks, 1);
  r = readAll(smf(0, 0xE728, {{}}));  // 25 frames per second, 40 ticks per frame
  EXPECT_EQ(r.division, 1000);

  Bytes longHeader = smf(1, 96, {{0x00, 0xFF, 0x2F, 0x00}});
  longHeader[7] = 8;  // header length 8: two extra bytes are skipped
  longHeader.insert(longHeader.begin() + 14, {0xAA, 0xBB});
  r = readAll(longHeader);
  EXPECT_EQ(r.preamble, 1);
  EXPECT_EQ(r.events.size(), 0u);  // the lone End of Track ends the file
}

TEST(MidiFileReader, RefusesFilesThatAreNotUsable) {
  CapturedOutput out(0);
  Bytes notMidi = {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96};
  Bytes shortHeader = smf(1, 96, {});
  shortHeader[7] = 5;
  Bytes format3 = smf(3, 96, {});
  Bytes division0 = smf(1, 0, {{0x00, 0x90, 60, 100}});
  Bytes smpteZero = smf(1, 0xE700, {});
  Bytes headerPastEnd = smf(1, 96, {});
  headerPastEnd[4] = 0x7F;
  for (const Bytes& b : {notMidi, shortHeader, format3, division0, smpteZero, headerPastEnd, Bytes{'M', 'T', 'h'}}) {
    EXPECT_EQ(readAll(b).preamble, 0);
  }
  std::string text = out.take();
  EXPECT_NE(text.find("division 0x0000 gives no ticks per quarter"), std::string::npos) << text;
  EXPECT_NE(text.find("header length"), std::string::npos) << text;
}

TEST(MidiFileReader, EventRecordsOfEveryKind) {
  const Bytes track = {
      0x00, 0xFF, 0x00, 0x02, 0x00, 0x07,              // sequence number 7
      0x00, 0xFF, 0x03, 0x03, 'a', 'b', 'c',           // track name
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us per quarter
      0x00, 0xFF, 0x54, 0x05, 1, 2, 3, 4, 5,           // SMPTE offset
      0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8,             // 3/4
      0x00, 0xFF, 0x59, 0x02, 0xFE, 0x01,              // two flats, minor
      0x00, 0xFF, 0x7F, 0x02, 0x43, 0x10,              // sequencer specific
      0x60, 0x90, 60, 100,                             // note on at 96
      0x60, 62, 0,                                     // running status, velocity 0
      0x00, 0xC3, 5,                                   // program change: 2 bytes
      0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,              // complete system exclusive
      0x10, 0xF8,                                      // a clock message reports its status only
      0x00, 7,                                         // running status survives system messages
      0x00, 0xFF, 0x2F, 0x00};
  ReadResult r = readAll(smf(1, 96, {track}));
  ASSERT_EQ(r.preamble, 1);
  std::vector<Bytes> data;
  for (const ReadEvent& e : r.events) data.push_back(e.data);
  const std::vector<Bytes> expected = {{0x00, 0x00, 0x07},
                                       {0x03, 'a', 'b', 'c'},
                                       {0x51, 0x00, 0x00, 0x00, 120},
                                       {0x54, 1, 2, 3, 4, 5},
                                       {0x58, 3, 2, 24, 8},
                                       {0x59, 0xFE, 0x01},
                                       {0x7F, 0x43, 0x10},
                                       {0x90, 60, 100},
                                       {0x90, 62, 0},
                                       {0xC3, 5},
                                       {0xF0, 0x7E, 0x01, 0xF7},
                                       {0xF8},
                                       {0xC3, 7}};
  EXPECT_EQ(data, expected);
  EXPECT_EQ(r.tempo, 120.0);
  EXPECT_EQ(r.events[7].tick, 96);
  EXPECT_EQ(r.events[7].time, 500);  // quanta of 1 ms: a quarter at 120 bpm is 500 ms
  EXPECT_EQ(r.events[1].isMeta, 1);
  EXPECT_EQ(r.events[7].isMeta, 0);
}

TEST(MidiFileReader, TempoRescalesTheWholeTrackAndSysexContinues) {
  // 1000000 us per quarter: 96 ticks become 1000 quanta, also for ticks before the change.
  const Bytes track = {0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,
                       0x00, 0xF0, 0x02, 0x41, 0x42,       // unterminated packet
                       0x10, 0xF7, 0x02, 0x43, 0xF7,       // continuation at 16 ticks later
                       0x00, 0xF0, 0x01, 0x44,             // unterminated, followed by a normal event
                       0x00, 0x90, 60, 1,
                       0x00, 0xFF, 0x2F, 0x00};
  ReadResult r = readAll(smf(0, 96, {track}));
  ASSERT_EQ(r.events.size(), 4u);
  EXPECT_EQ(r.events[0].time, 500);  // the tempo event itself still has the old scale
  EXPECT_EQ(r.events[1].data, (Bytes{0xF0, 0x41, 0x42, 0x43, 0xF7}));
  EXPECT_EQ(r.events[1].time, 1000);  // the time of the first packet
  EXPECT_EQ(r.events[2].data, (Bytes{0xF0, 0x44}));
  EXPECT_EQ(r.events[3].data, (Bytes{0x90, 60, 1}));
  EXPECT_EQ(r.events[3].tick, 112);
}

TEST(MidiFileReader, EndOfTrackMovesToTheNextChunkAndStopsAtOtherChunks) {
  Bytes file = smf(1, 96, {{0x00, 0xFF, 0x2F, 0x00}, {0x05, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}});
  ReadResult r = readAll(file);
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].data, (Bytes{0x2F, 0x00, 0x01}));  // reports the new track index
  EXPECT_EQ(r.events[1].track, 1);

  Bytes foreign = smf(1, 96, {{0x00, 0x90, 60, 100}});
  foreign[14] = 'X';  // first chunk is not a track chunk
  EXPECT_EQ(readAll(foreign).events.size(), 0u);
}

TEST(MidiFileReader, DamagedInputStopsWithAMessageAndKeepsWhatCameBefore) {
  struct Case {
    const char* name;
    Bytes track;
    size_t eventsBefore;
    const char* message;
  };
  const Case cases[] = {
      {"meta length past the end", {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x8F, 0xFF, 0x7F, 'x'}, 1, "runs past the end"},
      {"sysex length past the end", {0x00, 0x90, 60, 100, 0x00, 0xF0, 0x70, 0x01}, 1, "runs past the end"},
      {"five-byte delta", {0x00, 0x90, 60, 100, 0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 0}, 1, "more than 4 bytes"},
      {"five-byte meta length", {0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}, 0, "more than 4 bytes"},
      {"tick overflow", {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,
                         0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,
                         0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,
                         0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,
                         0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1},
       8, "tick time overflows"},
      {"zero tempo", {0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0x90, 60, 1}, 2, "Set Tempo of 0"},
  };
  for (const Case& c : cases) {
    CapturedOutput out(0);
    ReadResult r = readAll(smf(1, 96, {c.track}));
    std::string text = out.take();
    EXPECT_EQ(r.events.size(), c.eventsBefore) << c.name;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
  }
}

TEST(MidiFileReader, ShortFixedMetaEventsArePaddedNotOverread) {
  // A time signature that declares 2 bytes must not take the note that follows as its payload.
  ReadResult r = readAll(smf(1, 96, {{0x00, 0xFF, 0x58, 0x02, 6, 3, 0x00, 0x90, 60, 100}}));
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].data, (Bytes{0x58, 6, 3, 0, 0}));
  EXPECT_EQ(r.events[1].data, (Bytes{0x90, 60, 100}));
}

TEST(MidiFileReader, EveryTruncationOfAFileIsSafe) {
  Bytes full = smf(1, 96, {{0x00, 0xFF, 0x03, 0x02, 'h', 'i', 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0,
                            0x02, 0x01, 0xF7, 0x81, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
  const size_t complete = readAll(full).events.size();
  CapturedOutput out(-1);
  for (size_t n = 0; n < full.size(); n++) {
    ReadResult r = readAll(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
    EXPECT_LE(r.events.size(), complete) << n;
  }
}

// Track chunks as real files have them: End of Track not at the chunk's end, chunks without End of
// Track, data bytes at the start of a chunk. No chunk may lose its events or lend them to another.
TEST(MidiFileReader, EveryChunkEndsAtItsDeclaredLengthAtTheLatest) {
  const Bytes second = {0x00, 0x91, 64, 90, 0x10, 0x81, 64, 0, 0x00, 0xFF, 0x2F, 0x00};
  struct Case {
    const char* name;
    Bytes first;        // chunk 0 (the declared length covers exactly these bytes)
    size_t firstEvents;  // events read from chunk 0, the move into chunk 1 included
    const char* message;
    int level;
  };
  const Case cases[] = {
      {"doubled End of Track", {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0xFF, 0x2F, 0x00}, 2,
       "4 bytes after End of Track skipped", 2},
      {"other bytes after End of Track", {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 61, 100, 0x55}, 1,
       "5 bytes after End of Track skipped", 2},
      {"no End of Track", {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0}, 3, "ends without End of Track", 1},
      {"declared end inside an event", {0x00, 0x90, 60, 100, 0x10, 0x80, 60}, 2,
       "ends inside an event, which is dropped, without End of Track", 0},
      {"declared end inside a meta event", {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x05, 'a', 'b'}, 2,
       "ends inside an event, which is dropped, without End of Track", 0},
      {"empty chunk", {}, 1, "ends without End of Track", 1},
  };
  for (const Case& c : cases) {
    CapturedOutput out(c.level);
    ReadResult r = readAll(smf(1, 96, {c.first, second}));
    const std::string text = out.take();
    ASSERT_EQ(r.events.size(), c.firstEvents + 2) << c.name;  // End of Track of the last chunk ends the data
    // The move into chunk 1 is reported like End of Track, and chunk 1 is read whole and alone.
    const ReadEvent& change = r.events[c.firstEvents - 1];
    EXPECT_EQ(change.isMeta, 1) << c.name;
    EXPECT_EQ(change.data, (Bytes{0x2F, 0x00, 0x01})) << c.name;
    for (size_t i = 0; i + 1 < c.firstEvents; i++) EXPECT_EQ(r.events[i].track, 0) << c.name;
    EXPECT_EQ(r.events[c.firstEvents].data, (Bytes{0x91, 64, 90})) << c.name;
    EXPECT_EQ(r.events[c.firstEvents].track, 1) << c.name;
    EXPECT_EQ(r.events[c.firstEvents + 1].data, (Bytes{0x81, 64, 0})) << c.name;
    EXPECT_EQ(r.events[c.firstEvents + 1].tick, 16) << c.name;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    EXPECT_NE(text.find("track chunk 0, byte offset"), std::string::npos) << c.name << ": " << text;
  }
}

TEST(MidiFileReader, AChunkClaimingMoreThanTheFileHoldsIsReadAsFarAsItGoes) {
  // Chunk 0 claims 64 bytes, more than the rest of the file: it is read up to its End of Track,
  // and the chunk right after that is still found. The last chunk, claiming 64 too, has no End of
  // Track: it is read to the end of the file.
  Bytes file = smf(1, 96, {{0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00},
                           {0x00, 0x91, 62, 100, 0x10, 0x81, 62, 0}});
  file[21] = 0x40;
  file[41] = 0x40;
  CapturedOutput out(0);
  ReadResult r = readAll(file);
  const std::string text = out.take();
  ASSERT_EQ(r.events.size(), 5u);
  EXPECT_EQ(r.events[1].data, (Bytes{0x80, 60, 0}));
  EXPECT_EQ(r.events[2].data, (Bytes{0x2F, 0x00, 0x01}));
  EXPECT_EQ(r.events[4].data, (Bytes{0x81, 62, 0}));
  EXPECT_EQ(r.events[4].track, 1);
  EXPECT_NE(text.find("track chunk 0 claims 64 bytes but the file holds 28 more"), std::string::npos) << text;
  EXPECT_NE(text.find("track chunk 1 claims 64 bytes but the file holds 8 more"), std::string::npos) << text;
}

TEST(MidiFileReader, RunningStatusStartsAfreshInEveryChunk) {
  // Chunk 1 begins with data bytes: they are reported as a lone data byte, never as a note with
  // the last status of chunk 0.
  Bytes file = smf(1, 96, {{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}, {0x00, 62, 0x00, 0x91, 64, 90}});
  ReadResult r = readAll(file);
  std::vector<Bytes> channelMessages;
  for (const ReadEvent& e : r.events)
    if (!e.isMeta && e.data[0] >= 0x80) channelMessages.push_back(e.data);
  EXPECT_EQ(channelMessages, (std::vector<Bytes>{{0x90, 60, 100}, {0x91, 64, 90}}));
  ASSERT_GE(r.events.size(), 3u);
  EXPECT_EQ(r.events[2].data, (Bytes{62}));
  EXPECT_EQ(r.events[2].track, 1);
}

TEST(MidiFileReader, LongHeadersAreReadAndBadHeadersSayWhy) {
  // A header length of 22: the six defined bytes are read, the other 16 skipped.
  Bytes longHeader = smf(1, 96, {{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}});
  longHeader[7] = 22;
  longHeader.insert(longHeader.begin() + 14, 16, 0xEE);
  ReadResult r = readAll(longHeader);
  EXPECT_EQ(r.preamble, 1);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].data, (Bytes{0x90, 60, 100}));

  struct Case {
    Bytes file;
    const char* message;
  };
  Bytes format3 = smf(3, 96, {});
  Bytes length5 = smf(1, 96, {});
  length5[7] = 5;
  const Case cases[] = {{format3, "format 3 is not 0, 1 or 2"},
                        {length5, "header length 5 is below 6"},
                        {Bytes{'M', 'T', 'h', 'd', 0, 0}, "the file ends inside the MThd header chunk"},
                        {Bytes{'R', 'I', 'F', 'F'}, "does not begin with an MThd header chunk"}};
  for (const Case& c : cases) {
    CapturedOutput out(0);
    EXPECT_EQ(readAll(c.file).preamble, 0) << c.message;
    EXPECT_NE(out.take().find(c.message), std::string::npos) << c.message;
  }
}
