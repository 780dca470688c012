#include "music_pieces.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "kern_instruments.h"
#include "level_dispatch.h"

namespace zet_tool {
namespace {

// Kept: note-off, note-on, program change; dropped: key aftertouch, control change, channel
// aftertouch, pitch wheel and system messages (indexed by (status >> 4) - 8).
constexpr int kMidiStatusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};
constexpr int kTimeSignatureMeta = 0x58;
constexpr int kTempoMeta = 0x51;
constexpr int kKeyMeta = 0x59;
constexpr long long kLongestNote = 16LL * 12288;  // quanta: 16 whole notes

int valuesOf(int preprocessing) {
  switch (preprocessing) {
    case 1:
    case 1002: return 2;
    case 1003: return 3;
    case 1004: return 4;
    default: return 0;
  }
}

ItemLayout globalLayout(ZetMatrixMedium* matrix) {
  const int p = matrix->getGlobalPreProcessingType();
  return {p, valuesOf(p), matrix->getGlobalMatrixType()};
}

// The model's global settings must describe MIDI items; a setting made by hand may not.
bool fitsGlobalLayout(ZetMatrixMedium* matrix, const ItemLayout& global, MusicReading& out) {
  const int coordinates = matrix->getGlobalCoordinateDimension();
  if (global.values != 0 && coordinates == global.values) return true;
  out.refusal = "the model's settings describe no MIDI items (PreProcessingType " + std::to_string(global.preprocessing) +
                " with CoordinateDimension " + std::to_string(coordinates) +
                "; MIDI takes 1 or 1002 with 2, 1003 with 3, 1004 with 4)";
  return false;
}

constexpr ItemLayout kQuadrupleLayout{1004, 4, ZetMatrixTypeMIDIGMQuadruple_NDMTS};
constexpr ItemLayout kTripleLayout{1003, 3, ZetMatrixTypeMIDITriple_NDMT};

int clampedDifference(int end, int start) {
  const long long d = static_cast<long long>(end) - start;
  return d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : static_cast<int>(d));
}

std::string meterText(const MeterStretch& s) { return std::to_string(s.numerator) + "/" + std::to_string(s.denominator); }

// What one track contributes before it is cut: its notes at their file times, and the texture of
// the notes starting in [begin, end).
struct TrackNotes {
  int track = 0;
  int soundID = 0;
  ItemLayout layout;
  bool quantizeStart = true;
  std::vector<PieceNote> notes;
  std::function<int(int begin, int end)> texture;
};

// Cuts a track at the meter changes it crosses. A track within one meter is one piece with its
// times as read; a cut track's stretches start at time 0 each, and stretches shorter than two bars
// are left out (a bar or two of another meter is an upbeat or a cadence, not material to learn).
void cutIntoPieces(const MeterMap& map, TrackNotes& t, MusicReading& out) {
  std::vector<int> stretchOf(t.notes.size());
  std::vector<int> used;
  for (size_t i = 0; i < t.notes.size(); ++i) {
    stretchOf[i] = stretchAt(map, t.notes[i].start);
    if (std::find(used.begin(), used.end(), stretchOf[i]) == used.end()) used.push_back(stretchOf[i]);
  }
  std::sort(used.begin(), used.end());
  const bool cut = used.size() > 1;
  const std::string track = "track " + std::to_string(t.track);
  for (int s : used) {
    const MeterStretch& meter = map.stretches[static_cast<size_t>(s)];
    MusicPiece piece;
    piece.track = t.track;
    piece.meter = meter;
    piece.soundID = t.soundID;
    piece.layout = t.layout;
    piece.quantizeStart = t.quantizeStart;
    long long lastEnd = meter.begin;
    for (size_t i = 0; i < t.notes.size(); ++i) {
      if (stretchOf[i] != s) continue;
      PieceNote n = t.notes[i];
      lastEnd = std::max(lastEnd, static_cast<long long>(n.start) + std::max(n.duration, 0));
      if (cut) n.start -= meter.begin;
      piece.notes.push_back(n);
    }
    if (!cut) piece.meter.begin = 0;
    if (meter.denominator < 2 || meter.denominator > 16) {
      out.skipped.push_back(track + ": meter " + meterText(meter) + " cannot be learned");
      continue;
    }
    if (cut) {
      const long long length = std::min<long long>(meter.end, lastEnd) - meter.begin;
      if (piece.notes.size() < 2 || length < 2 * meter.barQuanta()) {
        out.skipped.push_back(track + ": a stretch in " + meterText(meter) + " shorter than two bars");
        continue;
      }
    } else if (piece.notes.size() < 2) {
      continue;  // the other notes were percussion
    }
    piece.subType = cut ? t.texture(meter.begin, meter.end) : t.texture(INT32_MIN, INT32_MAX);
    out.pieces.push_back(std::move(piece));
  }
}

