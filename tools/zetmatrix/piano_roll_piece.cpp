/*
 * Reads a MIDI file through the zetmatrix library into a RollPiece once, then answers meter and
 * clock questions from it. readRollPiece makes two passes over one track list: the raw event
 * tracks give tempo changes and program changes, and the object tracks, rebuilt from those events,
 * give the notes. Each collection is stable-sorted before it is stored. As a result, barQuanta and
 * secondsAt can rely on a tempo map that is ordered by time and covers time 0.
 */
#include "piano_roll_piece.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include <zetmatrix/zetmatrix.h>

#include "tool_error.h"

namespace zet_tool {
namespace {

constexpr double kDefaultBpm = 120.0;  // a file without a tempo event plays at this tempo

struct TrackListDeleter {
  void operator()(ZetMidiTrackList* list) const { deleteZetMidiTrackList(list); }
};

struct ProgramChange {
  long long at;
  int channel, program;
};

}  // namespace

// Length of one bar in quanta, taken from the time signature. For 3/4 it is three quarters of a
// whole note. Multiplying before dividing means the integer division happens only once, at the
// end.
long long RollPiece::barQuanta() const {
  return static_cast<long long>(kZetQuantaPerWholeNote) * numerator / denominator;
}

// Adds up the time spent at each tempo up to `quanta`. Each segment runs from its change to the
// next change or to `quanta`, whichever comes first, and lasts quarters * 60 / bpm seconds.
// Example: 120 bpm from 0 and 60 bpm from 2 quarters gives 2 * 0.5 + 1 * 1 = 2 seconds for 3
// quarters. Quanta of 0 or less gives 0.
double RollPiece::secondsAt(long long quanta) const {
  double seconds = 0;
  for (size_t i = 0; i < tempi.size() && tempi[i].at < quanta; ++i) {
    const long long until = i + 1 < tempi.size() ? std::min(tempi[i + 1].at, quanta) : quanta;
    seconds += static_cast<double>(until - tempi[i].at) / kZetQuantaPerQuarter * 60.0 / tempi[i].bpm;
  }
  return seconds;
}

RollPiece readRollPiece(const std::string& midiPath) {
  // The list is freed through deleteZetMidiTrackList on every exit, including the throw just
  // below.
  std::unique_ptr<ZetMidiTrackList, TrackListDeleter> list(createZetMidiTrackList());
  if (list == nullptr || ZetMidiFile::readEventsFromFileWithPath(list.get(), midiPath.c_str()) != 1)
    throw ToolError(midiPath + ": cannot read the MIDI file for the piano roll");
  RollPiece piece;
  // A missing or non-positive time signature falls back to 4/4, which also keeps barQuanta from
  // dividing by zero.
  if (list->getMidiTimeSignatureFromTrackList(&piece.numerator, &piece.denominator) == 0 || piece.numerator <= 0 ||
      piece.denominator <= 0) {
    piece.numerator = 4;
    piece.denominator = 4;
  }

  // Tempo (meta events, eventType 81, the bpm in floatValue) and program changes (status 0xCn).
  std::vector<ProgramChange> changes;
  for (int t = 0; t < list->getNumberOfMidiEventTracks(); ++t) {
    const ZetMidiEventTrack* track = list->getMidiEventTrackAtIndex(t);
    for (int i = 0; track != nullptr && i < track->getCount(); ++i) {
      const ZetMidiEvent* e = track->getMidiEventAtIndex(i);
      if (e == nullptr) continue;
      // Only positive tempi are kept, so secondsAt never divides by zero. A program change keeps
      // its channel from the status byte's low nibble and its program masked to 0..127.
      if (e->getEventType() == 81 && e->getFloatValue() > 0)
        piece.tempi.push_back({e->getTimeQuanta(), static_cast<double>(e->getFloatValue())});
      else if (e->getEventType() == -1 && (e->getByte1() & 0xF0) == 0xC0)
        changes.push_back({e->getTimeQuanta(), e->getByte1() & 0x0F, e->getByte2() & 0x7F});
    }
  }
  // A stable sort keeps read order among tempo changes at the same time. In secondsAt the earlier
  // of two such changes spans zero quanta, so the one read later takes effect.
  std::stable_sort(piece.tempi.begin(), piece.tempi.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.at < b.at; });
  // A map that is empty or starts after 0 gets kDefaultBpm at 0, so secondsAt counts from the
  // start and the subtitle's first tempo exists.
  if (piece.tempi.empty() || piece.tempi.front().at > 0) piece.tempi.insert(piece.tempi.begin(), {0, kDefaultBpm});
  std::stable_sort(changes.begin(), changes.end(), [](const ProgramChange& a, const ProgramChange& b) { return a.at < b.at; });
  // Repeats are collapsed per channel: changes 5, 5, 7, 5 in time order are stored as 5, 7, 5. The
  // channel index is masked to 0..15, which fits the array.
  for (const ProgramChange& c : changes) {
    std::vector<int>& programs = piece.programs[c.channel];
    if (programs.empty() || programs.back() != c.program) programs.push_back(c.program);
  }

  // Second pass: object tracks are rebuilt from the event tracks without merging, and notes are
  // read from them.
  list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, ZetMidiMergeNone);
  for (int t = 0; t < list->getNumberOfMidiObjectTracks(); ++t) {
    const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
    for (int i = 0; track != nullptr && i < track->getCount(); ++i) {
      const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
      if (o == nullptr || (o->getType() != 1 && o->getType() != 0)) continue;  // notes only
      const long long start = o->getStartQuanta();
      // A note with no length, or a reversed one, is widened to one quantum to keep end > start.
      // For example, start 960 and end 960 becomes end 961.
      const long long end = std::max<long long>(o->getEndQuanta(), start + 1);
      piece.notes.push_back({start, end, o->getNoteNumber() & 0x7F, o->getChannel() & 15});
      piece.end = std::max(piece.end, end);
    }
  }
  // Notes are ordered by start, then pitch. The SVG's drawNotes walks them with a single cursor
  // and depends on this start order.
  std::stable_sort(piece.notes.begin(), piece.notes.end(), [](const RollNote& a, const RollNote& b) {
    return std::tie(a.start, a.pitch) < std::tie(b.start, b.pitch);
  });
  return piece;
}

}  // namespace zet_tool
