// Learning a Standard MIDI file: one training run per usable object track.
//
// A file is learned only when it was read to its end: a file that is missing, not MIDI, or
// damaged or truncated part-way teaches nothing (the tracks before the damage would be learned
// from a file the reader could not vouch for). Within a file each track is learned in one
// training run or not at all; a discarded track changes no submatrix.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/internal/input_file.h"
#include "corpus/music_ingestion.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

namespace zet::corpus {
namespace {

// Kept: note-off, note-on, program change; dropped: key aftertouch, control change, channel
// aftertouch, pitch wheel and system messages (indexed by (status >> 4) - 8).
constexpr int kMidiStatusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};
constexpr int kLongestNoteQuanta = 196608;  // 16 whole notes

struct TrackListDeleter {
  void operator()(ZetMidiTrackList* list) const { deleteZetMidiTrackList(list); }
};

bool isNote(const ZetMidiObject* o) { return o != nullptr && (o->getType() == 1 || o->getType() == 0); }
bool isPercussiveFamily(int soundID) { return soundID == 14 || soundID == 15; }

int countNotes(const ZetMidiObjectTrack* track) {
  int n = 0;
  for (int i = 0; i < track->getCount(); ++i) n += isNote(track->getMidiObjectAtIndex(i)) ? 1 : 0;
  return n;
}

int clampedDifference(int end, int start) {
  const long long d = static_cast<long long>(end) - start;
  return d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : static_cast<int>(d));
}

// State that carries from one track of a file to the next.
struct MidiFileState {
  std::string path;
  GlobalItemLayout remembered;  // the layout before the file
  int timeSignatureCount = 0;   // distinct signatures of the meta track; 1 once one was used
  int numerator = 0;
  int denominator = 0;
  int result = 0;
  int noteCount = 0;
  bool stop = false;            // no free submatrix: the remaining tracks are not handled
};

void discardForSignature(const MidiFileState& state, int trackIndex) {
  dbPrintf(0, "updateMatrixWithMIDIFile: error: ambigous or no time signature in Midi file detected (%d items).\n",
           state.timeSignatureCount);
  dbPrintf(0, "discarding track %d of file %s\n", trackIndex, state.path.c_str());
}

void reportIllegalCoordinateDimension(int expected, int actual, const MusicLevel& level) {
  if (expected == 2)
    dbPrintf(0, "updateMatrixWithMIDIFile: illegal coordDimension, should be 2!: %d\n", actual);
  else if (expected == 3)
    dbPrintf(0, level.full ? "updateMatrixMIDIFile: illegal coordDimension, should be 3!: %d\n"
                           : "updateMatrixMIDIKernFile: illegal coordDimension, should be 3!: %d\n",
             actual);
  else
    dbPrintf(0, level.full ? "updateMatrixMIDIFile: illegal coordDimension, should be 4!: %d\n"
                           : "updateMatrixMIDIKernFile: illegal coordDimension, should be 4!: %d\n",
             actual);
}

