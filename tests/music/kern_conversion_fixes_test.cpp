// Kern to MIDI on real scores: whole texts, the mode of the key, one meta event per time and value
// across the spines; the syntax pass on joins, spine counts, multiple stops and exchanges; wide
// scores and long chords.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "music_test_util.h"
#include "zetmatrix/music/music.h"

using music_test::TempFile;

namespace {

// A meta event of a written MIDI file, as its bytes stand.
struct Meta {
  int track, time, type;
  std::string data;
};

// Walks the track chunks of a file written by the kern writer (no running status, no system
// exclusive) and returns its meta events; note events are counted in *notes.
std::vector<Meta> metaEvents(const std::vector<unsigned char>& b, int* notes = nullptr) {
  std::vector<Meta> found;
  size_t p = 14;
  int track = 0;
  if (notes != nullptr) *notes = 0;
  auto vlq = [&](size_t* at) {
    int v = 0;
    while (*at < b.size()) {
      const unsigned char c = b[(*at)++];
      v = (v << 7) | (c & 0x7F);
      if ((c & 0x80) == 0) break;
    }
    return v;
  };
  while (p + 8 <= b.size()) {
    const size_t length = (size_t{b[p + 4]} << 24) | (size_t{b[p + 5]} << 16) | (size_t{b[p + 6]} << 8) | b[p + 7];
    size_t at = p + 8;
    const size_t end = at + length;
    int time = 0;
    while (at < end && at < b.size()) {
      time += vlq(&at);
      const unsigned char status = b[at++];
      if (status == 0xFF) {
        const int type = b[at++];
        const size_t n = static_cast<size_t>(vlq(&at));
        found.push_back({track, time, type, std::string(b.begin() + at, b.begin() + at + n)});
        at += n;
      } else {
        at += 2;  // note on or off
        if (notes != nullptr && (status & 0xF0) == 0x90) (*notes)++;
      }
    }
    p = end;
    track++;
  }
  return found;
}

std::vector<Meta> ofType(const std::vector<Meta>& events, int type) {
  std::vector<Meta> out;
  for (const Meta& m : events)
    if (m.type == type) out.push_back(m);
  return out;
}

// Converts a kern text to MIDI and returns the meta events of the written file.
std::vector<Meta> convert(const std::string& kern, int* notes = nullptr) {
  TempFile in(".krn"), out(".mid");
  in.write(kern);
  zetSetGlobalDebugLevel(-1);
  const int result = zetConvertKernFileToMidiFile(in.path(), out.path());
  zetSetGlobalDebugLevel(0);
  EXPECT_EQ(result, 1) << kern;
  return metaEvents(out.read(), notes);
}

struct Checked {
  int result = 0;
  std::string messages;
  std::vector<std::string> numbered;  // "ERROR n" / "WARNING n" in order
  int noteStarts = 0;
  std::vector<int> pitches;  // of the note starts, in order
};

Checked read(const std::string& kern) {
  TempFile file(".krn");
  file.write(kern);
  ZetKernTrackList* list = createZetKernTrackList();
  Checked c;
  {
    CapturedOutput out(0);
    c.result = ZetKernFile::readKernObjectsFromFileWithPath(list, file.path());
    c.messages = out.take();
  }
  const std::regex numbered("humdrum: ((ERROR|WARNING) [0-9]+):");
  for (std::sregex_iterator i(c.messages.begin(), c.messages.end(), numbered), end; i != end; ++i)
    c.numbered.push_back((*i)[1]);
  const ZetKernObjectTrack* track = list->getKernTrackAtIndex(0);
  for (int i = 0; i < track->getCount(); i++)
    if (track->getKernObjectAtIndex(i)->getType() == ZetKernNoteStart) {
      c.noteStarts++;
      c.pitches.push_back(track->getKernObjectAtIndex(i)->getNoteNumber());
    }
  deleteZetKernTrackList(list);
  return c;
}

// n spines: the same token in each, tab-separated.
std::string row(int n, const std::string& token) {
  std::string r = token;
  for (int i = 1; i < n; i++) r += "\t" + token;
  return r + "\n";
}

}  // namespace