// ---- MIDI ----

bool startsWithMidiHeader(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char magic[4] = {};
  const size_t n = std::fread(magic, 1, 4, f);
  std::fclose(f);
  return n == 4 && magic[0] == 'M' && magic[1] == 'T' && magic[2] == 'h' && magic[3] == 'd';
}

bool isNote(const ZetMidiObject* o) { return o != nullptr && (o->getType() == 1 || o->getType() == 0); }
bool isPercussiveFamily(int soundID) { return soundID == 14 || soundID == 15; }

struct MidiListDeleter {
  void operator()(ZetMidiTrackList* list) const { deleteZetMidiTrackList(list); }
};
struct MidiTrackReferences {
  void operator()(ZetMidiObjectTrack* track) const { deleteZetMidiObjectTrackOnlyReferences(track); }
};

std::vector<TimeSignatureEvent> midiSignatures(const ZetMidiTrackList& list) {
  std::vector<TimeSignatureEvent> events;
  const ZetMidiEventTrack* meta = list.getMidiEventTrackAtIndex(0);
  for (int i = 0; meta != nullptr && i < meta->getCount(); ++i) {
    const ZetMidiEvent* e = meta->getMidiEventAtIndex(i);
    if (e->getEventType() != kTimeSignatureMeta) continue;
    const int exponent = e->getByte2();
    events.push_back({e->getTimeQuanta(), e->getByte1(), exponent < 31 ? 1 << exponent : 0});
  }
  return events;
}

// The tempo and key signature the file starts in (the first of each in its meta events).
PieceMusic midiMusic(const ZetMidiTrackList& list) {
  PieceMusic music;
  bool tempo = false;
  const ZetMidiEventTrack* meta = list.getMidiEventTrackAtIndex(0);
  for (int i = 0; meta != nullptr && i < meta->getCount(); ++i) {
    const ZetMidiEvent* e = meta->getMidiEventAtIndex(i);
    if (e->getEventType() == kTempoMeta && !tempo && e->getFloatValue() > 0) {
      music.tempo = static_cast<double>(e->getFloatValue());
      tempo = true;
    } else if (e->getEventType() == kKeyMeta && !music.hasKey) {
      const int sharps = static_cast<signed char>(e->getByte1());
      if (sharps < -7 || sharps > 7) continue;
      music.hasKey = true;
      music.sharps = sharps;
      music.minor = e->getByte2() == 1;
    }
  }
  return music;
}

// The first program change off the drum channel in event track `t` (all tracks for -1); -1 none.
int firstProgram(const ZetMidiTrackList& list, int t) {
  for (int k = t < 0 ? 0 : t; k < list.getNumberOfMidiEventTracks() && (t < 0 || k == t); ++k) {
    const ZetMidiEventTrack* track = list.getMidiEventTrackAtIndex(k);
    for (int i = 0; track != nullptr && i < track->getCount(); ++i) {
      const ZetMidiEvent* e = track->getMidiEventAtIndex(i);
      if (e->getEventType() == -1 && (e->getByte1() & 0xF0) == 0xC0 && (e->getByte1() & 0x0F) != 9)
        return e->getByte2() & 0x7F;
    }
  }
  return -1;
}

