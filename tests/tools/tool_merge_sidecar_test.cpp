// Merging keeps what the models' sidecars say about their submatrices, under the IDs the merge
// gives them: a submatrix carried over from the second model moves, and where both models held a
// submatrix, the first model's values stay unless it has none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "midi_events.h"
#include "midi_fixture.h"
#include "tool_test_util.h"

using namespace tool_test;

namespace {

// A violin tune in `numerator`/4 at the tempo (microseconds a quarter), with a key signature when
// sharps is not absent.
std::string tune(int numerator, int micros, std::optional<int> sharps) {
  MidiTrack meta;
  meta.timeSignature(0, numerator, 4).event(0, {0xFF, 0x51, 3, micros >> 16, (micros >> 8) & 0xFF, micros & 0xFF});
  if (sharps) meta.event(0, {0xFF, 0x59, 2, *sharps & 0xFF, 0});
  return midiFile({meta, MidiTrack().event(0, {0xC0, 40}).melody(0, scaleWalk(36))});
}

nlohmann::json entries(const std::string& sidecar) { return nlohmann::json::parse(readFile(sidecar))["submatrices"]; }

}  // namespace

TEST(ToolMerge, SidecarEntriesFollowTheSubmatricesIntoTheMergedModel) {
  TempDir dir;
  // First model: 3/4 at 100 bpm without a key (submatrix 0). Second model: 4/4 at 80 bpm in F
  // (0), 3/4 at 140 bpm in E (1), and a text with CR LF line ends (2).
  writeFile(dir.file("a34.mid"), tune(3, 600000, std::nullopt));
  writeFile(dir.file("b44.mid"), tune(4, 750000, -1));
  writeFile(dir.file("b34.mid"), tune(3, 428571, 4));
  std::string text;
  for (char c : readFile(std::string(ZET_DEMO_TEXT) + "/tom-sawyer-chapter-1.txt"))
    text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeFile(dir.file("b.txt"), text);
  const std::string a = dir.file("a.zmx"), b = dir.file("b.zmx"), ab = dir.file("ab.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file("a34.mid"), "-o", a, "-q"}).exitCode, 0);
  for (const char* file : {"b44.mid", "b34.mid", "b.txt"})
    ASSERT_EQ(zetmatrix(dir.path(), {"learn", dir.file(file), "-o", b, "-q"}).exitCode, 0);
  ASSERT_EQ(entries(b + ".music.json")["1"]["tempo"], 140.0);
  ASSERT_TRUE(entries(b + ".text.json").contains("2"));

  const ToolRun merge = zetmatrix(dir.path(), {"merge", a, b, "-o", ab});
  ASSERT_EQ(merge.exitCode, 0) << merge.err;
  const nlohmann::json music = entries(ab + ".music.json");
  ASSERT_EQ(music.size(), 2u) << music.dump();
  // 3/4 in both: the first model's tempo, the second's key (the first has none).
  EXPECT_EQ(music["0"]["tempo"], 100.0);
  EXPECT_EQ(music["0"]["key"]["sharps"], 4);
  // 4/4 only in the second model: carried into the first free submatrix with its entry.
  EXPECT_EQ(music["1"]["tempo"], 80.0);
  EXPECT_EQ(music["1"]["key"]["sharps"], -1);
  const nlohmann::json lineEnds = entries(ab + ".text.json");
  ASSERT_EQ(lineEnds.size(), 1u) << lineEnds.dump();
  EXPECT_GT(lineEnds["2"]["lineEnds"]["crlf"].get<long long>(), 10);

  // The IDs are the merged model's own: each submatrix generates with its entry.
  const ToolRun four = zetmatrix(dir.path(), {"generate", ab, "--meter", "4/4", "-n", "30", "-o", dir.file("four.mid")});
  ASSERT_EQ(four.exitCode, 0) << four.err;
  EXPECT_NE(four.out.find("from submatrix 1 (4/4)"), std::string::npos) << four.out;
  bool keyOfF = false;
  for (const Event& e : readEvents(dir.file("four.mid"))) keyOfF = keyOfF || (e.meta(0x59) && e.bytes[2] == 0xFF);
  EXPECT_TRUE(keyOfF) << "the key signature of F major (one flat)";
  const ToolRun words = zetmatrix(dir.path(), {"generate", ab, "--submatrix", "2", "-n", "2000", "-o", "-"});
  ASSERT_EQ(words.exitCode, 0) << words.err;
  EXPECT_NE(words.out.find("\r\n"), std::string::npos);
  EXPECT_EQ(words.out.find('\n'), words.out.find("\r\n") + 1) << "the first line end is CR LF";
}
