// Event tracks from files, note objects from events and back, analysis, GM tables, quantization.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "music_test_util.h"
#include "zetmatrix/music/music.h"

using music_test::dataPath;
using music_test::smf;
using music_test::TempFile;
using Bytes = std::vector<unsigned char>;

namespace {

// (time, byte1, byte2, byte3) of a track's channel messages, or of every event.
using EventRow = std::tuple<int, int, int, int, int>;  // time, eventType, b1, b2, b3

// Builds one row per event in stored order, holding time, event type and the three bytes; a null
// track gives an empty vector, because the null check sits in the loop condition.
std::vector<EventRow> rowsOf(const ZetMidiEventTrack* track) {
  std::vector<EventRow> rows;
  for (int i = 0; track != nullptr && i < track->getCount(); i++) {
    const ZetMidiEvent* e = track->getMidiEventAtIndex(i);
    rows.emplace_back(e->getTimeQuanta(), e->getEventType(), e->getByte1(), e->getByte2(), e->getByte3());
  }
  return rows;
}

// Creates a fresh track list on construction and deletes it when the test scope ends; operator->
// lets tests call list methods directly, while list.list is passed where a raw pointer is needed.
struct ListHolder {
  ZetMidiTrackList* list = createZetMidiTrackList();
  ~ListHolder() { deleteZetMidiTrackList(list); }
  ZetMidiTrackList* operator->() { return list; }
};

// Writes the bytes to a temporary .mid file and reads it into the list while that file still
// exists, passing the reader's status through: 1 when read, 0 when refused, -1 when reading
// stopped early, as the tests below expect.
int readBytes(ZetMidiTrackList* list, const Bytes& file) {
  TempFile temp(".mid");
  temp.write(file);
  return ZetMidiFile::readEventsFromFileWithPath(list, temp.path());
}

// Returns a new event for time and three raw bytes; the caller adds it to a track or disposes of
// it.
ZetMidiEvent* channelEvent(int time, int b1, int b2, int b3) {
  ZetMidiEvent* e = createZetMidiEvent();
  e->initWith(time, static_cast<unsigned char>(b1), static_cast<unsigned char>(b2), static_cast<unsigned char>(b3));
  return e;
}

// Fields follow the order of the brace lists in the cases below, and the defaulted == lets
// EXPECT_EQ compare whole vectors of rows.
struct NoteRow {
  int type, start, end, note, velocity, release, channel;
  bool operator==(const NoteRow&) const = default;
};

// Copies the fields of each object into a row so they can be compared after the object track is
// freed.
std::vector<NoteRow> notesOf(const ZetMidiObjectTrack* track) {
  std::vector<NoteRow> rows;
  for (int i = 0; track != nullptr && i < track->getCount(); i++) {
    const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
    rows.push_back({o->getType(), o->getStartQuanta(), o->getEndQuanta(), o->getNoteNumber(), o->getVelocity(),
                    o->getReleaseVelocity(), o->getChannel()});
  }
  return rows;
}

// Lets gtest print a mismatched row as, for example, {1,0-768 n60 v100/40 ch0} instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const NoteRow& r) {
  return os << "{" << r.type << "," << r.start << "-" << r.end << " n" << r.note << " v" << r.velocity << "/"
            << r.release << " ch" << r.channel << "}";
}

// Each inner vector is {time, byte1, byte2, byte3}; the events go into a new event track, which is
// converted with the optional status and channel filters, and the channel and percussion counts
// are copied out when requested.
std::vector<NoteRow> convert(const std::vector<std::vector<int>>& events, const int* statusFilter = nullptr,
                             const char* channelFilter = nullptr, int* channels = nullptr, int* percussion = nullptr) {
  ZetMidiEventTrack* track = createZetMidiEventTrack();
  for (const auto& e : events) track->addMidiEvent(channelEvent(e[0], e[1], e[2], e[3]));
  ListHolder list;
  // The conversion writes four counts, so all four need storage, but only the first two are handed
  // back.
  int c = 0, p = 0, n = 0, d = 0;
  ZetMidiObjectTrack* objects =
      list->createMIDIObjectTrackFromMidiEventTrack(track, statusFilter, channelFilter, &c, &p, &n, &d);
  std::vector<NoteRow> rows = notesOf(objects);
  if (channels != nullptr) *channels = c;
  if (percussion != nullptr) *percussion = p;
  // The rows already hold copies of every field, so both tracks can be freed before returning.
  deleteZetMidiObjectTrack(objects);
  deleteZetMidiEventTrack(track);
  return rows;
}

}  // namespace

