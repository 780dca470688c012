// The subcommands end to end: success output and exit codes, learning into an existing model,
// JSON read back, the piano roll as XML with one note element per generated note, and seeds.
#include <nlohmann/json.hpp>

#include "tool_test_util.h"
#include "zetmatrix/zetmatrix.h"

using namespace tool_test;

namespace {

// The notes of a MIDI file as the library reads them.
int notesIn(const std::string& path) {
  // The list is created before the read and deleted on every path, so a failed read does not leak
  // it.
  ZetMidiTrackList* list = createZetMidiTrackList();
  int notes = -1;
  // Only a return of 1 counts as success. Otherwise the result stays -1, which the callers'
  // "greater than 0" checks reject.
  if (ZetMidiFile::readEventsFromFileWithPath(list, path.c_str()) == 1) {
    notes = 0;
    // The event tracks are turned into object tracks before any objects can be counted. Objects of
    // type 0 or 1 are the ones counted as notes.
    list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, ZetMidiMergeNone);
    for (int t = 0; t < list->getNumberOfMidiObjectTracks(); ++t) {
      const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
      for (int i = 0; i < track->getCount(); ++i) {
        const int type = track->getMidiObjectAtIndex(i)->getType();
        notes += type == 0 || type == 1;
      }
    }
  }
  deleteZetMidiTrackList(list);
  return notes;
}

}  // namespace

