#include "midi_voicing.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "smf_events.h"
#include "temporary_file.h"
#include "tool_error.h"

namespace zet_tool {

namespace {

constexpr int kDrumChannel = 9;

int kindOf(const SmfEvent& e) { return e.status() & 0xF0; }
int channelOf(const SmfEvent& e) { return e.status() & 0x0F; }
bool isChannelMessage(const SmfEvent& e) { return e.status() >= 0x80 && e.status() < 0xF0 && e.data.size() >= 2; }
bool isNoteOn(const SmfEvent& e) { return isChannelMessage(e) && kindOf(e) == 0x90 && e.data.size() >= 3 && e.data[2] > 0; }
bool isNoteOff(const SmfEvent& e) {
  return isChannelMessage(e) && e.data.size() >= 3 && (kindOf(e) == 0x80 || (kindOf(e) == 0x90 && e.data[2] == 0));
}
bool isProgramChange(const SmfEvent& e) { return isChannelMessage(e) && kindOf(e) == 0xC0; }

void moveToChannel(SmfEvent& e, int channel) { e.data[0] = static_cast<unsigned char>(kindOf(e) | channel); }

// Spreads the notes on `source` into voices: the note-ons of one tick by falling pitch to voice 0,
// 1, ...; a note-off goes where its note-on went (first in, first out for a key struck again while
// it sounds). A chord larger than the channels there are puts its lowest notes on the last voice.
// Returns the number of voices used.
int spreadIntoVoices(std::vector<SmfEvent>& events, int source) {
  std::map<int, std::deque<int>> sounding;  // key -> voice channels, oldest first
  int voices = 0;
  size_t i = 0;
  while (i < events.size()) {
    const long long tick = events[i].tick;
    size_t end = i;
    while (end < events.size() && events[end].tick == tick) ++end;
    // Offs first: a key struck again at this tick ends its old note before the new one takes a voice.
    std::vector<SmfEvent*> ons;
    for (size_t k = i; k < end; ++k) {
      SmfEvent& e = events[k];
      if (!isChannelMessage(e) || channelOf(e) != source) continue;
      if (isNoteOff(e)) {
        std::deque<int>& voicesOfKey = sounding[e.data[1]];
        if (voicesOfKey.empty()) continue;  // an unmatched off stays on its channel
        moveToChannel(e, voicesOfKey.front());
        voicesOfKey.pop_front();
      } else if (isNoteOn(e)) {
        ons.push_back(&e);
      }
    }
    std::stable_sort(ons.begin(), ons.end(), [](const SmfEvent* a, const SmfEvent* b) { return a->data[1] > b->data[1]; });
    for (size_t r = 0; r < ons.size(); ++r) {
      const int voice = std::min(static_cast<int>(r), kVoices - 1);
      moveToChannel(*ons[r], voiceChannel(voice));
      sounding[ons[r]->data[1]].push_back(voiceChannel(voice));
      voices = std::max(voices, voice + 1);
    }
    i = end;
  }
  return voices;
}

// One track restyled; returns the channels its pitched notes play on.
int restyleTrack(std::vector<SmfEvent>& events, const MidiStyle& style) {
  bool pitched[16] = {false};
  int program[16];
  std::fill(std::begin(program), std::end(program), -1);
  for (SmfEvent& e : events) {
    if (isNoteOn(e) && channelOf(e) != kDrumChannel) pitched[channelOf(e)] = true;
    if (isProgramChange(e) && program[channelOf(e)] < 0) program[channelOf(e)] = e.data[1];
    if (e.isMeta(0x51) && e.data.size() == 6 && style.tempo > 0) {
      const long micros = std::clamp(std::lround(60000000.0 / style.tempo), 1L, 0xFFFFFFL);  // three bytes
      e.data[3] = static_cast<unsigned char>((micros >> 16) & 0xFF);
      e.data[4] = static_cast<unsigned char>((micros >> 8) & 0xFF);
      e.data[5] = static_cast<unsigned char>(micros & 0xFF);
    }
    if (e.isMeta(0x59) && e.data.size() == 5 && style.setKey) {
      e.data[3] = static_cast<unsigned char>(static_cast<signed char>(style.sharps));
      e.data[4] = style.minor ? 1 : 0;
    }
  }
  const int used = static_cast<int>(std::count(std::begin(pitched), std::end(pitched), true));
  // A program is one instrument's: it is given to a piece whose pitched notes the library wrote
  // on one channel, not to one of several sound families.
  const int programWanted = used == 1 ? style.program : -1;
  if (used == 0 || (!style.voices && programWanted < 0)) return used;

  bool target[16] = {false};  // the pitched channels afterwards; each gets its program
  int programOfTarget = programWanted;
  if (style.voices && used == 1) {
    const int source = static_cast<int>(std::find(std::begin(pitched), std::end(pitched), true) - std::begin(pitched));
    if (programOfTarget < 0) programOfTarget = program[source];
    const int voices = spreadIntoVoices(events, source);
    for (int v = 0; v < voices; ++v) target[voiceChannel(v)] = true;
  } else {
    std::copy(std::begin(pitched), std::end(pitched), std::begin(target));
  }

  // The program changes of the pitched channels give way to one per target channel at tick 0,
  // right after the meta events there and so ahead of every note.
  std::vector<SmfEvent> rebuilt;
  rebuilt.reserve(events.size() + 16);
  size_t i = 0;
  while (i < events.size() && events[i].tick == 0 && events[i].status() == 0xFF) rebuilt.push_back(events[i++]);
  for (int c = 0; c < 16; ++c) {
    const int p = programOfTarget >= 0 ? programOfTarget : program[c];
    if (target[c] && p >= 0 && p <= 127)
      rebuilt.push_back(SmfEvent{0, {static_cast<unsigned char>(0xC0 | c), static_cast<unsigned char>(p)}});
  }
  for (; i < events.size(); ++i) {
    const bool replaced = isProgramChange(events[i]) && channelOf(events[i]) != kDrumChannel &&
                          (pitched[channelOf(events[i])] || target[channelOf(events[i])]);
    if (!replaced) rebuilt.push_back(std::move(events[i]));
  }
  events = std::move(rebuilt);
  return static_cast<int>(std::count(std::begin(target), std::end(target), true));
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path + ": the generated MIDI file cannot be read back");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int voiceChannel(int index) {
  if (index < 0 || index >= kVoices) return -1;
  return index < kDrumChannel ? index : index + 1;
}

int restyleMidiFile(const std::string& path, const MidiStyle& style) {
  SmfFile file;
  if (!parseSmf(readWholeFile(path), &file)) throw FileError(path + ": the generated MIDI file cannot be read back");
  int channels = 0;
  for (std::vector<SmfEvent>& track : file.tracks) channels = std::max(channels, restyleTrack(track, style));
  writeWholeFile(path, serializeSmf(file), "MIDI file");
  return channels;
}

MidiStyle styleWithRequest(MidiStyle style, double tempo, const std::string& key, const std::string& prefix) {
  // A MIDI file holds tempi from about 3.6 beats per minute (2^24 - 1 microseconds a beat) up.
  if (tempo != 0 && !(tempo >= 4 && tempo <= 1000))
    throw UsageError(prefix + "tempo: " + std::to_string(tempo) + " is not a tempo of 4 ... 1000 beats per minute");
  if (!key.empty()) {
    if (!parseKeyName(key, &style.sharps, &style.minor))
      throw UsageError(prefix + "key: '" + key + "' is not a key (C, G, F#, Bb, ... for major; a, e, c#, bb, ... for minor)");
    style.setKey = true;
  }
  if (tempo > 0) style.tempo = tempo;
  return style;
}

bool parseKeyName(const std::string& name, int* sharps, bool* minor) {
  // Majors and minors by their place on the circle of fifths, from seven flats to seven sharps.
  static const char* const kMajor[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                       "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  static const char* const kMinor[] = {"ab", "eb", "bb", "f", "c", "g", "d", "a",
                                       "e",  "b",  "f#", "c#", "g#", "d#", "a#"};
  for (int i = 0; i < 15; ++i) {
    if (name == kMajor[i] || name == kMinor[i]) {
      *sharps = i - 7;
      *minor = name == kMinor[i];
      return true;
    }
  }
  return false;
}

}  // namespace zet_tool
