// Agreement with an independent decoder: midicsv (Debian package midicsv) prints every event of a
// Standard MIDI file as a CSV line. For every file of both MIDI folders that midicsv reads, our
// channel messages (status, data bytes, absolute tick time) and meta events must be the ones
// midicsv reports, track by track and in order. Differences are accepted only for the files listed
// in kAccepted, each with its reason. Skipped (with the reason) where midicsv is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "music_test_util.h"
#include "zetmatrix/music/music.h"

using music_test::dataPath;
using music_test::TempFile;

namespace {

// Status bytes F1 to FE are not allowed inside a file and have no defined length there; after one
// of them the two readers take the following bytes apart differently, so later times differ.
const std::map<std::string, std::string> kAccepted = {
    {"test-illegal-message-all.mid", "F1 to FE in a row: each reader resynchronises in its own way"},
    {"test-illegal-message-f1-xx.mid", "F1 is read with one data byte here (a time code quarter frame); midicsv reads "
                                       "it alone and its data byte as a delta time"},
    {"test-illegal-message-f2-xx-xx.mid", "F2 is reported alone here and its data bytes are read as a delta time and a "
                                          "lone byte; midicsv splits them differently"},
    {"test-illegal-message-f3-xx.mid", "F3 is reported alone here and its data byte is read as a delta time; midicsv "
                                       "splits the following bytes differently"},
};

// command -v exits with 0 only when midicsv is on the PATH.
bool havePeer() { return std::system("command -v midicsv >/dev/null 2>&1") == 0; }

// Runs midicsv; false when it fails (a file it does not accept).
bool runPeer(const std::string& path, std::vector<std::string>* lines) {
  // The path is put in single quotes for the shell, and midicsv's error output is thrown away.
  std::string command = "midicsv '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen counts as a file midicsv does not read.
  if (pipe == nullptr) return false;
  char buffer[65536];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines->push_back(line);
  }
  const int status = pclose(pipe);
  // A file counts as read only when midicsv exits with 0, printed something, and ended with its
  // End_of_file line. Cut-off output is refused.
  return status == 0 && !lines->empty() && lines->back().find("End_of_file") != std::string::npos;
}

// Lowercase two-digit hex per byte with no separator. b holds two digits and the terminating NUL.
std::string hex(const unsigned char* bytes, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", bytes[i]);
    s += b;
  }
  return s;
}

// midicsv strings: quoted, quotes doubled, backslash escapes and octal \ooo for other bytes.
std::string unquote(const std::string& field) {
  std::string out;
  size_t i = field.find('"');
  if (i == std::string::npos) return out;
  for (i++; i < field.size(); i++) {
    char c = field[i];
    if (c == '"') {
      if (i + 1 < field.size() && field[i + 1] == '"') {
        out += '"';
        i++;
        continue;
      }
      break;
    }
    if (c == '\\' && i + 1 < field.size()) {
      if (field[i + 1] == '\\') {
        out += '\\';
        i++;
      } else if (i + 3 < field.size()) {
        out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
        i += 3;
      }
      continue;
    }
    out += c;
  }
  return out;
}

// Commas inside quotes do not split. One space after a separating comma is skipped, and quote
// characters stay in the field.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  bool quoted = false;
  std::string current;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.push_back(current);
      current.clear();
      if (i + 1 < line.size() && line[i + 1] == ' ') i++;
      continue;
    }
    current += c;
  }
  fields.push_back(current);
  return fields;
}

// Both sides are turned into "track tick kind payload" strings, so the two event lists compare as
// plain string vectors. kind is C for channel messages and M plus the meta type for meta events.
std::string record(int track, int tick, const std::string& kind, const std::string& payload) {
  return std::to_string(track) + " " + std::to_string(tick) + " " + kind + " " + payload;
}