TEST(KernConversionFixes, CommentRecordsBecomeWholeTextEvents) {
  const std::string composer = "!!!COM: Bach, Johann Sebastian";
  const std::string title = "!!!OTL: " + std::string(200, 't');  // a length of two VLQ bytes
  const std::vector<Meta> texts = ofType(convert(composer + "\n" + title + "\n**kern\n!x\n4c\n!!\n*-\n"), 1);
  std::vector<std::string> written;
  for (const Meta& m : texts) written.push_back(m.data);
  EXPECT_EQ(written, (std::vector<std::string>{composer, title, "!x", "!!"}));
}

TEST(KernConversionFixes, KeySignatureTakesTheModeOfTheKeyDesignation) {
  struct Case {
    const char* interpretations;
    std::string key;  // the written sharps (two's complement) and mode bytes
  };
  const Case cases[] = {
      {"*k[f#]\n*e:\n", {'\x01', '\x01'}},          // minor, designation after the signature
      {"*G:\n*k[f#]\n", {'\x01', '\x00'}},          // major, designation first
      {"*k[b-]\n*g:dor\n", {'\xFF', '\x01'}},       // a modal designation keeps the case rule
      {"*k[b-e-a-]\n*E-:\n", {'\xFD', '\x00'}},
      {"*k[]\n", {'\x00', '\x00'}},                 // no designation: major
      {"*c#:\n*k[f#c#g#d#]\n", {'\x04', '\x01'}},
  };
  for (const Case& c : cases) {
    const std::vector<Meta> keys = ofType(convert(std::string("**kern\n") + c.interpretations + "4c\n*-\n"), 0x59);
    ASSERT_EQ(keys.size(), 1u) << c.interpretations;
    EXPECT_EQ(keys[0].data, c.key) << c.interpretations;
  }
  // A later key signature keeps the mode of the spine's designation; a new designation changes it.
  const std::vector<Meta> keys =
      ofType(convert("**kern\n*k[]\n*a:\n4c\n*k[f#]\n4d\n*k[b-]\n*F:\n4e\n*-\n"), 0x59);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].data, std::string({'\x00', '\x01'}));
  EXPECT_EQ(keys[1].data, std::string({'\x01', '\x01'}));
  EXPECT_EQ(keys[2].data, std::string({'\xFF', '\x00'}));
}

TEST(KernConversionFixes, EachMetaEventIsWrittenOncePerTimeAndValue) {
  // Four voices each declare meter, key and tempo; at the key change three voices agree and one
  // (a transposing part) differs.
  const std::string kern = row(4, "**kern") + row(4, "*M3/4") + row(4, "*k[f#]") + row(4, "*e:") + row(4, "*MM100") +
                           row(4, "4c") + "*k[]\t*k[]\t*k[]\t*k[b-]\n" + row(4, "4d") + row(4, "*-");
  int notes = 0;
  const std::vector<Meta> events = convert(kern, &notes);
  EXPECT_EQ(notes, 8);
  EXPECT_EQ(ofType(events, 0x58).size(), 1u);
  EXPECT_EQ(ofType(events, 0x51).size(), 1u);
  const std::vector<Meta> keys = ofType(events, 0x59);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].data, std::string({'\x01', '\x01'}));
  EXPECT_EQ(keys[1].data, std::string({'\x00', '\x01'}));
  EXPECT_EQ(keys[2].data, std::string({'\xFF', '\x01'}));
  EXPECT_EQ(keys[1].time, keys[2].time);
  EXPECT_GT(keys[1].time, keys[0].time);
}

