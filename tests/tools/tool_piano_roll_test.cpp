// The piano roll read back as a musician would read it: the title, a legend naming the instrument
// of every channel that plays, numbered bars in systems of 16 bars of 4/4, one mark per note of
// the MIDI file (percussion apart), and the PNG rendered at the SVG's size.
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "midi_fixture.h"
#include "tool_test_util.h"
#include "zetmatrix/zetmatrix.h"

using namespace tool_test;

namespace {

// What a MIDI file holds, read with the library's reader.
struct MidiContents {
  int pitched = 0, percussion = 0;  // notes off and on channel 10
  std::set<int> channels;           // that play a note
  std::map<int, int> program;       // the first program change per channel
  long long end = 0;                // the latest note end, in quanta
  int numerator = 4, denominator = 4;
};

MidiContents readMidi(const std::string& path) {
  MidiContents c;
  ZetMidiTrackList* list = createZetMidiTrackList();
  EXPECT_EQ(ZetMidiFile::readEventsFromFileWithPath(list, path.c_str()), 1) << path;
  list->getMidiTimeSignatureFromTrackList(&c.numerator, &c.denominator);
  for (int t = 0; t < list->getNumberOfMidiEventTracks(); ++t) {
    const ZetMidiEventTrack* track = list->getMidiEventTrackAtIndex(t);
    for (int i = 0; i < track->getCount(); ++i) {
      const ZetMidiEvent* e = track->getMidiEventAtIndex(i);
      if (e->getEventType() == -1 && (e->getByte1() & 0xF0) == 0xC0) c.program.emplace(e->getChannel(), e->getByte2());
    }
  }
  list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, ZetMidiMergeNone);
  for (int t = 0; t < list->getNumberOfMidiObjectTracks(); ++t) {
    const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
    for (int i = 0; i < track->getCount(); ++i) {
      const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
      if (o->getType() != 0 && o->getType() != 1) continue;
      (o->getChannel() == 9 ? c.percussion : c.pitched) += 1;
      c.channels.insert(o->getChannel());
      c.end = std::max<long long>(c.end, std::max(o->getEndQuanta(), o->getStartQuanta() + 1));
    }
  }
  deleteZetMidiTrackList(list);
  return c;
}