// The texture of the notes of `track` starting in [begin, end).
int midiTexture(const ZetMidiObjectTrack* track, int tolerance, int begin, int end) {
  int maxChord = 0, percussion = 0;
  if (begin == INT32_MIN) return track->getMidiSubTypeFromMidiObjectTrack(&maxChord, tolerance, &percussion);
  std::unique_ptr<ZetMidiObjectTrack, MidiTrackReferences> part(createZetMidiObjectTrack());
  if (!part) return 0;
  for (int i = 0; i < track->getCount(); ++i) {
    ZetMidiObject* o = track->getMidiObjectAtIndex(i);
    if (isNote(o) && o->getStartQuanta() >= begin && o->getStartQuanta() < end) part->addMidiObject(o);
  }
  return part->getMidiSubTypeFromMidiObjectTrack(&maxChord, tolerance, &percussion);
}

}  // namespace

MusicReading readMidiPieces(ZetMatrixMedium* matrix, const std::string& path) {
  MusicReading out;
  if (!startsWithMidiHeader(path)) {
    out.refusal = "not a Standard MIDI file";
    return out;
  }
  std::unique_ptr<ZetMidiTrackList, MidiListDeleter> list(createZetMidiTrackList());
  if (!list) {
    out.refusal = "out of memory";
    return out;
  }
  ZetMidiReadReport report;
  const int read = ZetMidiFile::readEventsFromFileWithPath(list.get(), path.c_str(), &report);
  if (read == 0) {
    out.refusal = "not a Standard MIDI file";
    return out;
  }
  if (read != 1) {
    // The tracks before the damage would be learned from a file the reader could not vouch for.
    out.refusal = report.trackChunk > 0 ? "damaged at track " + std::to_string(report.trackChunk) + ", byte " +
                                              std::to_string(report.byteOffset)
                                        : "damaged at byte " + std::to_string(report.byteOffset);
    return out;
  }
  const MeterMap map = meterMapOf(midiSignatures(*list));
  const PieceMusic music = midiMusic(*list);
  out.assumedFourFour = map.assumedFourFour;
  out.meterChanges = map.changes();

  const ItemLayout global = globalLayout(matrix);
  if (!fitsGlobalLayout(matrix, global, out)) return out;
  list->updateMIDIObjectTracksFromMIDIEventTracks(kMidiStatusFilter, matrix->getGlobalMidiChannelFilterArray(),
                                                  matrix->getGlobalMidiTrackAnalyze());
  const int tolerance = matrix->getGlobalMidiNoteOnQuantization();
  for (int t = 1; t < list->getNumberOfMidiObjectTracks(); ++t) {
    const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
    int n = 0;
    for (int i = 0; i < track->getCount(); ++i) n += isNote(track->getMidiObjectAtIndex(i)) ? 1 : 0;
    if (n < 2) continue;
    ++out.tracks;
    out.notes += n;
    // Sound family: one family gives the track its family; several (or none) give 0 (any).
    int families = 0, percussion = 0;
    int soundID = track->getMidiSoundIDFromMidiObjectTrack(&families, &percussion);
    bool pitched = true;
    if (families == 1) {
      if (isPercussiveFamily(soundID)) {
        out.skipped.push_back("track " + std::to_string(t) + ": only percussion");
        continue;
      }
      pitched = soundID != 9;
    } else {
      soundID = 0;
    }
    TrackNotes notes;
    notes.track = t;
    notes.soundID = soundID;
    // Drum notes need the sound family in the item; a single pitched family does not.
    notes.layout = global;
    if (global.preprocessing != 1004 && percussion == 1) notes.layout = kQuadrupleLayout;
    else if (global.preprocessing == 1004 && families <= 1 && pitched) notes.layout = kTripleLayout;
    for (int i = 0; i < track->getCount(); ++i) {
      const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
      if (!isNote(o) || isPercussiveFamily(o->getSoundID())) continue;
      notes.notes.push_back({o->getNoteNumber(), o->getStartQuanta(),
                             clampedDifference(o->getEndQuanta(), o->getStartQuanta()), o->getSoundID()});
    }
    notes.texture = [track, tolerance](int begin, int end) { return midiTexture(track, tolerance, begin, end); };
    const size_t before = out.pieces.size();
    cutIntoPieces(map, notes, out);
    // The track's own program; the track of all tracks together (or one without) takes the file's first.
    int program = firstProgram(*list, t);
    if (program < 0) program = firstProgram(*list, -1);
    for (size_t p = before; p < out.pieces.size(); ++p) {
      out.pieces[p].music = music;
      out.pieces[p].music.program = program;
    }
  }
  return out;
}