// Handles object track t. The global layout is restored when this returns.
void learnMidiTrack(ZetMatrixMedium* matrix, ZetMidiObjectTrack* track, int t, MidiFileState& state,
                    const MusicLevel& level) {
  const int n = countNotes(track);
  if (n < 2) return;
  const int P = state.remembered.preprocessing;
  const int expected = itemSizeForPreprocessing(P);
  const int globalCoordinates = matrix->getGlobalCoordinateDimension();
  if (expected == 0) {
    reportNoItemLayout("updateMatrixWithMIDIFile", P, globalCoordinates, t, state.path, level);
    return;
  }
  if (globalCoordinates != expected) {
    reportIllegalCoordinateDimension(expected, globalCoordinates, level);
    return;
  }

  // Sound family: one family gives the track its family; several (or none) give 0 (any).
  int families = 0, percussion = 0;
  int soundID = track->getMidiSoundIDFromMidiObjectTrack(&families, &percussion);
  bool nonPercussive = true;
  if (families == 1) {
    if (isPercussiveFamily(soundID)) {
      dbPrintf(1, "discarding track with ID %d (contains only percussion notes)\n", t);
      return;
    }
    nonPercussive = soundID != 9;
  } else {
    soundID = 0;
  }

  GlobalLayoutRestorer restore(matrix, state.remembered);
  if (P != 1004 && percussion == 1) {
    // Drum notes need the sound family in the item.
    dbPrintf(1, "upgrade track with ID %d to ZetMatrixTypeMIDIGMQuadruple_NDMTS\n", t);
    GlobalItemLayout{1004, 4, 5}.storeInto(matrix);
  } else if (P == 1004 && families <= 1 && nonPercussive) {
    // A single pitched family: its items need no sound family.
    dbPrintf(1, "downgrade track with ID %d to ZetMatrixTypeMIDITriple_NDMT\n", t);
    GlobalItemLayout{1003, 3, 4}.storeInto(matrix);
  }
  const int preprocessing = matrix->getGlobalPreProcessingType();
  const int values = itemSizeForPreprocessing(preprocessing);

  state.noteCount += n;
  std::vector<int> items = midiItems(matrix, track, values);

  // Time signature and texture; notes within the note-on quantization value (in quanta) form a chord.
  const int tolerance = matrix->getGlobalMidiNoteOnQuantization();
  int maxChord = 0, chordPercussion = 0, subType = 0;
  if (state.timeSignatureCount != 0) {
    subType = track->getMidiSubTypeFromMidiObjectTrack(&maxChord, tolerance, &chordPercussion);
    if (state.timeSignatureCount > 1) {
      discardForSignature(state, t);
      return;
    }
  } else {
    subType = track->getMidiTimeSignatureAndSubTypeFromMidiObjectTrack(&state.numerator, &state.denominator,
                                                                        tolerance, &chordPercussion);
    if (state.numerator == 0 || state.denominator == 0) {
      discardForSignature(state, t);
      return;
    }
  }
  if (state.denominator < 2 || state.denominator > 16) {
    dbPrintf(0, "updateMatrixWithMidiFile: suspicious signature %d/%d in file %s (discarded)\n", state.numerator,
             state.denominator, state.path.c_str());
    dbPrintf(0, "discarding track %d of file %s\n", t, state.path.c_str());
    state.timeSignatureCount = 1;
    return;
  }

  const int musicStyle = static_cast<int>(matrix->getGlobalMusicStyle());
  const int id = chooseSubmatrixForTrack(matrix, matrix->getGlobalMatrixType(), state.numerator, state.denominator,
                                         subType, musicStyle, soundID);
  if (id < 0) {
    if (level.full)
      dbPrintf(0, "updateMatrixWithMidiFile (%s): could not find a free matrixID for timeSignature %d/%d\n",
               state.path.c_str(), state.numerator, state.denominator);
    else
      dbPrintf(0, "updateMatrixWithMidiFile: could not find a free matrixID for timeSignature %d/%d\n",
               state.numerator, state.denominator);
    dbPrintf(0, "please restart and set maxNumberOfMatrices to a value > %d!\n", matrix->getMaxNumberOfMatrices());
    state.stop = true;
    return;
  }
  matrix->setCurrentMatrixID(id);
  applySettingsForTrack(matrix, preprocessing, state.path.c_str(), MusicSource::kMidi, level);

  matrix->setMidiTimeSignatureNom(state.numerator);
  matrix->setMidiTimeSignatureDenom(state.denominator);
  matrix->setMidiSubType(subType);
  matrix->setMusicStyle(musicStyle);
  matrix->setMidiSoundID(soundID);
  matrix->setNameOfUpdateFile(state.path.data());
  std::string description = describeSource(MusicSource::kMidi, level);
  matrix->setMatrixDescription(description.data());

  state.result = matrix->updateMatrixWithLongMIDISequence(items.data(), static_cast<int>(items.size()) / values);
  state.timeSignatureCount = 1;
}

}  // namespace

