// The kern reader: notes and times, interpretations, the syntax pass, limits, and kern to MIDI.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "music_test_util.h"
#include "zetmatrix/music/music.h"

using music_test::dataPath;
using music_test::TempFile;

namespace {

// One read object reduced to the fields the tests compare. The defaulted == lets EXPECT_EQ compare
// whole vectors of rows. In these tests type 1 is a note start and type 2 a note end.
struct KernRow {
  int type, time, duration, note, channel;
  bool operator==(const KernRow&) const = default;
};

// Lets gtest print a failing row as {type tTime dDuration nNote chChannel} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const KernRow& r) {
  return os << "{" << r.type << " t" << r.time << " d" << r.duration << " n" << r.note << " ch" << r.channel << "}";
}

// Result of one read. The list is owned here and deleted with it, so the pointers in objects are
// valid only while this KernRead lives. rows and objects hold track 0 only; tracks counts all
// tracks.
struct KernRead {
  int result = 0;
  int tracks = 0;
  std::vector<KernRow> rows;
  std::vector<const ZetKernObject*> objects;
  std::string messages;
  ZetKernTrackList* list = nullptr;
  ~KernRead() { deleteZetKernTrackList(list); }
};

// Reads a kern text and collects the objects of track 0 (comments left out unless asked for).
void readKern(const std::string& text, KernRead* r, int level = 9, bool withComments = false) {
  // The reader takes a path, so the text goes through a temporary .krn file.
  TempFile file(".krn");
  file.write(text);
  r->list = createZetKernTrackList();
  // Everything printed while out is alive is collected and handed over by take(). level decides
  // which messages get printed.
  CapturedOutput out(level);
  r->result = ZetKernFile::readKernObjectsFromFileWithPath(r->list, file.path());
  r->messages = out.take();
  r->tracks = r->list->getNumberOfKernTracks();
  const ZetKernObjectTrack* track = r->list->getKernTrackAtIndex(0);
  // The null check keeps a list without any track from being dereferenced; rows then stay empty.
  for (int i = 0; track != nullptr && i < track->getCount(); i++) {
    const ZetKernObject* o = track->getKernObjectAtIndex(i);
    // Comments are dropped by default, so the note tests see only musical objects.
    // LongRecordsAreReadWhole turns them on to inspect comment buffers.
    if (o->getType() == ZetKernComment && !withComments) continue;
    r->objects.push_back(o);
    r->rows.push_back({o->getType(), o->getTimeQuanta(), o->getDuration(), o->getNoteNumber(), o->getChannel()});
  }
}

// True when part occurs anywhere in text, so expected messages may be fragments of longer output.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "ERROR n" and "WARNING n" of every numbered message, in order.
std::vector<std::string> numberedMessages(const std::string& text) {
  std::vector<std::string> found;
  // Group 1 keeps only "ERROR n" or "WARNING n". Messages without a number, such as "humdrum:
  // ERROR: Record longer ...", do not match and are not listed.
  const std::regex numbered("humdrum: ((ERROR|WARNING) [0-9]+):");
  for (std::sregex_iterator i(text.begin(), text.end(), numbered), end; i != end; ++i) found.push_back((*i)[1]);
  return found;
}

// The reader takes a record of exactly this many characters (LongRecordsAreReadWhole) and rejects
// one more (LimitsStopCleanly).
constexpr int kRecordLimit = 65536;  // the longest record the reader takes

// Splits one spine until there are as many as a record can hold tokens for (32768), then splits
// one more: the last record is exactly of the longest length.
std::string moreSpinesThanARecordHolds() {
  std::string text = "**kern\n";
  for (int spines = 1; spines < kRecordLimit / 2; spines *= 2) {
    for (int i = 0; i < spines; i++) text += i == 0 ? "*^" : "\t*^";
    text += "\n";
  }
  text += "*^";
  for (int i = 1; i < kRecordLimit / 2; i++) text += "\t*";
  return text + "\n";
}

}  // namespace

TEST(KernReader, NotesRestsAndDurations) {
  KernRead r;
  readKern("**kern\n4c\n8.ee-\n2r\n16CC#\n*-\n", &r);
  EXPECT_EQ(r.result, 1);
  // A quarter is 3072 quanta, and the first note starts at 3072. 8. is 1536 × 1.5 = 2304. The half
  // rest spans 6144 from 8448, so CC# (37) starts at 14592 and lasts 768.
  EXPECT_EQ(r.rows, (std::vector<KernRow>{{1, 3072, 3072, 60, 0},
                                          {2, 6144, 0, 60, 0},
                                          {1, 6144, 2304, 75, 0},
                                          {2, 8448, 0, 75, 0},  // the rest ends the sounding note
                                          {1, 14592, 768, 37, 0},
                                          {2, 15360, 0, 37, 0}}));
}

