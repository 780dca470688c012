// Inputs without end: the MIDI and kern readers take only regular files up to their limits, and
// no reader waits on a pipe without writer or reads a device such as /dev/zero without end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetKern.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

namespace {

// Each test gets a fresh temporary directory holding a named pipe that no process opens for
// writing, and TearDown removes the directory with everything in it.
class InputLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/zetmatrix-limits-XXXXXX";
    dir_ = mkdtemp(pattern);
    fifo_ = dir_ + "/pipe";
    // ASSERT stops SetUp here if the pipe cannot be made, so no case runs against a missing fifo_.
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // A file of `bytes` bytes that takes no room (a hole), one byte over a reader's limit.
  std::string sparseFile(const char* name, long long bytes) {
    const std::string path = dir_ + "/" + name;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    // ftruncate extends the empty file to the given length without writing data, so a limit of N
    // gives an N+1 byte file that takes no disk space.
    EXPECT_EQ(ftruncate(fd, bytes), 0);
    close(fd);
    return path;
  }

  // What the library says while call runs.
  static std::string said(const std::function<void()>& call) {
    // Level 0 is set before capturing so the library's refusal messages get printed, and the
    // output device goes back to 0 once the capture ends.
    zetSetGlobalDebugLevel(0);
    zetSetGlobalDebugOutputDevice(1);
    testing::internal::CaptureStdout();
    call();
    const std::string text = testing::internal::GetCapturedStdout();
    zetSetGlobalDebugOutputDevice(0);
    return text;
  }

  std::string dir_;
  std::string fifo_;
};

// The track list is created and deleted around a single read, so each case starts empty, and the
// reader's return value passes through unchanged.
int readMidi(const std::string& path) {
  ZetMidiTrackList* list = createZetMidiTrackList();
  const int result = ZetMidiFile::readEventsFromFileWithPath(list, path.c_str());
  deleteZetMidiTrackList(list);
  return result;
}

int readKern(const std::string& path) {
  ZetKernTrackList* list = createZetKernTrackList();
  const int result = ZetKernFile::readKernObjectsFromFileWithPath(list, path.c_str());
  deleteZetKernTrackList(list);
  return result;
}

TEST_F(InputLimits, DevicesPipesAndOversizedFilesAreRefusedUnread) {
  struct Case {
    const char* name;
    std::function<int(const std::string&)> read;
    std::string path;
    const char* message;
  };
  // sparseFile runs while the array is built, so the oversized files exist before any case is
  // read.
  const Case cases[] = {
      {"MIDI from /dev/zero", readMidi, "/dev/zero", "is not a regular file; nothing read"},
      {"MIDI from a pipe without writer", readMidi, fifo_, "is not a regular file; nothing read"},
      {"MIDI over its limit", readMidi, sparseFile("big.mid", kZetMaxMidiFileBytes + 1), "this reader takes"},
      {"kern from /dev/zero", readKern, "/dev/zero", "is not a regular file; nothing read"},
      {"kern from a pipe without writer", readKern, fifo_, "is not a regular file; nothing read"},
      {"kern over its limit", readKern, sparseFile("big.krn", kZetMaxKernFileBytes + 1), "this reader takes"},
  };
  for (const Case& c : cases) {
    // -7 is a sentinel, so a call that never assigns result fails the check against 0.
    int result = -7;
    const std::string text = said([&] { result = c.read(c.path); });
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
  }
}

TEST_F(InputLimits, AKernConversionFromAPipeDoesNotWaitForAWriter) {
  const std::string midi = dir_ + "/out.mid";
  // Opening a FIFO for reading blocks until a writer appears, so a return of 0 here shows the
  // conversion refused the pipe rather than hanging the test.
  EXPECT_EQ(zetConvertKernFileToMidiFile(fifo_.c_str(), midi.c_str()), 0);
}

}  // namespace