TEST(KernConversionFixes, SyntaxPassOnJoinsSpineCountsMultipleStopsAndExchanges) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // every numbered message in order
    bool read;                          // converted (no counted error)
  };
  const Case cases[] = {
      {"joined spines of different exclusive interpretations stay unresolved",
       "**kern\t**text\n4c\ta\n*v\t*v\n4c\n*-\n", {"ERROR 22", "ERROR 14"}, false},
      {"joined spines of one exclusive interpretation", "**kern\t**kern\n4c\t4d\n*v\t*v\n4c\n*-\n", {}, true},
      {"terminators in a record with the wrong spine count",
       "**kern\t**kern\n4c\t4d\n*-\t*-\t*-\n", {"ERROR 8", "ERROR 14"}, false},
      {"a split in a record with the wrong spine count",
       "**kern\t**kern\n4c\t4d\n*^\t*\t*\n4c\t4d\t4e\t4f\n*-\t*-\t*-\t*-\n", {"ERROR 8", "ERROR 14"}, false},
      {"a wrong count without spine paths", "**kern\t**kern\n*\t*\t*\n4c\t4d\t4e\n*-\t*-\t*-\n", {"ERROR 8"}, true},
      {"a null token after a space is not a multiple stop", "**kern\t**kern\n4c\t .\n*-\t*-\n", {"ERROR 23"}, true},
      {"a null token before a space is not a multiple stop", "**kern\t**kern\n4c\t. \n*-\t*-\n", {"ERROR 24"}, true},
      {"a null token in a multiple stop", "**kern\t**kern\n4c\t4d .\n*-\t*-\n", {"ERROR 26"}, true},
      {"a null token after a doubled space", "**kern\t**kern\n4c\t4d  .\n*-\t*-\n", {"ERROR 25", "ERROR 26"}, true},
      {"two exchanges in one record", row(4, "**kern") + row(4, "4c") + row(4, "*x") + row(4, "4d") + row(4, "*-"),
       {}, true},
      {"an exchange without partner", row(3, "**kern") + row(3, "4c") + row(3, "*x") + row(3, "4d") + row(3, "*-"),
       {"ERROR 19"}, true},
      // Exchanges pair up in order, first with second and third with fourth: kern, text, kern, kern
      // becomes text, kern, kern, kern, and the middle two may join.
      {"exchange pairs in order", "**kern\t**text\t**kern\t**kern\n*x\t*x\t*x\t*x\n*\t*v\t*v\t*\na\t4c\t4d\n*-\t*-\t*-\n",
       {}, true},
  };
  for (const Case& c : cases) {
    const Checked r = read(c.text);
    EXPECT_EQ(r.numbered, c.expected) << c.name << "\n" << r.messages;
    EXPECT_EQ(r.result != 0, c.read) << c.name << "\n" << r.messages;
  }
}

TEST(KernConversionFixes, WideScoresAreRead) {
  struct Case {
    const char* name;
    std::string text;
    int notes;
  };
  const Case cases[] = {
      {"64 spines from the start", row(64, "**kern") + row(64, "4c") + row(64, "*-"), 64},
      {"32 spines split to 64", row(32, "**kern") + row(32, "*^") + row(64, "4c") + row(64, "*-"), 64},
      {"4096 spines", row(4096, "**kern") + row(4096, "4c") + row(4096, "*-"), 4096},
  };
  for (const Case& c : cases) {
    const Checked r = read(c.text);
    EXPECT_EQ(r.result, 1) << c.name << "\n" << r.messages.substr(0, 400);
    EXPECT_TRUE(r.numbered.empty()) << c.name;
    EXPECT_EQ(r.noteStarts, c.notes) << c.name;
  }
}

TEST(KernConversionFixes, LongChordTokensAreRead) {
  // Quarter notes rising from CCC (24) to cccc (96) and on: one chord token of over 200 characters.
  std::string chord;
  std::vector<int> pitches;
  const int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
  for (int octave = -3; chord.size() < 200; octave++) {
    const int letters = octave < 0 ? -octave : octave + 1;  // upper case below c, lower case from c on
    for (int step = 0; step < 7; step++) {
      const char letter = octave < 0 ? "CDEFGAB"[step] : "cdefgab"[step];
      chord += (chord.empty() ? "4" : " 4") + std::string(static_cast<size_t>(letters), letter);
      pitches.push_back(60 + 12 * octave + semitones[step]);
    }
  }
  ASSERT_GE(chord.size(), 200u);
  const Checked r = read("**kern\t**kern\n" + chord + "\t4C\n4d\t4D\n*-\t*-\n");
  EXPECT_EQ(r.result, 1) << r.messages;
  pitches.push_back(48);
  pitches.push_back(62);
  pitches.push_back(50);
  EXPECT_EQ(r.pitches, pitches);
  int notes = 0;
  convert("**kern\n" + chord + "\n4d\n*-\n", &notes);
  EXPECT_EQ(notes, static_cast<int>(pitches.size()) - 2);
}
