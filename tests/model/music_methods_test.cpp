// The medium level's music operations use the current submatrix's quantization settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/music/ZetMidiFile.h"

TEST(MediumMusic, QuantizationFollowsTheCurrentSubmatrix) {
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  ASSERT_NE(m, nullptr);
  // 16 per whole note: a grid of 768 quanta.
  EXPECT_EQ(m->quantizeNoteOnQuantaTime(1000), 768);
  // The quantization rounds to the nearest grid step: 1000 lies 232 above 768 and 536 below 1536,
  // so it becomes 768, while 1200 lies 336 below 1536 and 432 above 768, so it becomes 1536.
  EXPECT_EQ(m->quantizeNoteOnQuantaTime(1200), 1536);
  EXPECT_EQ(m->quantizeDurationQuantaTime(10), 768);  // at least one grid step
  // Only submatrix 1 gets the coarser grid; submatrix 0 keeps its own 768 grid, as the last check
  // shows.
  m->setCurrentMatrixID(1);
  m->setMidiNoteOnQuantization(4);  // a grid of 3072 quanta
  EXPECT_EQ(m->quantizeNoteOnQuantaTime(2000), 3072);
  m->setCurrentMatrixID(0);
  // Back on submatrix 0, 2000 is 304 below 2304 and 464 above 1536, so it becomes 2304.
  EXPECT_EQ(m->quantizeNoteOnQuantaTime(2000), 2304);
  deleteMatrixMedium(m);
}

TEST(MediumMusic, KernFileBecomesAMidiFile) {
  ZetMatrixMedium* m = createAndInitMatrixMedium();
  const std::string kern = std::string(ZET_TEST_DATA_DIR) + "/music/kern/test-rhythms.krn";
  // mkstemp needs a writable array ending in XXXXXX; the descriptor is closed at once so the
  // converter can open the path itself.
  char midi[] = "/tmp/zet_kern_to_midi_XXXXXX";
  const int fd = mkstemp(midi);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(m->convertKERNFileToMIDIFile(const_cast<char*>(kern.c_str()), midi), 1);
  FILE* f = std::fopen(midi, "rb");
  ASSERT_NE(f, nullptr);
  char magic[4] = {};
  EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
  // A MIDI file begins with the four bytes MThd.
  EXPECT_EQ(std::string(magic, 4), "MThd");
  std::fclose(f);
  std::remove(midi);
  char missing[] = "/nonexistent/file.krn";
  // An input that cannot be opened makes the conversion return 0.
  EXPECT_EQ(m->convertKERNFileToMIDIFile(missing, midi), 0);
  deleteMatrixMedium(m);
}