TEST(KernReader, ChordsTiesGraceNotesAndPhrases) {
  KernRead r;
  // { and } mark a phrase, [ and ] tie two g quarters, and q makes the a a grace note. The chord c
  // e shares one start time and one end time.
  readKern("**kern\n{4c 4e\n[4g\n4g]\n8aq\n4b}\n*-\n", &r);
  ASSERT_EQ(r.result, 1);
  // The tied g yields a single start at 6144 with duration 3072, while its end comes at 12288,
  // after both tied quarters.
  EXPECT_EQ(r.rows, (std::vector<KernRow>{{1, 3072, 3072, 60, 0},
                                          {1, 3072, 3072, 64, 0},
                                          {2, 6144, 0, 60, 0},
                                          {2, 6144, 0, 64, 0},
                                          {1, 6144, 3072, 67, 0},  // the tie continuation starts nothing
                                          {2, 12288, 0, 67, 0},
                                          {1, 12288, 192, 69, 0},  // a grace note lasts 192 quanta
                                          {2, 12480, 0, 69, 0},
                                          {1, 12480, 3072, 71, 0},
                                          {2, 15552, 0, 71, 0}}));
  // objects[0] is the c of the chord that opens the phrase; objects[8] is the start of the b that
  // closes it.
  EXPECT_EQ(r.objects[0]->getPhraseBegin(), 1);
  EXPECT_EQ(r.objects[8]->getPhraseEnd(), 1);
}

TEST(KernReader, InterpretationsGiveMeterKeyAndTempo) {
  struct Case {
    const char* token;
    int type, first, second;
    float tempo;
  };
  // Key signatures count sharps positive and flats negative, and an empty list gives 0. A tempo
  // range such as 80-100 gives its midpoint, 90. Type 5 is key, 4 is meter and 7 is tempo.
  const Case cases[] = {{"*k[f#]", 5, 1, 0, 0},  {"*k[b-e-a-]", 5, -3, 0, 0}, {"*k[]", 5, 0, 0, 0},
                        {"*M6/8", 4, 6, 8, 0},    {"*MM96", 7, 0, 0, 96},     {"*MM80-100", 7, 0, 0, 90}};
  for (const Case& c : cases) {
    KernRead r;
    readKern(std::string("**kern\n") + c.token + "\n4c\n*-\n", &r);
    // The interpretation precedes the note, so it is the first collected object.
    ASSERT_FALSE(r.objects.empty()) << c.token;
    const ZetKernObject* o = r.objects[0];
    EXPECT_EQ(o->getType(), c.type) << c.token;
    if (c.type == 5) {
      EXPECT_EQ(o->getKeySignature(), c.first) << c.token;
    }
    if (c.type == 4) {
      EXPECT_EQ(o->getTimeSignatureNom(), c.first);
      EXPECT_EQ(o->getTimeSignatureDenom(), c.second);
    }
    if (c.type == 7) {
      EXPECT_FLOAT_EQ(o->getTempo(), c.tempo) << c.token;
    }
  }
}

TEST(KernReader, PickupIsShiftedOntoTheBarGrid) {
  // A quarter pickup in 4/4: the first bar line lies at 6144, so everything but the meter moves
  // by 12288 - 6144 = 6144 quanta.
  KernRead r;
  // Without the shift, c spans 3072–6144, d 6144–12288 and f 18432–30720. After adding 6144, c
  // starts at 9216, d at 12288 and f ends at 36864, while the meter stays at 3072.
  readKern("**kern\n*M4/4\n4c\n=1\n2d\n2e\n=2\n1f\n==\n*-\n", &r);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.rows[0], (KernRow{4, 3072, 0, 0, 0}));
  EXPECT_EQ(r.rows[1], (KernRow{1, 9216, 3072, 60, 0}));
  EXPECT_EQ(r.rows[3], (KernRow{1, 12288, 6144, 62, 0}));
  EXPECT_EQ(r.rows.back(), (KernRow{2, 36864, 0, 65, 0}));
  EXPECT_TRUE(contains(r.messages, "Correction offset 6144 will be applied later"));
}