// The peer's events in our normalised form (system exclusive and unknown events are not compared).
std::vector<std::string> peerRecords(const std::vector<std::string>& lines) {
  // midicsv names mapped to the status byte's upper four bits; the channel is added later.
  static const std::map<std::string, int> kChannel = {{"Note_off_c", 0x80}, {"Note_on_c", 0x90},
                                                      {"Poly_aftertouch_c", 0xA0}, {"Control_c", 0xB0},
                                                      {"Program_c", 0xC0}, {"Channel_aftertouch_c", 0xD0},
                                                      {"Pitch_bend_c", 0xE0}};
  // The text-like meta events 0x01 to 0x07, named the way midicsv names them.
  static const std::map<std::string, int> kText = {{"Text_t", 1},        {"Copyright_t", 2}, {"Title_t", 3},
                                                   {"Instrument_name_t", 4}, {"Lyric_t", 5}, {"Marker_t", 6},
                                                   {"Cue_point_t", 7}};
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::vector<std::string> f = splitFields(line);
    // Lines with fewer than three fields carry no event and are skipped.
    if (f.size() < 3) continue;
    // midicsv numbers tracks from 1, so one is subtracted. Its header line (track 0) becomes track
    // -1 and is dropped, since Header is not mapped.
    const int track = std::atoi(f[0].c_str()) - 1, tick = std::atoi(f[1].c_str());
    const std::string& type = f[2];
    // A missing field reads as 0.
    auto number = [&](size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : 0; };
    if (kChannel.count(type)) {
      // Field 3 is the channel, ORed into the status byte: Note_on_c on channel 2 gives 0x92.
      unsigned char b[3] = {static_cast<unsigned char>(kChannel.at(type) | number(3)), 0, 0};
      int n = 3;
      // midicsv prints the 14-bit bend value. It is split into low and high 7 bits, so 8192
      // becomes 00 40.
      if (type == "Pitch_bend_c") {
        b[1] = static_cast<unsigned char>(number(4) & 0x7F);
        b[2] = static_cast<unsigned char>(number(4) >> 7);
      } else if (type == "Program_c" || type == "Channel_aftertouch_c") {
        b[1] = static_cast<unsigned char>(number(4));
        n = 2;
      } else {
        b[1] = static_cast<unsigned char>(number(4));
        b[2] = static_cast<unsigned char>(number(5));
      }
      out.push_back(record(track, tick, "C", hex(b, n)));
    } else if (kText.count(type)) {
      // The text is taken from the first quote in the whole line up to its closing quote. Its
      // bytes are compared as hex.
      std::string text = unquote(line.substr(line.find('"')));
      out.push_back(record(track, tick, "M" + std::to_string(kText.at(type)),
                           hex(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()))));
    } else if (type == "Tempo") {
      // midicsv gives microseconds per quarter; ourRecords converts its tempo to the same unit.
      out.push_back(record(track, tick, "M81", std::to_string(number(3))));
    } else if (type == "Time_signature") {
      unsigned char b[4] = {static_cast<unsigned char>(number(3)), static_cast<unsigned char>(number(4)),
                            static_cast<unsigned char>(number(5)), static_cast<unsigned char>(number(6))};
      out.push_back(record(track, tick, "M88", hex(b, 4)));
    } else if (type == "Key_signature") {
      // A negative key count becomes its byte (-1 becomes ff). The second byte is 1 when the mode
      // field says minor.
      unsigned char b[2] = {static_cast<unsigned char>(number(3)), static_cast<unsigned char>(f[4].find("minor") != std::string::npos)};
      out.push_back(record(track, tick, "M89", hex(b, 2)));
    } else if (type == "SMPTE_offset") {
      unsigned char b[5];
      for (int i = 0; i < 5; i++) b[i] = static_cast<unsigned char>(number(3 + static_cast<size_t>(i)));
      out.push_back(record(track, tick, "M84", hex(b, 5)));
    } else if (type == "Sequence_number") {
      // The sequence number is written high byte first.
      unsigned char b[2] = {static_cast<unsigned char>(number(3) >> 8), static_cast<unsigned char>(number(3) & 0xFF)};
      out.push_back(record(track, tick, "M0", hex(b, 2)));
    } else if (type == "Channel_prefix" || type == "MIDI_port") {
      unsigned char b[1] = {static_cast<unsigned char>(number(3))};
      // 0x20 is channel prefix and 0x21 is port.
      out.push_back(record(track, tick, type == "MIDI_port" ? "M33" : "M32", hex(b, 1)));
    } else if (type == "Sequencer_specific" || type == "Unknown_meta_event") {
      // Sequencer_specific has its length in field 3 and data from field 4, and becomes type 0x7F
      // (127). Unknown_meta_event has its type in field 3, its length in field 4 and data from
      // field 5.
      const bool unknown = type == "Unknown_meta_event";
      const size_t first = unknown ? 5 : 4;
      std::vector<unsigned char> b;
      for (size_t i = first; i < f.size(); i++) b.push_back(static_cast<unsigned char>(number(i)));
      out.push_back(record(track, tick, "M" + std::to_string(unknown ? number(3) : 127),
                           hex(b.data(), static_cast<int>(b.size()))));
    }
  }
  return out;
}

// Our reader's events in the same form.
std::vector<std::string> ourRecords(const std::string& path) {
  std::vector<std::string> out;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  _MIDIFILEReadStruct r{};
  // The low-level reader fills r for each event. in carries the track index, absolute tick time
  // and current tempo.
  _MIDIFILEInStruct* in = MIDIFILEBeginReading(file, &r);
  short format = 0, tracks = 0;
  if (MIDIFILEReadPreamble(in, &format, &tracks)) {
    while (MIDIFILEReadEvent(in)) {
      const int type = r.data[0];
      if (!r.isMeta) {
        // Only statuses 0x80 to 0xEF are kept. System messages are left out, as on the peer side.
        if (type >= 0x80 && type < 0xF0) out.push_back(record(in->trackIndex, in->tickTime, "C", hex(r.data, r.count)));
        continue;
      }
      if (type == 0x2F) continue;  // End of Track: the reader is already in the next chunk
      if (type == 0x51) {
        // in->tempo is converted back to microseconds per quarter and rounded: 120 gives 500000.
        out.push_back(record(in->trackIndex, in->tickTime, "M81", std::to_string(std::lround(60000000.0 / in->tempo))));
      } else {
        // count leaves out the terminator the reader puts after text-like payloads.
        out.push_back(record(in->trackIndex, in->tickTime, "M" + std::to_string(type), hex(r.data + 1, r.count - 1)));
      }
    }
  }
  // Reading is ended before the file it reads from is closed.
  MIDIFILEEndReading(in);
  fclose(file);
  return out;
}