// ---- kern ----

namespace {

struct KernListDeleter {
  void operator()(ZetKernTrackList* list) const { deleteZetKernTrackList(list); }
};
struct KernTrackReferences {
  void operator()(ZetKernObjectTrack* track) const { deleteZetKernObjectTrackOnlyReferences(track); }
};

std::vector<TimeSignatureEvent> kernSignatures(const ZetKernTrackList& list) {
  std::vector<TimeSignatureEvent> events;
  const ZetKernObjectTrack* meta = list.getKernTrackAtIndex(0);
  for (int i = 0; meta != nullptr && i < meta->getCount(); ++i) {
    const ZetKernObject* o = meta->getKernObjectAtIndex(i);
    if (o != nullptr && o->getType() == ZetKernTimeSignature)
      events.push_back({o->getTimeQuanta(), o->getTimeSignatureNom(), o->getTimeSignatureDenom()});
  }
  return events;
}

// The objects of several tracks in one track (references only), in time order.
using KernTrackView = std::unique_ptr<ZetKernObjectTrack, KernTrackReferences>;
KernTrackView kernView(const std::vector<const ZetKernObjectTrack*>& tracks, int begin, int end) {
  KernTrackView view(createZetKernObjectTrack());
  if (!view) return view;
  for (const ZetKernObjectTrack* track : tracks)
    for (int i = 0; i < track->getCount(); ++i) {
      ZetKernObject* o = track->getKernObjectAtIndex(i);
      if (o != nullptr && o->getTimeQuanta() >= begin && o->getTimeQuanta() < end) view->addKernObject(o);
    }
  if (tracks.size() > 1) view->sortByFunction(ZetCompareKernObjectsAscending);
  return view;
}

}  // namespace