TEST(KernReader, SpinePathsKeepEachVoice) {
  // Split, exchange and join: each voice keeps its own notes and note ends.
  KernRead r;
  // *^ splits the voice, the null token "." lets the half note e go on sounding, *x exchanges the
  // two spines and *v joins them again.
  readKern("**kern\n4c\n*^\n4d\t2e\n4f\t.\n*x\t*x\n4g\t4a\n*v\t*v\n4b\n*-\n", &r);
  ASSERT_EQ(r.result, 1) << r.messages;
  std::vector<KernRow> starts;
  for (const KernRow& row : r.rows)
    if (row.type == 1) starts.push_back(row);
  // c is alone at 3072. d and e start together at 6144, with e lasting 6144 across the null token.
  // f follows d at 9216, g and a sound at 12288 after the exchange, and b at 15360 after the join.
  EXPECT_EQ(starts, (std::vector<KernRow>{{1, 3072, 3072, 60, 0},
                                          {1, 6144, 3072, 62, 0},
                                          {1, 6144, 6144, 64, 0},
                                          {1, 9216, 3072, 65, 0},
                                          {1, 12288, 3072, 67, 0},
                                          {1, 12288, 3072, 69, 0},
                                          {1, 15360, 3072, 71, 0}}));
  int ends = 0;
  for (const KernRow& row : r.rows) ends += row.type == 2 ? 1 : 0;
  EXPECT_EQ(ends, 7);
}

TEST(KernReader, TimingErrorStopsAndKeepsTheObjectsSoFar) {
  KernRead r;
  // The spine added next to a text spine starts with nothing left to sound, so its null token
  // would reach back before the current time.
  readKern("**kern\t**text\n4c\ta\n*\t*+\n*\t*\t**kern\n.\t.\t.\n4d\t.\t4e\n*-\t*-\t*-\n", &r, 0);
  EXPECT_EQ(r.result, -1);
  EXPECT_TRUE(contains(r.messages, "KERN Module: Timing error at line 5, spine 2.\n.\t.\t.")) << r.messages;
  // Only the start of c survives: its end would come at the record where reading stopped, so it is
  // never made.
  EXPECT_EQ(r.rows, (std::vector<KernRow>{{1, 3072, 3072, 60, 0}}));
}

// On these syntax errors the result is 0 and the track list is neither cleared nor extended.
TEST(KernSyntax, CountedErrorsLeaveTheListUnchanged) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {{"**kern\n4c\t\n*-\n", "humdrum: ERROR 4: Trailing tab"},
                        {"**kern\n\n4c\n*-\n", "humdrum: ERROR 2: Illegal empty record"},
                        {"**kern\n\t4c\n*-\n", "humdrum: ERROR 3: Leading tab"},
                        {"**kern\t**kern\n4c\t\t4d\n*-\t*-\n", "humdrum: ERROR 5: Consecutive tabs"},
                        {"**kern\n4c\n", "humdrum: ERROR 14: All spines have not been properly terminated\n                  "},
                        // spines of different exclusive interpretations joined are never properly terminated
                        {"**kern\t**text\n4c\ta\n*v\t*v\n4c\n*-\n",
                         "humdrum: ERROR 22: Exclusive interpretations do not match for designated\n                   join spines"}};
  for (const Case& c : cases) {
    KernRead r;
    TempFile file(".krn");
    file.write(c.text);
    r.list = createZetKernTrackList();
    // A tempo object placed in track 0 before the read works as a marker. After the failed read,
    // track 0 must still hold exactly this one object, the same pointer.
    ZetKernObject* marker = createAndInitZetKernObjectOfType(ZetKernTempo, 7);
    // A freshly created list already has a track 0.
    r.list->getKernTrackAtIndex(0)->addKernObject(marker);
    CapturedOutput out(0);
    r.result = ZetKernFile::readKernObjectsFromFileWithPath(r.list, file.path());
    std::string text = out.take();
    EXPECT_EQ(r.result, 0) << c.text;
    EXPECT_TRUE(contains(text, c.message)) << text;
    ASSERT_EQ(r.list->getKernTrackAtIndex(0)->getCount(), 1) << c.text;
    EXPECT_EQ(r.list->getKernTrackAtIndex(0)->getKernObjectAtIndex(0), marker);
  }
}