// The lines xmllint prints for an XPath expression over the SVG (one per text node or a number).
std::vector<std::string> xpath(const TempDir& dir, const std::string& svg, const std::string& expression) {
  const std::string out = dir.file("xpath");
  const std::string command = "xmllint --xpath " + quote(expression) + " " + quote(svg) + " >" + quote(out) + " 2>/dev/null";
  std::vector<std::string> lines;
  if (std::system(command.c_str()) != 0) return lines;  // also when nothing matches
  std::istringstream in(readFile(out));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string textsOf(const std::string& element, const std::string& cls) {
  return "//*[local-name()='" + element + "'][@class='" + cls + "']/text()";
}

int count(const TempDir& dir, const std::string& svg, const std::string& element, const std::string& cls) {
  const std::vector<std::string> n =
      xpath(dir, svg, "count(//*[local-name()='" + element + "'][@class='" + cls + "'])");
  return n.empty() ? -1 : std::stoi(n[0]);
}

// Two voices with their own programs (violin, acoustic bass) and a drum part, in 4/4 at 120 bpm.
std::string bandFile() {
  MidiTrack meta, violin, bass, drums;
  meta.timeSignature(0, 4, 4).event(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
  violin.event(0, {0xC0, 40}).melody(0, scaleWalk(32, 67), kTicksPerQuarter, 0);
  bass.event(0, {0xC1, 32}).melody(0, scaleWalk(16, 36), 2 * kTicksPerQuarter, 1);
  std::vector<int> beat;
  for (int i = 0; i < 8; ++i) beat.insert(beat.end(), {36, 42, 38, 42});
  drums.melody(0, beat, kTicksPerQuarter, 9);
  return midiFile({meta, violin, bass, drums});
}

// The first submatrix of the model with `texture` (1: one voice, 4: several).
int submatrixOfTexture(const TempDir& dir, const std::string& model, int texture) {
  const nlohmann::json info = nlohmann::json::parse(zetmatrix(dir.path(), {"info", model, "--json"}).out);
  for (const auto& row : info["submatrices"])
    if (row["texture"] == texture) return row["id"];
  return -1;
}

}  // namespace

TEST(PianoRoll, TitleLegendAndOneMarkPerNoteOfABand) {
  TempDir dir;
  const std::string band = dir.file("band.mid"), model = dir.file("band.zmx");
  writeFile(band, bandFile());
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", band, "-o", model, "-q"}).exitCode, 0);
  const int ensemble = submatrixOfTexture(dir, model, 4);
  ASSERT_GE(ensemble, 0);
  const std::string midi = dir.file("piece.mid"), svg = dir.file("piece.svg");
  const ToolRun run = zetmatrix(dir.path(), {"generate", model, "-n", "80", "-o", midi, "--seed", "7", "--submatrix",
                                             std::to_string(ensemble), "--svg", svg});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const MidiContents piece = readMidi(midi);

  const std::string title = "band.zmx, submatrix " + std::to_string(ensemble) + ", 4/4, seed 7";
  EXPECT_EQ(xpath(dir, svg, textsOf("text", "title")), std::vector<std::string>{title});
  EXPECT_EQ(xpath(dir, svg, "/*[local-name()='svg']/*[local-name()='title']/text()"), std::vector<std::string>{title});

  // One legend entry per channel that plays, by channel, naming its program.
  const std::map<int, std::string> names = {
      {32, "Acoustic Bass"}, {33, "Electric Bass (finger)"}, {40, "Violin"}, {41, "Viola"}};
  std::vector<std::string> expected;
  std::set<std::string> pitchedInstruments;
  for (int channel : piece.channels) {
    std::string name = "no program";
    if (channel == 9) {
      name = "percussion";
    } else if (piece.program.count(channel) != 0) {
      const auto known = names.find(piece.program.at(channel));
      ASSERT_NE(known, names.end()) << "program " << piece.program.at(channel) << " on channel " << channel + 1;
      name = known->second;
      pitchedInstruments.insert(name);
    }
    expected.push_back("channel " + std::to_string(channel + 1) + ": " + name);
  }
  EXPECT_EQ(pitchedInstruments.size(), 2u) << "the piece should play both voices";
  EXPECT_EQ(xpath(dir, svg, "//*[local-name()='g'][@class='legend']/*[@class='instrument']/text()"), expected);

  // Pitched notes as bars, drums as diamonds in their lane, each once.
  EXPECT_GT(piece.percussion, 0);
  EXPECT_EQ(count(dir, svg, "rect", "note"), piece.pitched);
  EXPECT_EQ(count(dir, svg, "polygon", "percussion"), piece.percussion);
  EXPECT_GT(count(dir, svg, "text", "drum"), 0);
  EXPECT_NE(run.out.find("drew " + std::to_string(piece.pitched + piece.percussion) + " notes"), std::string::npos)
      << run.out;
}

TEST(PianoRoll, ALongPieceWrapsIntoSystemsOfNumberedBars) {
  TempDir dir;
  const std::string model = dir.file("tune.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", model, "-q"}).exitCode, 0);
  const std::string midi = dir.file("long.mid"), svg = dir.file("long.svg");
  // At 120 beats per minute a bar of 4/4 lasts two seconds.
  const ToolRun run = zetmatrix(dir.path(), {"generate", model, "-n", "400", "-o", midi, "--svg", svg, "--tempo", "120"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const MidiContents piece = readMidi(midi);
  ASSERT_EQ(piece.numerator, 4);
  ASSERT_EQ(piece.denominator, 4);
  const long long bar = 12288;
  const int bars = static_cast<int>((piece.end + bar - 1) / bar);
  ASSERT_GT(bars, 32) << "long enough for three systems";

  std::vector<std::string> numbers;
  for (int b = 1; b <= bars; ++b) numbers.push_back(std::to_string(b));
  EXPECT_EQ(xpath(dir, svg, textsOf("text", "bar-number")), numbers);
  const int systems = (bars + 15) / 16;
  EXPECT_EQ(count(dir, svg, "g", "system"), systems);
  // Every system has its own pitch labels and starts with bar 16 s + 1.
  EXPECT_EQ(xpath(dir, svg, "count(//*[local-name()='g'][@class='system'][*[@class='pitch']])"),
            std::vector<std::string>{std::to_string(systems)});
  EXPECT_EQ(xpath(dir, svg, "//*[local-name()='g'][@class='system'][2]/*[@class='bar-number'][1]/text()"),
            std::vector<std::string>{"17"});
  // Bars of 4/4 at 120 bpm take two seconds.
  const std::vector<std::string> times = xpath(dir, svg, textsOf("text", "time"));
  ASSERT_GE(times.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(times.begin(), times.begin() + 3), (std::vector<std::string>{"0:00", "0:02", "0:04"}));

  EXPECT_EQ(count(dir, svg, "rect", "note"), piece.pitched);
  const double width = std::stod(xpath(dir, svg, "string(/*[local-name()='svg']/@width)").at(0));
  EXPECT_LE(width, 1700) << "a system is about 1600 pixels wide";
}

TEST(PianoRoll, ThePngIsThePictureAtTheSvgSizeAndWrittenOnlyWhole) {
  TempDir dir;
  const std::string model = dir.file("tune.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", model, "-q"}).exitCode, 0);
  const std::string midi = dir.file("p.mid"), svg = dir.file("p.svg"), png = dir.file("p.png");
  const ToolRun run = zetmatrix(dir.path(), {"generate", model, "-n", "150", "-o", midi, "--svg", svg, "--png", png});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string bytes = readFile(png);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  auto big32 = [&](size_t at) {
    long value = 0;
    for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
  };
  for (const auto& [attribute, at] : {std::pair<std::string, size_t>{"width", 16}, {"height", 20}}) {
    const double side = std::stod(xpath(dir, svg, "string(/*[local-name()='svg']/@" + attribute + ")").at(0));
    EXPECT_EQ(big32(at), std::lround(std::ceil(side))) << attribute;
  }

  // --png alone draws the same picture.
  const std::string alone = dir.file("alone.png");
  ASSERT_EQ(zetmatrix(dir.path(), {"generate", model, "-n", "150", "-o", dir.file("q.mid"), "--png", alone}).exitCode, 0);
  EXPECT_EQ(readFile(alone), bytes);

  // A PNG that cannot be written leaves no SVG either; --png may not be another output.
  const std::string lonely = dir.file("lonely.svg");
  const ToolRun missing = zetmatrix(
      dir.path(), {"generate", model, "-n", "20", "-o", dir.file("r.mid"), "--svg", lonely, "--png", dir.file("no/x.png")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(lonely));
  const ToolRun same = zetmatrix(dir.path(), {"generate", model, "-n", "20", "-o", midi, "--png", midi});
  EXPECT_EQ(same.exitCode, 2);
  EXPECT_NE(same.err.find("--png"), std::string::npos) << same.err;
}