// Usage errors must exit with 2, which keeps them apart from bad input, and print a single line
// naming the problem.
TEST(ToolCommands, HelpOnEverySubcommandAndUsageErrors) {
  TempDir dir;
  for (const char* command : {"learn", "generate", "info", "score", "merge", "demo"}) {
    const ToolRun help = zetmatrix(dir.path(), {command, "--help"});
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_NE(help.out.find("Usage"), std::string::npos) << command;
  }
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The misspelled --set key expects the full setting name in the message. The lower-case
  // "successormethod" is expected to get past name lookup and fail on its range. The case with
  // both --meter and --language expects them to be reported as excluding each other.
  const std::vector<Case> cases = {
      {{}, "subcommand"},
      {{"learn", fixture("tune-a.mid")}, "--output"},
      {{"learn", fixture("tune-a.mid"), "-o", dir.file("m"), "--kind", "wav"}, "unknown kind"},
      {{"learn", fixture("tune-a.mid"), "-o", dir.file("m"), "--set", "MaxPhraseLenght=8"},
       "MaxPhraseLengthForUpdateWithSequence"},
      {{"learn", fixture("tune-a.mid"), "-o", dir.file("m"), "--set", "Language=two"}, "not an integer"},
      {{"learn", fixture("tune-a.mid"), "-o", dir.file("m"), "--set", "Language=-5"}, "Language is a language ID"},
      {{"learn", fixture("tune-a.mid"), "-o", dir.file("m"), "--set", "successormethod=7"}, "1 to 3"},
      {{"learn", fixture("tune-a.mid"), "-o", dir.file("m"), "--set", "EnableStopItem=2"}, "a switch, 0 or 1"},
      {{"generate", dir.file("m"), "-n", "5", "-o", "x", "--meter", "3/4", "--language", "1"}, "excludes"},
      {{"merge", dir.file("m"), "-o", dir.file("x")}, "MODELS"},
  };
  for (const Case& c : cases) {
    const ToolRun run = zetmatrix(dir.path(), c.args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(ToolCommands, LearnInfoGenerateAndTheSameSeedGivesTheSameBytes) {
  TempDir dir;
  const std::string model = dir.file("tunes.zmx");
  // Even with --quiet, the summary "learned 1 file" still goes to stdout, and stderr must stay
  // empty.
  ToolRun learn = zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", model, "--quiet"});
  ASSERT_EQ(learn.exitCode, 0) << learn.err;
  EXPECT_NE(learn.out.find("learned 1 file"), std::string::npos) << learn.out;
  EXPECT_TRUE(learn.err.empty()) << learn.err;

  ToolRun info = zetmatrix(dir.path(), {"info", model, "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const nlohmann::json before = nlohmann::json::parse(info.out);
  EXPECT_EQ(before["level"], "medium");
  ASSERT_EQ(before["submatrices"].size(), 1u);
  EXPECT_EQ(before["submatrices"][0]["kind"], "midi");
  EXPECT_EQ(before["submatrices"][0]["meter"], "4/4");
  const int writesBefore = before["submatrices"][0]["totalWrites"];
  EXPECT_GT(writesBefore, 0);

  // Learning into the existing model adds to it.
  learn = zetmatrix(dir.path(), {"learn", fixture("tune-b.mid"), "-o", model, "-q"});
  ASSERT_EQ(learn.exitCode, 0) << learn.err;
  info = zetmatrix(dir.path(), {"info", model, "--json"});
  const nlohmann::json after = nlohmann::json::parse(info.out);
  int writesAfter = 0;
  // The writes are summed over every submatrix row. The check then holds whether the second tune
  // lands in the existing submatrix or adds a new one.
  for (const auto& row : after["submatrices"]) writesAfter += row["totalWrites"].get<int>();
  EXPECT_GT(writesAfter, writesBefore);
  // Without --json, info prints a table, which must contain the "total writes" label.
  const ToolRun table = zetmatrix(dir.path(), {"info", model});
  EXPECT_EQ(table.exitCode, 0);
  EXPECT_NE(table.out.find("total writes"), std::string::npos);

  const std::string midi = dir.file("a.mid"), svg = dir.file("a.svg");
  // -n 40 sets the number of items drawn. The report gives that number separately from the note
  // count checked below.
  const ToolRun generate = zetmatrix(dir.path(), {"generate", model, "-n", "40", "-o", midi, "--seed", "7", "--svg", svg});
  ASSERT_EQ(generate.exitCode, 0) << generate.err;
  EXPECT_NE(generate.out.find("notes (40 items drawn)"), std::string::npos) << generate.out;
  // The picture is well-formed XML with one note element per note of the MIDI file.
  const std::string count = dir.file("count");
  // The XPath uses local-name() so that rect elements count whatever namespace the SVG declares.
  // stderr is redirected into the same file, so a parse error shows up in the failure message. The
  // command needs xmllint on the PATH.
  const std::string command = "xmllint --xpath \"count(//*[local-name()='rect'][@class='note'])\" " + quote(svg) +
                              " >" + quote(count) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(count);
  // The library reads the MIDI back independently, so the note count in the SVG and in the report
  // is compared with the file itself.
  const int notes = notesIn(midi);
  EXPECT_GT(notes, 0);
  EXPECT_EQ(std::stoi(readFile(count)), notes);
  // The report says how many notes the file holds.
  EXPECT_NE(generate.out.find("wrote " + std::to_string(notes) + " notes"), std::string::npos) << generate.out;

  // The same model, -n and seed must give byte-identical MIDI and SVG. Any unseeded randomness or
  // timestamp in the output would break this.
  const std::string again = dir.file("b.mid"), againSvg = dir.file("b.svg");
  ASSERT_EQ(zetmatrix(dir.path(), {"generate", model, "-n", "40", "-o", again, "--seed", "7", "--svg", againSvg}).exitCode, 0);
  EXPECT_EQ(readFile(midi), readFile(again));
  EXPECT_EQ(readFile(svg), readFile(againSvg));
}

TEST(ToolCommands, DemoWritesItsThreeFilesTheSameEveryRun) {
  TempDir dir;
  // The demo is run twice into separate folders, and the three files must match byte for byte.
  const ToolRun first = zetmatrix(dir.path(), {"demo", "--out", dir.file("one")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const ToolRun second = zetmatrix(dir.path(), {"demo", "--out", dir.file("two")});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  for (const char* name : {"piece.mid", "piece.svg", "text.txt"}) {
    const std::string a = readFile(dir.file(std::string("one/") + name));
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, readFile(dir.file(std::string("two/") + name))) << name;
  }
  EXPECT_NE(first.out.find("piece.svg"), std::string::npos);
}

// Phrases and elements mean one thing in learn, info and prune: the rows add up to the totals,
// learn reports what info finds, and prune starts from info's element count.
TEST(ToolCommands, EveryCommandCountsPhrasesAndElementsAlike) {
  TempDir dir;
  const std::string model = dir.file("m.zmx");
  // learn with --json reports its own phrase and element totals, which are compared with those
  // from info.
  const ToolRun learn = zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", model, "--json", "-q"});
  ASSERT_EQ(learn.exitCode, 0) << learn.err;
  const nlohmann::json learned = nlohmann::json::parse(learn.out);
  const nlohmann::json info = nlohmann::json::parse(zetmatrix(dir.path(), {"info", model, "--json"}).out);
  long long phrases = 0, elements = 0;
  for (const auto& row : info["submatrices"]) {
    phrases += row["phrases"].get<long long>();
    elements += row["elements"].get<long long>();
    EXPECT_GT(row["elements"].get<long long>(), row["phrases"].get<long long>());  // three values per item
  }
  EXPECT_GT(phrases, 0);
  // The top-level totals in info must equal the sums of its rows.
  EXPECT_EQ(info["phrases"], phrases);
  EXPECT_EQ(info["elements"], elements);
  EXPECT_EQ(learned["phrases"], phrases);
  EXPECT_EQ(learned["elements"], elements);
  // prune writes to a separate file. Its "elements before" must be info's element total.
  const ToolRun prune = zetmatrix(dir.path(), {"prune", model, "--max-length", "3", "-o", dir.file("p.zmx")});
  ASSERT_EQ(prune.exitCode, 0) << prune.err;
  EXPECT_NE(prune.out.find(std::to_string(elements) + " elements before"), std::string::npos) << prune.out;
}

// --prime: generation goes on from the given items (a text after its words); a prime that is not
// whole items is a usage error.
TEST(ToolCommands, GenerationGoesOnFromAPrime) {
  TempDir dir;
  const std::string text = dir.file("cats.txt");
  std::string lines;
  // Twenty repetitions give the model enough examples of each short context.
  for (int i = 0; i < 20; ++i) lines += "the cat sat on the mat. ";
  writeFile(text, lines);
  const std::string model = dir.file("t.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", text, "-o", model, "-q"}).exitCode, 0);
  // After "the c" the text has only one way on.
  const ToolRun next = zetmatrix(dir.path(), {"generate", model, "-n", "3", "-o", "-", "--prime", "on the c"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.out.substr(0, 2), "at") << next.out;

  const std::string music = dir.file("m.zmx");
  ASSERT_EQ(zetmatrix(dir.path(), {"learn", fixture("tune-a.mid"), "-o", music, "-q"}).exitCode, 0);
  const std::string primed = dir.file("primed.mid");
  // "60,0" holds two values, not a multiple of the three values per MIDI item. It is a usage
  // error, so the exit code is 2.
  const ToolRun bad = zetmatrix(dir.path(), {"generate", music, "-n", "10", "-o", primed, "--prime", "60,0"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("not whole items of 3 values"), std::string::npos) << bad.err;
}