// The items of a track, one per note whose family is not 14 or 15: note number, quantized start,
// and for 3 or 4 values the quantized duration and the sound family. Quantization follows the
// submatrix current at the call.
std::vector<int> midiItems(ZetMatrixMedium* matrix, const ZetMidiObjectTrack* track, int values) {
  std::vector<int> items;
  items.reserve(static_cast<size_t>(values) * static_cast<size_t>(track->getCount()));
  for (int i = 0; i < track->getCount(); ++i) {
    const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
    if (!isNote(o) || isPercussiveFamily(o->getSoundID())) continue;
    const int note = o->getNoteNumber();
    if (note > 127) dbPrintf(0, "updateMatrixWithMidiFile: illegal notenumber: %d\n", note);
    const int start = matrix->quantizeNoteOnQuantaTime(o->getStartQuanta());
    if (start < 0) dbPrintf(0, "updateMatrixWithMidiFile: illegal quanta value: %d\n", start);
    items.push_back(note);
    items.push_back(start);
    if (values >= 3) {
      const int duration =
          matrix->quantizeDurationQuantaTime(clampedDifference(o->getEndQuanta(), o->getStartQuanta()));
      if (duration < 1 || duration > kLongestNoteQuanta)
        dbPrintf(0, "updateMatrixWithMidiFile: illegal noteDuration: %d\n", duration);
      items.push_back(duration);
    }
    if (values == 4) items.push_back(o->getSoundID());
  }
  return items;
}

int learnMidiFile(ZetMatrixMedium* matrix, const char* path, int* noteCount, const MusicLevel& level) {
  *noteCount = 0;
  FILE* probe = zet::openWithoutWaiting(path);
  if (probe == nullptr) {
    dbPrintf(level.full ? 1 : 0, "updateMatrixWithMIDIFile: cannot open %s...\n", path != nullptr ? path : "(null)");
    return 0;
  }
  std::fclose(probe);
  dbPrintf(5, "begin updateMatrixWithMIDIFile %s...\n", path);

  MidiFileState state;
  state.path = path;
  state.remembered = GlobalItemLayout::of(matrix);
  const int rememberedID = matrix->getCurrentMatrixID();
  matrix->setCurrentMatrixID(0);

  std::unique_ptr<ZetMidiTrackList, TrackListDeleter> list(createZetMidiTrackList());
  ZetMidiReadReport report;
  int read = list ? ZetMidiFile::readEventsFromFileWithPath(list.get(), path, &report) : 0;
  // The reader reads a file cut short as far as it goes; the tracks before the cut are not learned.
  if (read == 1 && report.truncated) read = -1;
  if (read != 1) {
    if (read == 0)
      dbPrintf(0, "updateMatrixWithMIDIFile: %s is not a readable Standard MIDI file; nothing learned from it\n", path);
    else
      dbPrintf(0, "updateMatrixWithMIDIFile: %s is damaged or truncated; nothing learned from it\n", path);
    matrix->setCurrentMatrixID(rememberedID);
    return 0;
  }

  state.timeSignatureCount = list->getMidiTimeSignatureFromTrackList(&state.numerator, &state.denominator);
  const char* channelFilter = matrix->getGlobalMidiChannelFilterArray();
  list->updateMIDIObjectTracksFromMIDIEventTracks(kMidiStatusFilter, channelFilter, matrix->getGlobalMidiTrackAnalyze());
  dbPrintf(2, "number of midi event tracks found: %d:\n", list->getNumberOfMidiEventTracks());
  dbPrintf(2, "%d midi object Tracks generated\n", list->getNumberOfMidiObjectTracks());
  const ZetMidiObjectTrack* metaTrack = list->getMidiObjectTrackAtIndex(0);
  dbPrintf(2, "%d meta events written to midi object track no. 0\n", metaTrack != nullptr ? metaTrack->getCount() : 0);

  for (int t = 1; t < list->getNumberOfMidiObjectTracks() && !state.stop; ++t)
    learnMidiTrack(matrix, list->getMidiObjectTrackAtIndex(t), t, state, level);

  list.reset();
  dbPrintf(1, "end updateMatrixWithMIDIFile, %d midiNotes processed...\n", state.noteCount);
  matrix->setCurrentMatrixID(rememberedID);
  *noteCount = state.noteCount;
  return state.result;
}

}  // namespace zet::corpus