// The single format-0 chunk holds a time signature, a note-on at tick 0, a velocity-0 note-on at
// tick 240 (delta bytes 0x81 0x70 give 1*128+112), a tempo at tick 240 and End of Track.
TEST(MidiFileRead, Format0PutsMetaEventsInTrack0AndMusicInTrack1) {
  // Division 480: tick 240 is an eighth note, 1536 quanta.
  Bytes file = smf(0, 480, {{0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8, 0x00, 0x90, 60, 100, 0x81, 0x70, 0x90, 60, 0,
                             0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}});
  ListHolder list;
  // Captures what the reader prints so the warning text can be searched afterwards.
  CapturedOutput out(1);
  EXPECT_EQ(readBytes(list.list, file), 1);
  std::string text = out.take();
  // The warning appears because the note-on precedes the tempo meta event in the same chunk.
  EXPECT_NE(text.find("Warning: readEventsFromFileWithPath(): normal MIDI data found before MetaEvent data...\n"),
            std::string::npos);
  // Track 0 receives the meta events and track 1 the channel messages.
  ASSERT_EQ(list->getNumberOfMidiEventTracks(), 2);
  // The velocity-0 note-on arrives as a note-off with release velocity 127.
  EXPECT_EQ(rowsOf(list->getMidiEventTrackAtIndex(1)),
            (std::vector<EventRow>{{0, -1, 0x90, 60, 100}, {1536, -1, 0x80, 60, 127}}));
  const ZetMidiEventTrack* meta = list->getMidiEventTrackAtIndex(0);
  ASSERT_EQ(meta->getCount(), 2);
  EXPECT_EQ(meta->getMidiEventAtIndex(0)->getEventType(), 88);
  EXPECT_EQ(meta->getMidiEventAtIndex(1)->getEventType(), 81);
  EXPECT_EQ(meta->getMidiEventAtIndex(1)->getTimeQuanta(), 1536);
  // Tempo bytes 07 A1 20 are 500000 microseconds per quarter note, and 60000000 / 500000 gives 120
  // beats per minute.
  EXPECT_FLOAT_EQ(meta->getMidiEventAtIndex(1)->getFloatValue(), 120.0f);
  EXPECT_EQ(meta->getMidiEventAtIndex(1)->getByteCount(), 3);
  int nom = 0, denom = 0;
  // The signature bytes 3 and 2 give numerator 3 and denominator 2 to the power 2, so 3/4.
  EXPECT_EQ(list->getMidiTimeSignatureFromTrackList(&nom, &denom), 1);
  EXPECT_EQ(nom, 3);
  EXPECT_EQ(denom, 4);
}

// Each case places one text meta event (type 0x01) in a format-1 file; recognised meter texts add
// a time signature event after the text, while other texts leave only the text event.
TEST(MidiFileRead, HumdrumMeterTextsGiveTimeSignatures) {
  struct Case {
    const char* text;
    int events;  // in track 0: the text, plus the signature when one is recognised
    int numerator, exponent;
  };
  const Case cases[] = {{"!!!AMT: simple triple", 2, 3, 2}, {"!!!AMT: compound duple meter", 2, 6, 3},
                        {"!!!AMT: irregular", 1, 0, 0},     {"!!!AMT: free", 1, 0, 0},
                        {"plain text", 1, 0, 0}};
  for (const Case& c : cases) {
    // The length goes in a single byte, which serves as a variable-length quantity only while
    // every case text stays under 128 bytes.
    Bytes track = {0x00, 0xFF, 0x01, static_cast<unsigned char>(strlen(c.text))};
    track.insert(track.end(), c.text, c.text + strlen(c.text));
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    ListHolder list;
    CapturedOutput out(0);
    readBytes(list.list, smf(1, 96, {track}));
    std::string text = out.take();
    const ZetMidiEventTrack* meta = list->getMidiEventTrackAtIndex(0);
    ASSERT_EQ(meta->getCount(), c.events) << c.text;
    // The check runs both ways: the message must appear for the free meter and must not appear for
    // any other text.
    EXPECT_EQ(std::string(c.text) == "!!!AMT: free", text.find("MIDI Stanford new Signature type found: free") != std::string::npos);
    if (c.events == 2) {
      // Simple triple gives numerator 3 with exponent 2 (3/4); compound duple gives 6 with
      // exponent 3 (6/8).
      EXPECT_EQ(rowsOf(meta)[1], EventRow(0, 88, c.numerator, c.exponent, 1)) << c.text;
    }
  }
}

