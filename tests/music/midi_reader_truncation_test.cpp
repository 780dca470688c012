// What the reader tells of a file cut short, which learning refuses whole: files it reads to their
// end (foreign chunks, damage inside a chunk) are whole, files cut short are not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "music/music_test_util.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

using Bytes = std::vector<unsigned char>;
using music_test::chunk;
using music_test::TempFile;

namespace {

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes header(int trackCount) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<unsigned char>(trackCount), 0, 96};
}


const Bytes kTrack = chunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});

struct Layout {
  const char* name;
  Bytes file;
  bool complete;
};

}  // namespace

TEST(MidiReaderTruncation, CompleteUnlessDataIsMissing) {
  const Bytes whole = header(2) + kTrack + kTrack;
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
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(".mid");
    file.write(c.file);
    std::unique_ptr<ZetMidiTrackList, void (*)(ZetMidiTrackList*)> list(createZetMidiTrackList(),
                                                                         deleteZetMidiTrackList);
    ZetMidiReadReport report;
    const int status = ZetMidiFile::readEventsFromFileWithPath(list.get(), file.path(), &report);
    // A file is learned when it is read to its end and not cut short.
    EXPECT_EQ(status == 1 && report.truncated == 0, c.complete);
  }
}