// These messages are printed but the reader goes on. The result is therefore not 0, which leaves
// both 1 and -1 allowed.
TEST(KernSyntax, UncountedMessagesAreExactAndTheFileIsStillRead) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"!a\n**kern\n4c\n*-\n",
       "humdrum: ERROR 9: Local comment precedes first exclusive interpretation\n                  record"},
      {"**kern\t**kern\n4c\t4d\t4e\n*-\t*-\n",
       "humdrum: ERROR 13: Number of tokens in data record does not match the\n                   number of currently active spines"},
      {"*M4/4\n**kern\n4c\n*-\n",
       "humdrum: ERROR 17: First exclusive interpretation record contains a\n                   non-exclusive interpretation"},
      {"**kern\t**kern\n*x\t*\n4c\t4d\n*-\t*-\n",
       "humdrum: ERROR 19: Improper number of exchange-path indicators\n                  "},
      {"**kern\t**kern\n*\t*v\n4c\t4d\n*-\t*-\n",
       "humdrum: ERROR 20: Single join-path indicator found at end of\n                   interpretation record"},
      {"**kern\t**kern\n*^\t*M4/4\n4c\t4d\n*-\t*-\n",
       "humdrum: ERROR 18: Spine-path indicators mixed with \n                   keyword interpretations"},
      {"**kern\n*+\n*\t*\n4c\t4d\n*-\t*-\n",
       "humdrum: ERROR 1: Record containing add-spine indicator has not been\n                  followed by exclusive "
       "interpretation for that spine\n                 "},
      {"**kern\t**kern\n4c\t4d 4e .\n*-\t*-\n", "humdrum: ERROR 26: Multiple-stop contains null token"},
      {"**kern\t**kern\n4c\t*x\n*-\t*-\n",
       "humdrum: WARNING 5: Data token may be mistaken for tandem interpretation\n                   "},
  };
  for (const Case& c : cases) {
    KernRead r;
    readKern(c.text, &r, 0);
    EXPECT_NE(r.result, 0) << c.text;
    EXPECT_TRUE(contains(r.messages, c.message)) << c.text << "\n" << r.messages;
  }
}

TEST(KernReader, LimitsStopCleanly) {
  std::string tooLongLine = "**kern\n!" + std::string(kRecordLimit, 'x') + "\n4c\n*-\n";
  // A c with so many octave marks lies far above any note number. The reader reports it and goes
  // on.
  std::string highPitch = "**kern\n4cccccccccccccccccccccc\n4c\n*-\n";
  KernRead a, c, d;
  readKern(moreSpinesThanARecordHolds(), &a, 0);
  readKern(tooLongLine, &c, 0);
  readKern(highPitch, &d, 1);
  EXPECT_EQ(a.result, 0);
  EXPECT_TRUE(contains(a.messages, "humdrum: ERROR: More than 32768 spines; the spine structure is not checked further (line 17)\n"))
      << a.messages.substr(0, 400);
  EXPECT_EQ(c.result, 0);
  EXPECT_TRUE(contains(c.messages, "humdrum: ERROR: Record longer than 65536 characters (line 2)\n")) << c.messages;
  // The out-of-range note adds no objects, so only the start and end of the following 4c remain.
  EXPECT_EQ(d.result, 1);
  EXPECT_TRUE(contains(d.messages, "out of range")) << d.messages;
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[0].note, 60);
}

TEST(KernReader, LongRecordsAreReadWhole) {
  // A 1,500-character reference record and a record of exactly the longest length.
  const std::string reference = "!!!ONB: " + std::string(1492, 'n');
  // 1 + 65535 = 65536 characters: accepted here, while 65537 fails in LimitsStopCleanly.
  const std::string longest = "!" + std::string(kRecordLimit - 1, 'x');
  KernRead r;
  readKern("**kern\n" + reference + "\n4c\n" + longest + "\n*-\n", &r, 0, true);
  EXPECT_EQ(r.result, 1) << r.messages;
  ASSERT_EQ(r.objects.size(), 4u);  // comment, note start, comment, note end
  // getBuffer returns the full record text, with no shortening at 1500 or 65536 characters.
  EXPECT_EQ(std::string(r.objects[0]->getBuffer()), reference);
  EXPECT_EQ(r.objects[1]->getNoteNumber(), 60);
  EXPECT_EQ(std::string(r.objects[2]->getBuffer()), longest);
}