// Three failure paths all return 0: a path that cannot be opened, a file without a MIDI header,
// and a null list; the list that was passed stays without tracks.
TEST(MidiFileRead, UnreadableFilesReportAndLeaveTheListEmpty) {
  CapturedOutput out(0);
  ListHolder list;
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(list.list, "/nonexistent/file.mid"), 0);
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(list.list, dataPath("midi/test-not-a-midi-file.mid").c_str()), 0);
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(nullptr, dataPath("midi/test-c-major-scale.mid").c_str()), 0);
  std::string text = out.take();
  EXPECT_NE(text.find("cannot open /nonexistent/file.mid"), std::string::npos);
  EXPECT_NE(text.find("MIDIFILEReadPreamble(failed)"), std::string::npos);
  EXPECT_EQ(list->getNumberOfMidiEventTracks(), 0);
}

// Rows read {type, start, end, note, velocity, release, channel}. With stacked notes of one pitch,
// the earliest open note takes the earliest note-off: the note from 0 ends at 20 and the note from
// 10 ends at 30. A velocity-0 note-on keeps release 0 here, while the file reader turns it into a
// note-off with 127.
TEST(MidiObjects, NotesPairWithTheirEnds) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> events;
    std::vector<NoteRow> notes;
  };
  const Case cases[] = {
      {"plain note", {{0, 0x90, 60, 100}, {768, 0x80, 60, 40}}, {{1, 0, 768, 60, 100, 40, 0}}},
      {"velocity-0 note-on ends", {{0, 0x93, 60, 100}, {768, 0x93, 60, 0}}, {{1, 0, 768, 60, 100, 0, 3}}},
      {"stacked notes of one pitch",
       {{0, 0x90, 60, 100}, {10, 0x90, 60, 90}, {20, 0x80, 60, 1}, {30, 0x80, 60, 2}},
       {{1, 0, 20, 60, 100, 1, 0}, {1, 10, 30, 60, 90, 2, 0}}},
      {"missing note-off: the next note-on of the pitch ends the note",
       {{0, 0x90, 62, 100}, {500, 0x90, 62, 80}},
       {{1, 0, 500, 62, 100, 80, 0}}},
      {"a later note-off is found past an unended note-on",
       {{0, 0x90, 62, 100}, {500, 0x90, 62, 80}, {900, 0x80, 62, 64}},
       {{1, 0, 900, 62, 100, 64, 0}}},
      {"other channels do not end a note",
       {{0, 0x90, 60, 100}, {5, 0x81, 60, 64}, {9, 0x80, 60, 64}},
       {{1, 0, 9, 60, 100, 64, 0}}},
      {"program change inside a note is dropped",
       {{0, 0x90, 60, 100}, {5, 0xC0, 40, 0}, {9, 0x80, 60, 64}, {12, 0xC0, 41, 0}},
       {{1, 0, 9, 60, 100, 64, 0}, {4, 12, 12, 0, 0, 0, 0}}},
      {"stray note-off starts nothing", {{0, 0x80, 60, 64}}, {}},
      {"overlapping notes keep their own ends",
       {{0, 0x90, 60, 100}, {10, 0x90, 64, 90}, {15, 0xB0, 64, 127}, {20, 0x80, 64, 1}, {30, 0x80, 60, 2}},
       {{1, 0, 30, 60, 100, 2, 0}, {1, 10, 20, 64, 90, 1, 0}}},
  };
  // Debug level -1 silences messages while the cases run, and it is set back to 0 so later tests
  // see normal output; the setting is global.
  zetSetGlobalDebugLevel(-1);
  for (const Case& c : cases) EXPECT_EQ(convert(c.events), c.notes) << c.name;
  zetSetGlobalDebugLevel(0);
}

