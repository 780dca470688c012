// The chunk-layout check before a MIDI file is learned: files the reader now reads to their end
// (foreign chunks, damage inside a chunk) pass, files cut short do not.
#include "corpus/corpus_test_util.h"
#include "corpus/midi_file_integrity.h"
#include "music/music_test_util.h"

using namespace corpus_test;
using Bytes = std::vector<unsigned char>;
using music_test::chunk;

namespace {

// Takes the left operand by value and appends to it, so chained sums build a file left to right.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Bytes: "MThd", length 6, format 1, track count in the low byte only (so counts above 255 cannot
// be expressed), division 96.
Bytes header(int trackCount) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<unsigned char>(trackCount), 0, 96};
}


// A note-on and note-off of pitch 0x3C, 96 ticks apart, followed by the FF 2F 00 end-of-track meta
// event.
const Bytes kTrack = chunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});

struct Layout {
  const char* name;
  Bytes file;
  bool complete;
};

}  // namespace

TEST(MidiFileIntegrity, CompleteUnlessDataIsMissing) {
  const Bytes whole = header(2) + kTrack + kTrack;
  // Foreign chunks and damage inside a chunk still pass; a file passes only when it holds as many
  // chunks as the header announces and every chunk is as long as its length field says.
  const Layout cases[] = {
      {"two tracks", whole, true},
      {"foreign chunk between tracks, not announced", header(2) + kTrack + chunk("Junk", {1, 2, 3}) + kTrack, true},
      {"foreign chunk counted in the announced number", header(3) + chunk("XFIH", {1, 2}) + kTrack + kTrack, true},
      {"event length past its chunk's end",
       header(2) + chunk("MTrk", {0x00, 0xF0, 0xFF, 0x7F, 0x43}) + kTrack, true},
      {"second track missing", header(2) + kTrack, false},
      {"foreign chunk in place of a missing track", header(3) + kTrack + chunk("Junk", {}), false},
      {"chunk header cut in two", whole + Bytes{'M', 'T', 'r', 'k', 0, 0}, false},
      {"last chunk cut short", Bytes(whole.begin(), whole.end() - 3), false},
  };
  TempDir dir;
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file name is overwritten for each case, so no earlier case's bytes can remain.
    dir.write("file.mid", c.file);
    EXPECT_EQ(zet_corpus::midiFileIsComplete(dir.file("file.mid").c_str()), c.complete);
  }
}