// Each case lists every numbered message in order. This also proves that a single fault does not
// raise a second, follow-on message.
TEST(KernSyntax, EachRuleIsCheckedOnItsOwnAndOneFaultIsReportedOnce) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // every numbered message in order
  };
  // The unnumbered "More than 32768 spines" error stops spine checking. The data and terminator
  // after it then raise no numbered message, hence the empty list in the last case.
  const Case cases[] = {
      {"leading and consecutive tabs", "**kern\t**kern\n\t\ta\tb\n*-\t*-\n", {"ERROR 3", "ERROR 5"}},
      {"trailing and consecutive tabs", "**kern\t**kern\na\tb\t\t\n*-\t*-\n", {"ERROR 4", "ERROR 5"}},
      {"leading tab before a global comment", "**kern\n\t\t!! note\n4c\n*-\n", {"ERROR 3"}},
      {"null first exclusive interpretation", "*\n4c\n*-\n", {"ERROR 15", "ERROR 17"}},
      {"spine path as first exclusive interpretation", "*+\n4c\n*-\n", {"ERROR 17", "ERROR 16"}},
      {"spine paths of a record with a leading tab still apply",
       "**kern\t**kern\t**kern\n4c\t4d\t4e\n\t*\t*-\t*\n4c\t4e\n*-\t*-\n", {"ERROR 3"}},
      {"a missing exclusive interpretation after an added spine is said once",
       "**kern\n*+\n4c\t4d\n!\t!\n4c\t4d\n*-\t*-\n", {"ERROR 1"}},
      {"an added spine with its exclusive interpretation", "**kern\n*+\n*\t**kern\n4c\t4d\n*-\t*-\n", {}},
      {"after a wrong count the record's count holds", "**kern\t**kern\n*\t*\t*\n4c\t4d\t4e\n*-\t*-\t*-\n",
       {"ERROR 8"}},
      {"more spines than a record holds", moreSpinesThanARecordHolds() + "4c\n*-\n", {}},
  };
  for (const Case& c : cases) {
    KernRead r;
    readKern(c.text, &r, 0);
    // numberedMessages also picks up WARNINGs, so an unexpected warning fails the case too.
    EXPECT_EQ(numberedMessages(r.messages), c.expected) << c.name << "\n" << r.messages;
  }
}

TEST(KernSyntax, UnterminatedSpinesAreReportedAfterTheLastLine) {
  KernRead r;
  readKern("**kern\n4c\n", &r, 0);
  EXPECT_TRUE(contains(r.messages, "humdrum: ERROR 14: All spines have not been properly terminated\n                   "
                                   "(line 3)\n"))
      << r.messages;
}

TEST(KernTracks, AnalysisAndChannelTracks) {
  KernRead r;
  // *Ch3 stands on the first spine only, and that spine also holds the chord c e.
  readKern("**kern\t**kern\n*Ch3\t*\n*M3/4\t*M3/4\n4c 4e\t4G\n4d\t4A\n*-\t*-\n", &r, 0);
  ASSERT_EQ(r.result, 1);
  ZetKernObjectTrack* track = r.list->getKernTrackAtIndex(0);
  int count = 0, nom = 0, denom = 0, maxChord = 0;
  // The first spine's channel interpretation gives 3.
  EXPECT_EQ(track->getMidiSoundIDFromKernObjectTrack(&count), 3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r.list->getKernTimeSignatureFromTrackList(&nom, &denom), 1);
  EXPECT_EQ(nom, 3);
  EXPECT_EQ(track->getMidiSubTypeFromKernObjectTrack(&maxChord), ZetMidiSubTypeMultiChannel);

  // Level 5 is needed for the "insert tempo" notice to be printed.
  CapturedOutput out(5);
  // "test" is the prefix the notice is printed with. No tempo is in the file, so one is put at
  // time 0.
  EXPECT_EQ(r.list->distributeNotesToChannelTracks(nullptr, "test"), 3);
  EXPECT_TRUE(contains(out.take(), "test: insert tempo at time 0!"));
  // The spine with *Ch3 goes to track 1, and the spine without a channel gets channel 1 and track
  // 2.
  EXPECT_EQ(r.list->getKernTrackIDForChannel(3), 1);
  EXPECT_EQ(r.list->getKernTrackIDForChannel(1), 2);
  const ZetKernObjectTrack* first = r.list->getKernTrackAtIndex(0);
  EXPECT_EQ(first->getKernObjectAtIndex(0)->getType(), ZetKernTempo);  // inserted in front of the meter
  // 121 is the tempo inserted when the kern text gives none.
  EXPECT_FLOAT_EQ(first->getKernObjectAtIndex(0)->getTempo(), 121.0f);
  EXPECT_EQ(first->getKernObjectAtIndex(1)->getType(), ZetKernTimeSignature);
  // The meter ends up at time 0 after distribution.
  EXPECT_EQ(first->getKernObjectAtIndex(1)->getTimeQuanta(), 0);
  const ZetKernObjectTrack* voice = r.list->getKernTrackAtIndex(1);
  EXPECT_EQ(voice->getKernObjectAtIndex(0)->getType(), ZetKernTrackLabel);
  EXPECT_STREQ(voice->getKernObjectAtIndex(0)->getBuffer(), "KM1");
  // The label "KM1" comes first. The chord c e and the d give three starts and three ends.
  EXPECT_EQ(voice->getCount(), 1 + 3 + 3);  // label, three note starts, three note ends
}

