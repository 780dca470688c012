// Code-page tables and the text helpers built on them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "zetmatrix/frame/codepage.h"
#include "zetmatrix/frame/debug.h"

namespace {

TEST(CodePageTest, TablesMapAsciiToItselfAndTheUpperHalfAsListed) {
  for (unsigned value = 0; value < 128; ++value) {
    EXPECT_EQ(asci2ansiTAB[value], value);
    EXPECT_EQ(ansi2asciTAB[value], value);
  }
  struct Entry {
    unsigned from, asciToAnsi, ansiToAsci;
  };
  const Entry samples[] = {
      {128, 199, 32}, {129, 252, 220}, {149, 26, 184}, {155, 162, 229}, {202, 26, 127}, {228, 188, 132},
      {229, 155, 132}, {245, 245, 245}, {246, 211, 148}, {255, 26, 152},
  };
  for (const Entry& e : samples) {
    EXPECT_EQ(asci2ansiTAB[e.from], e.asciToAnsi) << e.from;
    EXPECT_EQ(ansi2asciTAB[e.from], e.ansiToAsci) << e.from;
  }
  // Console characters without a Windows image become 26, the other way round a blank.
  int unmappedConsole = 0, unmappedWindows = 0;
  for (int value = 128; value < 256; ++value) {
    unmappedConsole += asci2ansiTAB[value] == 26;
    unmappedWindows += ansi2asciTAB[value] == 32;
  }
  EXPECT_EQ(unmappedConsole, 24);
  EXPECT_EQ(unmappedWindows, 21);
}

TEST(CodePageTest, ConvertsTextsInPlace) {
  char text[] = "a\xE4\xE5\x95z";
  EXPECT_EQ(ansi2asci(text), 5);
  EXPECT_EQ(std::string(text), "a\x84\x84\xB8z");
  char console[] = "\x95\x81!";
  EXPECT_EQ(asci2ansi(console), 3);
  EXPECT_EQ(std::string(console), "\x1A\xFC!");
  EXPECT_EQ(ansi2asci(nullptr), 0);
  EXPECT_EQ(asci2ansi(nullptr), 0);
  char empty[] = "";
  EXPECT_EQ(asci2ansi(empty), 0);
}

TEST(CodePageTest, PrintsTheConsoleImageOfOneCharacter) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(printfANSI("%c", 256), 0);
  printfANSI("[%u]", 229);
  printfANSI("[%u]", 65);
  printfANSI(nullptr, 65);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[132][65]");

  const int level = zetGetGlobalDebugLevel(), device = zetGetGlobalDebugOutputDevice();
  zetSetGlobalDebugLevel(1);
  zetSetGlobalDebugOutputDevice(1);
  testing::internal::CaptureStdout();
  dbPrintfANSI(1, "<%u>", 252);
  dbPrintfANSI(2, "<%u>", 252);  // above the debug level
  dbPrintfANSI(0, "<%u>", 300);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "<129>");
  zetSetGlobalDebugLevel(level);
  zetSetGlobalDebugOutputDevice(device);
}

// Feeds `input` to standard input for zetGets.
class ConsoleInputTest : public testing::Test {
 protected:
  void TearDown() override { remove(_path.c_str()); }
  void feed(const std::string& input) {
    FILE* file = fopen(_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(input.data(), 1, input.size(), file);
    fclose(file);
    ASSERT_NE(freopen(_path.c_str(), "rb", stdin), nullptr);
  }
  // One file per process: CTest runs the cases of this fixture side by side.
  std::string _path = testing::TempDir() + "zet_console_input_" + std::to_string(getpid()) + ".txt";
};

TEST_F(ConsoleInputTest, ReadsOneLineAndConvertsIt) {
  struct Case {
    std::string input;
    int count;
    std::string expected;
  };
  const Case cases[] = {
      {"abc\nrest", 10, "abc"},
      {"ab\r\n", 10, "ab"},
      {"\x81x\n", 10, "\xFCx"},         // console 129 becomes Windows 252
      {"\nab\ncd", 10, "\nab"},         // a line end as the very first character is kept
      {"tail", 10, "tail"},             // the end of input ends the line
      {"", 10, ""},
  };
  for (const Case& c : cases) {
    feed(c.input);
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(zetGets(buffer, c.count), static_cast<int>(c.expected.size())) << c.input;
    EXPECT_EQ(std::string(buffer), c.expected) << c.input;
  }
}

TEST_F(ConsoleInputTest, AFullBufferIsNotTerminated) {
  feed("abcdef\n");
  char buffer[8] = {'#', '#', '#', '#', '\0', '#', '#', '#'};  // the caller's terminator at 4
  EXPECT_EQ(zetGets(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer), "abc#");  // nothing written beyond the three characters
  EXPECT_EQ(zetGets(nullptr, 3), 0);
  EXPECT_EQ(zetGets(buffer, 0), 0);
}

}  // namespace