namespace {

// The tempo (*MM), key signature (*k[...]) and mode (a key designation such as *e: or *G:, lower
// case minor) a kern file states first, from its interpretation records.
PieceMusic kernMusic(const std::string& path) {
  PieceMusic music;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool tempo = false, signature = false, designation = false;
  while (std::getline(in, line) && !(tempo && signature && designation)) {
    if (line.empty() || line[0] != '*') continue;
    size_t at = 0;
    while (at <= line.size()) {
      const size_t tab = std::min(line.find('\t', at), line.size());
      std::string token = line.substr(at, tab - at);
      if (!token.empty() && token.back() == '\r') token.pop_back();
      at = tab + 1;
      if (!tempo && token.size() > 3 && token.compare(0, 3, "*MM") == 0) {
        const double bpm = std::atof(token.c_str() + 3);
        if (bpm > 0 && bpm < 10000) {
          music.tempo = bpm;
          tempo = true;
        }
      } else if (!signature && token.size() >= 4 && token.compare(0, 3, "*k[") == 0 && token.back() == ']') {
        const int sharps = static_cast<int>(std::count(token.begin(), token.end(), '#'));
        const int flats = static_cast<int>(std::count(token.begin(), token.end(), '-'));
        if (sharps <= 7 && flats <= 7 && (sharps == 0 || flats == 0)) {
          music.hasKey = true;
          music.sharps = sharps - flats;
          signature = true;
        }
      } else if (!designation && token.size() >= 3 && token.size() <= 4 && token.back() == ':' &&
                 std::isalpha(static_cast<unsigned char>(token[1])) && std::tolower(token[1]) >= 'a' &&
                 std::tolower(token[1]) <= 'g') {
        music.minor = std::islower(static_cast<unsigned char>(token[1])) != 0;
        designation = true;
      }
    }
  }
  if (!signature) music.minor = false;  // a mode without a signature is not written alone
  return music;
}

// The program of a track's notes: that of the instrument most of them are played by (the
// smaller program on a tie); -1 when their spines name no instrument.
int kernProgram(const ZetKernObjectTrack& track, const std::map<int, int>& programs) {
  std::map<int, int> notesOfProgram;
  for (int i = 0; i < track.getCount(); ++i) {
    const ZetKernObject* o = track.getKernObjectAtIndex(i);
    if (o->getType() != ZetKernNoteStart) continue;
    const auto program = programs.find(o->getChannel());
    if (program != programs.end()) ++notesOfProgram[program->second];
  }
  int best = -1, most = 0;
  for (const auto& [program, notes] : notesOfProgram)
    if (notes > most) {
      best = program;
      most = notes;
    }
  return best;
}

}  // namespace

MusicReading readKernPieces(ZetMatrixMedium* matrix, const std::string& path) {
  MusicReading out;
  std::unique_ptr<ZetKernTrackList, KernListDeleter> list(createZetKernTrackList());
  if (!list) {
    out.refusal = "out of memory";
    return out;
  }
  const int read = ZetKernFile::readKernObjectsFromFileWithPath(list.get(), path.c_str());
  if (read != 1) {
    out.refusal = read == 0 ? "not a valid Humdrum kern file (the syntax check fails)"
                            : "the kern file's timing cannot be converted";
    return out;
  }
  const ItemLayout global = globalLayout(matrix);
  if (!fitsGlobalLayout(matrix, global, out)) return out;
  // Distributing the notes moves the first signature to time 0 and puts in 4/4 where there is none.
  const bool stated = !kernSignatures(*list).empty();
  list->distributeNotesToChannelTracks(matrix->getGlobalMidiChannelFilterArray(), "updateMatrixWithKernFile");
  const MeterMap map = meterMapOf(kernSignatures(*list));
  out.assumedFourFour = !stated;
  out.meterChanges = map.changes();

  // The tracks to learn: one per channel; with midiTrackAnalyze 1 all channels as one track, with
  // 2 the channel tracks and (for two or more) all of them as one more track.
  std::vector<std::vector<const ZetKernObjectTrack*>> sources;
  const int mode = matrix->getGlobalMidiTrackAnalyze();
  std::vector<const ZetKernObjectTrack*> all;
  for (int t = 1; t < list->getNumberOfKernTracks(); ++t) all.push_back(list->getKernTrackAtIndex(t));
  if (mode != 1)
    for (const ZetKernObjectTrack* t : all) sources.push_back({t});
  if (!all.empty() && (mode == 1 || (mode == 2 && all.size() > 1))) sources.push_back(all);

  // The full level quantizes the start of 2-value items too; the medium level keeps it as read.
  const bool full = fullLevelOf(matrix) != nullptr;
  const std::map<int, int> programs = kernProgramsByChannel(path);
  std::vector<int> programOfPiece;  // per piece: the program of its spines' instruments
  for (size_t k = 0; k < sources.size(); ++k) {
    KernTrackView whole = kernView(sources[k], INT32_MIN, INT32_MAX);
    if (!whole) {
      out.refusal = "out of memory";
      return out;
    }
    int n = 0;
    for (int i = 0; i < whole->getCount(); ++i) n += whole->getKernObjectAtIndex(i)->getType() == ZetKernNoteStart;
    if (n < 2) continue;
    ++out.tracks;
    out.notes += n;
    int channels = 0;
    int soundID = whole->getMidiSoundIDFromKernObjectTrack(&channels);
    if (channels != 1) soundID = 0;
    TrackNotes notes;
    notes.track = static_cast<int>(k) + 1;
    notes.soundID = soundID;
    notes.layout = (global.preprocessing == 1004 && channels <= 1) ? kTripleLayout : global;
    notes.quantizeStart = notes.layout.values >= 3 || full;
    for (int i = 0; i < whole->getCount(); ++i) {
      const ZetKernObject* o = whole->getKernObjectAtIndex(i);
      if (o->getType() != ZetKernNoteStart) continue;
      // The channel stands in for the sound family, stepping over the drum family 9.
      const int channel = o->getChannel();
      notes.notes.push_back({o->getNoteNumber(), o->getTimeQuanta(), o->getDuration(),
                             (channel >= 9 ? channel + 1 : channel) & 15});
    }
    const std::vector<const ZetKernObjectTrack*> source = sources[k];
    notes.texture = [source](int begin, int end) {
      KernTrackView view = kernView(source, begin, end);
      int maxChord = 0;
      return view ? view->getMidiSubTypeFromKernObjectTrack(&maxChord) : 0;
    };
    cutIntoPieces(map, notes, out);
    programOfPiece.resize(out.pieces.size(), kernProgram(*whole, programs));
  }
  const PieceMusic music = kernMusic(path);
  for (size_t p = 0; p < out.pieces.size(); ++p) {
    out.pieces[p].music = music;
    out.pieces[p].music.program = programOfPiece[p];
  }
  return out;
}