// The controller event does not end note 64, so no end is found, the note produces no object, and
// an error naming the pitch is printed.
TEST(MidiObjects, UnpairedNoteIsDroppedWithAMessage) {
  CapturedOutput out(1);
  EXPECT_TRUE(convert({{0, 0x90, 64, 100}, {5, 0xB0, 7, 100}}).empty());
  EXPECT_NE(out.take().find("Error: Note-Off for Note-On (64) not found\n"), std::string::npos);
}

// The events hold a note on channel 0, a drum note on channel 9, and a program change plus a note
// on channel 2, giving four objects: three notes and one program change. The channels used are 0,
// 9 and 2, so the count is 3, and one of them is percussion.
TEST(MidiObjects, FiltersAndOutputs) {
  const std::vector<std::vector<int>> events = {{0, 0x90, 60, 100}, {4, 0x80, 60, 64}, {0, 0x99, 36, 100},
                                                {4, 0x89, 36, 64},  {1, 0xC2, 0, 0},   {6, 0x92, 70, 1},
                                                {8, 0x82, 70, 1}};
  int channels = 0, percussion = 0;
  EXPECT_EQ(convert(events, nullptr, nullptr, &channels, &percussion).size(), 4u);
  EXPECT_EQ(channels, 3);
  EXPECT_EQ(percussion, 1);
  // One entry per channel; the nonzero entry at index 9 removes the drum note (status 0x99), which
  // leaves 3 objects and no percussion.
  const char dropDrums[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(convert(events, nullptr, dropDrums, &channels, &percussion).size(), 3u);
  EXPECT_EQ(percussion, 0);
  // One entry per status high nibble, counted from 0x8; 0xC0 maps to index 0xC - 0x8 = 4, so the
  // program change is dropped and 3 objects remain.
  const int dropPrograms[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(convert(events, dropPrograms).size(), 3u);
}

// Each build makes a meta track with a time signature and two music tracks, each holding a program
// change, a note on its own channel and a drum note on channel 9. The three merge modes give 3, 2
// and 4 object tracks.
TEST(MidiObjects, MergeModesAndSoundFamilies) {
  auto build = [](ZetMidiTrackList* list) {
    ZetMidiEventTrack* meta = createZetMidiEventTrack();
    ZetMidiEvent* signature = createZetMidiEvent();
    signature->initWith(0, 6, 3, 24, 8);
    signature->setEventType(88);
    meta->addMidiEvent(signature);
    list->addMidiEventTrack(meta);
    for (int t = 0; t < 2; t++) {
      ZetMidiEventTrack* track = createZetMidiEventTrack();
      track->addMidiEvent(channelEvent(0, 0xC0 | t, t == 0 ? 33 : 0, 0));  // bass, piano
      track->addMidiEvent(channelEvent(10 * t, 0x90 | t, 60 + t, 100));
      track->addMidiEvent(channelEvent(100, 0x80 | t, 60 + t, 0));
      track->addMidiEvent(channelEvent(50, 0x99, 40, 100));
      track->addMidiEvent(channelEvent(60, 0x89, 40, 0));
      list->addMidiEventTrack(track);
    }
  };
  const int expectedTracks[3] = {3, 2, 4};
  for (int mode = 0; mode < 3; mode++) {
    ListHolder list;
    build(list.list);
    EXPECT_EQ(list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, mode), expectedTracks[mode]) << mode;
    // In every mode the first object track holds only the time signature object, type 8.
    const ZetMidiObjectTrack* first = list->getMidiObjectTrackAtIndex(0);
    ASSERT_EQ(first->getCount(), 1);
    EXPECT_EQ(first->getMidiObjectAtIndex(0)->getType(), 8);
    int nom = 0, denom = 0;
    EXPECT_EQ(first->getMidiTimeSignatureFromMidiObjectTrack(&nom, &denom), 1);
    EXPECT_EQ(denom, 8);
    const ZetMidiObjectTrack* last = list->getMidiObjectTrackAtIndex(list->getNumberOfMidiObjectTracks() - 1);
    // Sound families: channel 0 plays the bass (5), channel 1 the piano (1), channel 9 drums (9).
    std::vector<std::pair<int, int>> sounds;
    for (int i = 0; i < last->getCount(); i++)
      if (last->getMidiObjectAtIndex(i)->getType() == 1)
        sounds.emplace_back(last->getMidiObjectAtIndex(i)->getNoteNumber(), last->getMidiObjectAtIndex(i)->getSoundID());
    // In mode 0 the last track comes only from the second event track; in the other modes it holds
    // notes from both event tracks.
    if (mode == 0) {
      EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{61, 1}, {40, 9}}));
    } else {
      EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{60, 5}, {61, 1}, {40, 9}, {40, 9}}));
      int count = 0, percussion = 0;
      // Two drum notes outnumber the one bass note and the one piano note, so family 9 is
      // returned; count 3 matches the families 5, 1 and 9 seen, and percussion reports the drum
      // channel.
      EXPECT_EQ(last->getMidiSoundIDFromMidiObjectTrack(&count, &percussion), 9);  // two drum notes win
      EXPECT_EQ(count, 3);
      EXPECT_EQ(percussion, 1);
    }
  }
}