TEST(KernToMidi, CorpusFilesConvertToReadableMidiFiles) {
  const char* files[] = {"kern/test-manipulators.krn", "kern/test-meter-change.krn", "kern/slur.krn",
                         "kern/test-null-4ths.krn"};
  for (const char* name : files) {
    TempFile midi(".mid");
    // -1 keeps the converter and the reader quiet; level 0 is restored before the checks.
    zetSetGlobalDebugLevel(-1);
    EXPECT_EQ(zetConvertKernFileToMidiFile(dataPath(name).c_str(), midi.path()), 1) << name;
    ZetMidiTrackList* list = createZetMidiTrackList();
    EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(list, midi.path()), 1) << name;
    zetSetGlobalDebugLevel(0);
    list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, 0);
    int notes = 0;
    // Object track 0 is skipped; only tracks from 1 on are counted as notes.
    for (int t = 1; t < list->getNumberOfMidiObjectTracks(); t++) notes += list->getMidiObjectTrackAtIndex(t)->getCount();
    EXPECT_GT(notes, 3) << name;
    int nom = 0, denom = 0;
    EXPECT_GE(list->getMidiTimeSignatureFromTrackList(&nom, &denom), 1) << name;
    deleteZetMidiTrackList(list);
  }
  // A null kern path is refused with 0.
  EXPECT_EQ(zetConvertKernFileToMidiFile(nullptr, "/tmp/x.mid"), 0);
  CapturedOutput out(1);
  // A missing input file also gives 0, and level 1 is enough for its message to be printed.
  EXPECT_EQ(zetConvertKernFileToMidiFile("/nonexistent.krn", "/tmp/x.mid"), 0);
  EXPECT_TRUE(contains(out.take(), "convertKernFileToMidiFile: cannot open /nonexistent.krn..."));
}

TEST(KernToMidi, NotesPhrasesAndMetaEventsInTheWrittenFile) {
  TempFile kern(".krn"), midi(".mid");
  // The tempo, meter and key come before the phrase { } of c d; e follows outside the phrase.
  kern.write("**kern\n*MM100\n*M3/8\n*k[b-]\n{8c\n8d}\n8e\n*-\n");
  zetSetGlobalDebugLevel(-1);
  ASSERT_EQ(zetConvertKernFileToMidiFile(kern.path(), midi.path()), 1);
  ZetMidiTrackList* list = createZetMidiTrackList();
  ASSERT_EQ(ZetMidiFile::readEventsFromFileWithPath(list, midi.path()), 1);
  zetSetGlobalDebugLevel(0);
  std::vector<int> metaTypes;
  const ZetMidiEventTrack* meta = list->getMidiEventTrackAtIndex(0);
  for (int i = 0; i < meta->getCount(); i++) metaTypes.push_back(meta->getMidiEventAtIndex(i)->getEventType());
  // Signature and tempo first, key, then the label and phrase markers of the voice track.
  EXPECT_EQ(metaTypes, (std::vector<int>{88, 81, 89, 47, 3, 6, 6}));
  // The denominator is stored as a power of two: 2³ = 8.
  EXPECT_EQ(meta->getMidiEventAtIndex(0)->getByte2(), 3);  // 3/8: exponent 3
  EXPECT_FLOAT_EQ(meta->getMidiEventAtIndex(1)->getFloatValue(), 100.0f);
  EXPECT_EQ(meta->getMidiEventAtIndex(2)->getByte1(), 0xFF);  // one flat
  const ZetMidiEventTrack* voice = list->getMidiEventTrackAtIndex(1);
  // Three eighths, each a note-on and a note-off.
  ASSERT_EQ(voice->getCount(), 6);
  EXPECT_EQ(voice->getMidiEventAtIndex(0)->getByte1(), 0x90);
  // 0x90 is note-on on channel 0, and the velocity written is 100.
  EXPECT_EQ(voice->getMidiEventAtIndex(0)->getByte3(), 100);
  deleteZetMidiTrackList(list);
}