std::vector<MusicPiece> fitToIndexRange(const MusicPiece& piece, int maxIndex) {
  // Quantization may move a start or a duration by up to a whole note's grid: keep that far inside.
  // Within the index range, a note held longer than 16 whole notes is one whose note-off never came,
  // and a rest that long ends the phrase; each such value would spread its field over as many
  // positions of the block.
  const long long limit = std::min(static_cast<long long>(maxIndex) - kQuantaPerWholeNote, kLongestNote);
  const long long bar = piece.meter.barQuanta() > 0 ? piece.meter.barQuanta() : kQuantaPerWholeNote;
  std::vector<MusicPiece> parts;
  long long previousStart = 0;
  for (const PieceNote& note : piece.notes) {
    PieceNote n = note;
    if (n.duration > limit) n.duration = static_cast<int>(std::max(limit, 1LL));
    if (parts.empty() || n.start - previousStart > limit) {
      parts.push_back(piece);
      parts.back().notes.clear();
      // A part that begins late begins again in its bar: its first start is what is learned.
      parts.back().meter.begin = n.start - previousStart > limit ? static_cast<int>(n.start / bar * bar) : 0;
    }
    previousStart = n.start;
    n.start -= parts.back().meter.begin;
    parts.back().notes.push_back(n);
  }
  // A part of one note teaches nothing on its own.
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const MusicPiece& p) { return p.notes.size() < 2; }),
              parts.end());
  return parts;
}

std::vector<int> pieceItems(ZetMatrixMedium* matrix, const MusicPiece& piece) {
  const int values = piece.layout.values;
  std::vector<int> items;
  items.reserve(piece.notes.size() * static_cast<size_t>(values));
  for (const PieceNote& n : piece.notes) {
    items.push_back(n.note);
    items.push_back(piece.quantizeStart ? matrix->quantizeNoteOnQuantaTime(n.start) : n.start);
    if (values >= 3) items.push_back(matrix->quantizeDurationQuantaTime(n.duration));
    if (values == 4) items.push_back(n.fourth);
  }
  return items;
}

}  // namespace zet_tool