// Subtype 1 is a single line on one channel, 2 has notes starting together, 3 is the same on the
// drum channel, 4 spans channels, and 0 is an empty track. In the drum case the starts at 100 and
// 101 count as one chord of 2.
TEST(MidiObjects, TextureOfATrack) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> notes;  // start, channel
    int subType, maxChord, percussion;
  };
  const Case cases[] = {
      {"melody", {{0, 0}, {100, 0}, {200, 0}}, 1, 0, 0},
      {"chords", {{0, 0}, {100, 0}, {100, 0}, {100, 0}, {500, 0}}, 2, 3, 0},
      {"drum chords", {{0, 9}, {100, 9}, {101, 9}, {400, 9}}, 3, 2, 1},
      {"two channels", {{0, 0}, {100, 1}, {200, 0}}, 4, 0, 0},
      {"empty", {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ZetMidiObjectTrack* track = createZetMidiObjectTrack();
    for (auto [start, channel] : c.notes) {
      ZetMidiObject* o = createZetMidiObject();
      // Each note lasts 50 quanta at pitch 60 and velocity 100, so only start times and channels
      // differ between cases.
      o->initWithNote(start, start + 50, 60, 100, static_cast<unsigned char>(channel));
      track->addMidiObject(o);
    }
    int maxChord = -1, percussion = -1;
    EXPECT_EQ(track->getMidiSubTypeFromMidiObjectTrack(&maxChord, 16, &percussion), c.subType) << c.name;
    EXPECT_EQ(maxChord, c.maxChord) << c.name;
    EXPECT_EQ(percussion, c.percussion) << c.name;
    deleteZetMidiObjectTrack(track);
  }
}

// Two note objects of sound families 1 and 5 are written back into an event track that already
// holds a controller and an old note-on.
TEST(MidiObjects, BackToEventsOnTheChannelOfEachSoundFamily) {
  ZetMidiEventTrack* events = createZetMidiEventTrack();
  events->addMidiEvent(channelEvent(0, 0xB0, 7, 100));  // controllers stay
  events->addMidiEvent(channelEvent(0, 0x90, 1, 1));    // old notes go
  ZetMidiObjectTrack* objects = createZetMidiObjectTrack();
  const int sounds[2] = {1, 5};
  for (int i = 0; i < 2; i++) {
    ZetMidiObject* o = createZetMidiObject();
    o->initWithNote(100 * i, 100 * i + 50, static_cast<unsigned char>(60 + i), 90);
    o->setSoundID(static_cast<unsigned char>(sounds[i]));
    objects->addMidiObject(o);
  }
  // Each family plays on the channel of the same number, and family 5 gets program 33, matching
  // the GM table test below.
  EXPECT_EQ(updateEventTrackFromObjectTrack(events, objects), 2);
  // At one tick the programs come before the notes; the drum channel gets no program when no
  // drum plays.
  EXPECT_EQ(rowsOf(events), (std::vector<EventRow>{{0, -1, 0xB0, 7, 100},
                                                   {0, -1, 0xC1, 0, 0},
                                                   {0, -1, 0xC5, 33, 0},
                                                   {0, -1, 0x91, 60, 90},
                                                   {50, -1, 0x81, 60, 127},
                                                   {100, -1, 0x95, 61, 90},
                                                   {150, -1, 0x85, 61, 127}}));
  // The object takes channel 5 from its sound family during the update.
  EXPECT_EQ(objects->getMidiObjectAtIndex(1)->getChannel(), 5);
  deleteZetMidiEventTrack(events);
  deleteZetMidiObjectTrack(objects);
}

// Each program maps to a sound family and a tonality; programs outside 0..127, and program 105,
// give family 0 with tonality 1.
TEST(MidiTables, GeneralMidiSoundFamilies) {
  struct Case {
    int program, sound;
    double tonality;
  };
  const Case cases[] = {{0, 1, 1},     {8, 2, 1},    {28, 2, 1},    {98, 2, 0.5},         {114, 2, 0},
                        {29, 12, 1},   {47, 14, 0},  {76, 11, 0.6f}, {97, 13, 0.4f},      {96, 15, 0.7f},
                        {112, 14, 0.2f}, {105, 0, 1}, {200, 0, 1},   {-1, 0, 1},          {127, 15, 0}};
  for (const Case& c : cases) {
    double tonality = -1;
    EXPECT_EQ(getSoundIDFromGMProgramChange(c.program, &tonality), c.sound) << c.program;
    EXPECT_EQ(tonality, c.tonality) << c.program;
  }
  // Family 5 maps back to program 33, while 14 and the out-of-range 16 have no program and give
  // -1.
  EXPECT_EQ(getGMProgramChangeIDFromSoundID(5), 33);
  EXPECT_EQ(getGMProgramChangeIDFromSoundID(14), -1);
  EXPECT_EQ(getGMProgramChangeIDFromSoundID(16), -1);
  double tonality = -1;
  EXPECT_EQ(getDecayFactorAndTonalityFromGMProgramChange(29, &tonality), 0.9995);
  EXPECT_EQ(getDecayFactorAndTonalityFromGMProgramChange(118, &tonality), 0.99);
  EXPECT_EQ(tonality, 0);
  EXPECT_EQ(getDecayFactorAndTonalityFromGMProgramChange(50, &tonality), 1.0);
  // An out-of-range program still returns a decay factor of 0.997 and sets tonality 1.
  EXPECT_EQ(getDecayFactorAndTonalityFromGMProgramChange(300, &tonality), 0.997);
  EXPECT_EQ(tonality, 1);
}

// A whole note is 12288 quanta, so grid 16 steps by 768. 1000/768 is about 1.30 and snaps to 768;
// 1200/768 is about 1.56 and goes to 1536; with grid 4 the step is 3072 and 100 snaps to 0.
TEST(MidiQuantization, GridsOfAWholeNote) {
  EXPECT_EQ(zetQuantizeNoteOnQuantaTime(1000, 16), 768);
  EXPECT_EQ(zetQuantizeNoteOnQuantaTime(1200, 16), 1536);
  EXPECT_EQ(zetQuantizeNoteOnQuantaTime(100, 4), 0);
  // 2000 over the 1536 step of grid 8 is about 1.30, so it gives 1536.
  EXPECT_EQ(zetQuantizeDurationQuantaTime(100, 16), 768);  // never shorter than one step
  EXPECT_EQ(zetQuantizeDurationQuantaTime(2000, 8), 1536);
  CapturedOutput out(0);
  // Grids of zero or below return the time unchanged and print a message.
  EXPECT_EQ(zetQuantizeNoteOnQuantaTime(1000, 0), 1000);
  EXPECT_EQ(zetQuantizeDurationQuantaTime(1000, -3), 1000);
  EXPECT_NE(out.take().find("quantization 0 outside"), std::string::npos);
}

// Each data file is read, written to a temporary file and read again; both reads must succeed and
// yield the same music and the same listed meta events.
TEST(MidiRoundTrip, WrittenFilesReadBackWithTheSameEvents) {
  const char* files[] = {"midi-music/coleraine.mid", "midi-music/drums.mid", "midi/test-2-tracks-type-0.mid",
                         "midi/test-smpte-offset.mid", "midi/test-karaoke-kar.mid"};
  zetSetGlobalDebugLevel(-1);
  for (const char* name : files) {
    ListHolder first, second;
    ASSERT_EQ(ZetMidiFile::readEventsFromFileWithPath(first.list, dataPath(name).c_str()), 1) << name;
    TempFile written(".mid");
    ASSERT_EQ(ZetMidiFile::writeEventsToFileWithPath(first.list, written.path()), 1) << name;
    ASSERT_EQ(ZetMidiFile::readEventsFromFileWithPath(second.list, written.path()), 1) << name;
    // Music tracks: the same events in the same order (empty tracks are not written).
    auto musicTracks = [](ZetMidiTrackList* list) {
      std::vector<std::vector<EventRow>> tracks;
      for (int t = 1; t < list->getNumberOfMidiEventTracks(); t++)
        if (list->getMidiEventTrackAtIndex(t)->getCount() > 0) tracks.push_back(rowsOf(list->getMidiEventTrackAtIndex(t)));
      return tracks;
    };
    EXPECT_EQ(musicTracks(second.list), musicTracks(first.list)) << name;
    // Track 0 gathers the meta events of every chunk; the kinds the writer emits come back with
    // their times (text kinds keep their first 4 bytes), in time order.
    auto written0 = [](const ZetMidiEventTrack* track) {
      std::vector<EventRow> rows;
      for (const EventRow& r : rowsOf(track)) {
        int type = std::get<1>(r);
        if (type == 1 || type == 2 || type == 3 || type == 6 || type == 81 || type == 88 || type == 89) rows.push_back(r);
      }
      // The stable sort orders by time only, so events at the same time keep their stored order in
      // both lists.
      std::stable_sort(rows.begin(), rows.end(),
                       [](const EventRow& a, const EventRow& b) { return std::get<0>(a) < std::get<0>(b); });
      return rows;
    };
    EXPECT_EQ(written0(second->getMidiEventTrackAtIndex(0)), written0(first->getMidiEventTrackAtIndex(0))) << name;
  }
  zetSetGlobalDebugLevel(0);
}

// Delta 0x60 is 96 ticks, one quarter note at division 96, which is 3072 quanta.
TEST(MidiFileRead, ChunksWithBytesAfterEndOfTrackOrWithoutItKeepEveryTrack) {
  // A doubled End of Track in chunk 1 and no End of Track in chunk 2: every chunk still gives its
  // own track with all its notes.
  const Bytes meta = {0x00, 0xFF, 0x03, 0x01, 'k', 0x00, 0xFF, 0x2F, 0x00};
  const Bytes doubled = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 64, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const Bytes unterminated = {0x00, 0x91, 62, 100, 0x60, 0x81, 62, 64};
  const Bytes last = {0x00, 0x92, 64, 100, 0x60, 0x82, 64, 64, 0x00, 0xFF, 0x2F, 0x00};
  ListHolder list;
  CapturedOutput out(0);
  EXPECT_EQ(readBytes(list.list, smf(1, 96, {meta, doubled, unterminated, last})), 1);
  ASSERT_EQ(list->getNumberOfMidiEventTracks(), 4);
  // Chunk t holds channel t-1 and note 60 + 2*(t-1), so a note placed on the wrong track fails the
  // comparison.
  for (int t = 1; t <= 3; t++) {
    const int status = t - 1;
    EXPECT_EQ(rowsOf(list->getMidiEventTrackAtIndex(t)),
              (std::vector<EventRow>{{0, -1, 0x90 | status, 60 + 2 * status, 100},
                                     {3072, -1, 0x80 | status, 60 + 2 * status, 64}}))
        << "track " << t;
  }
}

TEST(MidiFileRead, EveryEarlyStopSaysWhereAndWhy) {
  // Bytes after the last chunk that are not a chunk header (no chunk type of four printable
  // characters; a chunk of another type is skipped): -1, with chunk and offset named.
  Bytes trailing = smf(1, 96, {{0x00, 0xFF, 0x2F, 0x00}, {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}});
  trailing.insert(trailing.end(), {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0});
  ListHolder list;
  CapturedOutput out(0);
  EXPECT_EQ(readBytes(list.list, trailing), -1);
  std::string text = out.take();
  EXPECT_NE(text.find("after track chunk 1, byte offset 42: no track chunk header (bytes 01 02 03 04)"),
            std::string::npos)
      << text;
  // Events read before the stop stay in the list; chunk 1 has only a note-on, so the track holds
  // that single row.
  EXPECT_EQ(rowsOf(list->getMidiEventTrackAtIndex(1)), (std::vector<EventRow>{{0, -1, 0x90, 60, 100}}));

  // A refused header ends its message with a line end.
  ListHolder refused;
  CapturedOutput out2(0);
  // Format 3 lies outside the SMF formats 0 to 2, so the header is refused and the read returns 0.
  EXPECT_EQ(readBytes(refused.list, smf(3, 96, {})), 0);
  EXPECT_NE(out2.take().find("MIDIFILEReadPreamble(failed)\n"), std::string::npos);
}