// Files from both folders under the test data path. A folder that is missing is skipped, and only
// names ending exactly in ".mid" are taken.
std::vector<std::string> midiFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"midi", "midi-music"}) {
    DIR* dir = opendir(dataPath(folder).c_str());
    if (dir == nullptr) continue;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") files.push_back(std::string(folder) + "/" + name);
    }
    closedir(dir);
  }
  return files;
}

// With no slash, npos + 1 wraps to 0 and the whole path is returned.
std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

TEST(MidiPeer, EveryFileThePeerReadsDecodesTheSame) {
  // Without midicsv there is nothing to compare, so the test is skipped rather than failed.
  if (!havePeer()) GTEST_SKIP() << "midicsv is not installed (Debian package midicsv); the comparison needs it";
  int compared = 0, unreadable = 0;
  zetSetGlobalDebugLevel(-1);
  for (const std::string& file : midiFiles()) {
    std::vector<std::string> lines;
    // Files midicsv refuses are only counted, not compared.
    if (!runPeer(dataPath(file), &lines)) {
      unreadable++;
      continue;
    }
    const std::vector<std::string> theirs = peerRecords(lines), ours = ourRecords(dataPath(file));
    const auto accepted = kAccepted.find(baseName(file));
    if (accepted != kAccepted.end()) {
      // An accepted file must still differ. Once it agrees, its entry fails the test until it is
      // removed.
      EXPECT_NE(theirs, ours) << file << " agrees now: remove it from the accepted differences";
      size_t i = 0;
      while (i < theirs.size() && i < ours.size() && theirs[i] == ours[i]) i++;
      std::printf("accepted difference in %s (%s): from event %zu midicsv %s, ours %s\n", file.c_str(),
                  accepted->second.c_str(), i, i < theirs.size() ? theirs[i].c_str() : "(none)",
                  i < ours.size() ? ours[i].c_str() : "(none)");
      continue;
    }
    compared++;
    size_t i = 0;
    while (i < theirs.size() && i < ours.size() && theirs[i] == ours[i]) i++;
    // The sizes are checked on their own, so a list that is a prefix of the other also fails.
    EXPECT_EQ(theirs.size(), ours.size()) << file;
    if (i < theirs.size() || i < ours.size()) {
      ADD_FAILURE() << file << ": first difference at event " << i << ": midicsv "
                    << (i < theirs.size() ? theirs[i] : "(none)") << ", ours " << (i < ours.size() ? ours[i] : "(none)");
    }
  }
  zetSetGlobalDebugLevel(0);
  std::printf("compared %d files with midicsv; %d files midicsv does not read\n", compared, unreadable);
  // More than 70 compared files guards against the folders being missing, or most files being
  // skipped.
  EXPECT_GT(compared, 70);
}

TEST(MidiPeer, WrittenFilesAreAcceptedByThePeer) {
  if (!havePeer()) GTEST_SKIP() << "midicsv is not installed (Debian package midicsv); the check needs it";
  zetSetGlobalDebugLevel(-1);
  for (const std::string& file : midiFiles()) {
    ZetMidiTrackList* list = createZetMidiTrackList();
    // Files our reader does not read completely are skipped.
    if (ZetMidiFile::readEventsFromFileWithPath(list, dataPath(file).c_str()) != 1) {
      deleteZetMidiTrackList(list);
      continue;
    }
    TempFile written(".mid");
    ASSERT_EQ(ZetMidiFile::writeEventsToFileWithPath(list, written.path()), 1) << file;
    std::vector<std::string> lines;
    EXPECT_TRUE(runPeer(written.path(), &lines)) << file << ": midicsv rejects the written file";
    // The peer sees exactly the channel messages of the list, at the same ticks (division 3072).
    std::vector<std::string> expected;
    // Track 0 is left out. Channel events of the other tracks are listed track after track, their
    // quanta standing for ticks.
    for (int t = 1; t < list->getNumberOfMidiEventTracks(); t++) {
      const ZetMidiEventTrack* track = list->getMidiEventTrackAtIndex(t);
      for (int i = 0; i < track->getCount(); i++) {
        const ZetMidiEvent* e = track->getMidiEventAtIndex(i);
        expected.push_back(std::to_string(e->getTimeQuanta()) + " " + hex(e->getBytes(), e->getByteCount()));
      }
    }
    std::vector<std::string> seen;
    // The track number of each peer record is ignored. Only tick and payload of C records count,
    // in the order midicsv prints them.
    for (const std::string& r : peerRecords(lines)) {
      std::istringstream in(r);
      std::string track, tick, kind, payload;
      in >> track >> tick >> kind >> payload;
      if (kind == "C") seen.push_back(tick + " " + payload);
    }
    EXPECT_EQ(seen, expected) << file;
    deleteZetMidiTrackList(list);
  }
  zetSetGlobalDebugLevel(0);
}
