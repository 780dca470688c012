// Learning a Humdrum kern file: one training run per spine channel (and per merged track).
//
// Only a file that passes the Humdrum syntax check and converts without a timing error is
// learned; any other file teaches nothing. The notes are split into one track per channel, the
// tracks optionally merged (global midiTrackAnalyze), and each track with two or more notes is
// learned like a MIDI track. There is no upgrade for drums (kern has no sound families); the
// channel stands in for the sound family.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/internal/input_file.h"
#include "corpus/music_ingestion.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetKern.h"

namespace zet::corpus {
namespace {

// The bound is checked only for reporting in kernItems: a duration above it, or below 1, is logged
// but still learned. 196608 / 16 gives 12288 quanta per whole note.
constexpr int kLongestNoteQuanta = 196608;  // 16 whole notes

// Lets the unique_ptr in learnKernFile free the track list through deleteZetKernTrackList, so each
// early return there releases the list and its tracks.
struct KernListDeleter {
  void operator()(ZetKernTrackList* list) const { deleteZetKernTrackList(list); }
};

// Only objects of type ZetKernNoteStart count, and null entries are skipped. learnKernTrack uses
// this count to skip tracks with fewer than two notes and to add to the file's note total.
int countNoteStarts(const ZetKernObjectTrack* track) {
  int n = 0;
  for (int i = 0; i < track->getCount(); ++i) {
    const ZetKernObject* o = track->getKernObjectAtIndex(i);
    n += (o != nullptr && o->getType() == ZetKernNoteStart) ? 1 : 0;
  }
  return n;
}

// midiTrackAnalyze 1: the channel tracks are replaced by one merged track; 2: a merged track of
// copies is appended after them. With a single channel track the copy would learn the same notes
// twice into the same submatrix, so mode 2 then behaves like mode 1.
bool mergeChannelTracks(ZetKernTrackList* list, int mode) {
  // Track 0 holds the meta events, so the channel tracks are indices 1 to count - 1. For example,
  // a list of 4 tracks has 3 channel tracks.
  const int channelTracks = list->getNumberOfKernTracks() - 1;
  // Any other mode, or a list with only the meta track, leaves the list unchanged and counts as
  // success.
  if ((mode != 1 && mode != 2) || channelTracks < 1) return true;
  const bool copy = mode == 2 && channelTracks > 1;
  ZetKernObjectTrack* merged = createZetKernObjectTrack();
  if (merged == nullptr) return false;
  merged->setChannel(kZetKernUnassignedChannel);
  for (int t = 1; t <= channelTracks; ++t) {
    ZetKernObjectTrack* track = list->getKernTrackAtIndex(t);
    for (int i = 0; i < track->getCount(); ++i) {
      // Without copying, the same object pointer sits in both its channel track and the merged
      // track until the channel tracks are dropped by reference below.
      ZetKernObject* o = copy ? track->getKernObjectAtIndex(i)->createAndCopy() : track->getKernObjectAtIndex(i);
      if (o == nullptr || !merged->addKernObject(o)) {
        // In copy mode the copy that could not be added is freed here, because the merged track
        // does not own it.
        if (copy) deleteZetKernObject(o);
        // Objects already moved belong to both tracks: give them back to their tracks only.
        if (!copy) deleteZetKernObjectTrackOnlyReferences(merged);
        else deleteZetKernObjectTrack(merged);
        return false;
      }
    }
  }
  // Removal runs from the highest index down, so dropping track t never shifts the lower indices
  // that are still to be removed.
  if (!copy) {
    // The objects now belong to the merged track; drop the channel tracks without freeing them.
    for (int t = channelTracks; t >= 1; --t) list->deleteKernTrackAtIndexOnlyReferences(t);
  }
  // The tracks were appended one after another, so sorting is needed to put the notes of all
  // channels into one order.
  merged->sortByFunction(ZetCompareKernObjectsAscending);
  // The merged track goes last. In mode 1 that makes it index 1; in mode 2 it follows the channel
  // tracks. Either way the loop in learnKernFile learns it.
  if (!list->addKernTrack(merged)) {
    deleteZetKernObjectTrack(merged);
    return false;
  }
  return true;
}

// Shared by every track of one file. numerator and denominator can be overwritten by each track
// when the file has no signature. result holds the outcome of the last track that reached the
// update. stop ends the track loop once no submatrix is free.
struct KernFileState {
  std::string path;
  GlobalItemLayout remembered;
  int timeSignatureCount = 0;
  int numerator = 0;
  int denominator = 0;
  int result = 0;
  int noteCount = 0;
  bool stop = false;
};

// Builds a flat array with values entries per note start: note, start, then duration when values
// >= 3, then a channel-based family when values == 4. Out-of-range notes, starts and durations are
// only logged and still pushed. The reserve is an upper bound, because non-note objects add
// nothing.
std::vector<int> kernItems(ZetMatrixMedium* matrix, const ZetKernObjectTrack* track, int values, bool quantizeStart) {
  std::vector<int> items;
  items.reserve(static_cast<size_t>(values) * static_cast<size_t>(track->getCount()));
  for (int i = 0; i < track->getCount(); ++i) {
    const ZetKernObject* o = track->getKernObjectAtIndex(i);
    if (o == nullptr || o->getType() != ZetKernNoteStart) continue;
    const int note = o->getNoteNumber();
    if (note > 127) dbPrintf(0, "updateMatrixWithKernFile: illegal notenumber: %d\n", note);
    const int start = (values >= 3 || quantizeStart) ? matrix->quantizeNoteOnQuantaTime(o->getTimeQuanta())
                                                     : o->getTimeQuanta();
    if (start < 0) dbPrintf(0, "updateMatrixWithKernFile: illegal quanta value: %d\n", start);
    items.push_back(note);
    items.push_back(start);
    if (values >= 3) {
      const int duration = matrix->quantizeDurationQuantaTime(o->getDuration());
      if (duration < 1 || duration > kLongestNoteQuanta)
        dbPrintf(0, "updateMatrixWithKernFile: illegal noteDuration: %d\n", duration);
      items.push_back(duration);
    }
    if (values == 4) {
      // The channel stands in for the sound family, stepping over the drum family 9.
      const int channel = o->getChannel();
      // Channels 9 and above move up by one and wrap: channel 8 stays 8, 9 becomes 10, and 15
      // becomes 16 & 15 = 0.
      items.push_back((channel >= 9 ? channel + 1 : channel) & 15);
    }
  }
  return items;
}

void discardForSignature(const KernFileState& state, int t) {
  dbPrintf(0, "updateMatrixWithKernFile: error: ambigous or no time signature in kern file detected (%d items).\n",
           state.timeSignatureCount);
  dbPrintf(0, "discarding track %d in file %s\n", t, state.path.c_str());
}

// Lists every submatrix that has info; ids without info are skipped. level.full selects the longer
// line, which includes the sound ID.
void reportNoFreeSubmatrix(ZetMatrixMedium* matrix, const KernFileState& state, const MusicLevel& level) {
  dbPrintf(0, "updateMatrixWithKernFile %s: could not find a free matrixID for timeSignature %d/%d\n",
           state.path.c_str(), state.numerator, state.denominator);
  dbPrintf(0, "Please restart and set maxnumber of matrices to > %d!", matrix->getMaxNumberOfMatrices());
  if (!level.full) dbPrintf(0, "matrix occupation up to now:\n");
  for (int id = 0; id < matrix->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
    if (info == nullptr) continue;
    if (level.full)
      dbPrintf(0, "ID %d: signature %d/%d, midiSubType=%d, musicStyle=%d, soundID=%d\n", id,
               info->getMidiTimeSignatureNom(), info->getMidiTimeSignatureDenom(), info->getMidiSubType(),
               info->getMusicStyle(), info->getMidiSoundID());
    else
      dbPrintf(0, "ID %d: signature %d/%d, midiSubTyp= %d, musicstyl= %d\n", id, info->getMidiTimeSignatureNom(),
               info->getMidiTimeSignatureDenom(), info->getMidiSubType(), info->getMusicStyle());
  }
}

void learnKernTrack(ZetMatrixMedium* matrix, ZetKernObjectTrack* track, int t, KernFileState& state,
                    const MusicLevel& level) {
  const int n = countNoteStarts(track);
  // A track with zero or one note start returns before touching state, so it adds nothing to the
  // note count.
  if (n < 2) return;
  // P comes from the layout remembered at the start of the file, not from the matrix, so a
  // downgrade made for one track does not decide P for the next.
  const int P = state.remembered.preprocessing;
  const int expected = itemSizeForPreprocessing(P);
  const int globalCoordinates = matrix->getGlobalCoordinateDimension();
  // A zero item size means P has no known item layout.
  if (expected == 0) {
    reportNoItemLayout("updateMatrixWithKernFile", P, globalCoordinates, t, state.path, level);
    return;
  }
  // The matrix's coordinate dimension must equal the number of values per note, or the flat item
  // array would be read with the wrong stride.
  if (globalCoordinates != expected) {
    dbPrintf(0, "updateMatrixWithKernFile: illegal coordDimension, should be %d!: %d\n", expected, globalCoordinates);
    return;
  }
  if (P == 1004) {
    dbPrintf(1, "warning: updateMatrixWithKernFile: preProcessingType is ZetPreProcessingTypeMidiGMQuadruple_NDMTS!\n");
    dbPrintf(1, "         channelIDs are interpreted as soundIDs; The sound IDs will not ne correct.\n");
    dbPrintf(1, "         do not feed the matrix this way with more than 1 kernfile, because different instruments\n");
    dbPrintf(1, "         (and thus matrixIDs) would be mixed up. Solution: Parsing the proper instrument from tghe file\n");
  }

  int channels = 0;
  int soundID = track->getMidiSoundIDFromKernObjectTrack(&channels);
  // The sound ID is kept only when the track uses exactly one channel; otherwise 0 is used.
  if (channels != 1) soundID = 0;

  GlobalLayoutRestorer restore(matrix, state.remembered);
  // After this downgrade, preprocessing and values are read back from the matrix below rather than
  // taken from P.
  if (P == 1004 && channels <= 1) {
    dbPrintf(1, "downgrade track with ID %d to ZetMatrixTypeMIDITriple_NDMT\n", t);
    GlobalItemLayout{1003, 3, 4}.storeInto(matrix);
  }
  const int preprocessing = matrix->getGlobalPreProcessingType();
  const int values = itemSizeForPreprocessing(preprocessing);

  // Counted before the signature checks, so a track discarded for its signature still adds to the
  // reported note count.
  state.noteCount += n;
  std::vector<int> items = kernItems(matrix, track, values, level.full);

  int maxChord = 0, subType = 0;
  // Exactly one signature in the file: it is used, and the track only supplies subType. More than
  // one: the track is discarded.
  if (state.timeSignatureCount != 0) {
    subType = track->getMidiSubTypeFromKernObjectTrack(&maxChord);
    if (state.timeSignatureCount != 1) {
      discardForSignature(state, t);
      return;
    }
  } else {
    dbPrintf(1, "updateMatrixWithKernFile: warning: no time signature detected from kernFile %s\n",
             state.path.c_str());
    // With no file signature, each track derives its own and writes it into state.
    subType = track->getKernTimeSignatureAndSubTypeFromKernObjectTrack(&state.numerator, &state.denominator);
    if (state.numerator == 0 || state.denominator == 0) {
      discardForSignature(state, t);
      return;
    }
  }
  // For example, 3/1 or 7/32 is rejected, while 6/8 passes.
  if (state.denominator < 2 || state.denominator > 16) {
    dbPrintf(0, "updateMatrixWithKernFile: suspicious signature %d/%d in file %s (discarded)\n", state.numerator,
             state.denominator, state.path.c_str());
    dbPrintf(0, "discarding track %d of file %s\n", t, state.path.c_str());
    return;
  }

  const int id = chooseSubmatrixForTrack(matrix, matrix->getGlobalMatrixType(), state.numerator, state.denominator,
                                         subType, static_cast<int>(matrix->getGlobalMusicStyle()), soundID);
  // A negative ID stops the file: later tracks are not tried, but results of earlier tracks stay
  // in the matrix.
  if (id < 0) {
    reportNoFreeSubmatrix(matrix, state, level);
    state.stop = true;
    return;
  }
  matrix->setCurrentMatrixID(id);
  applySettingsForTrack(matrix, preprocessing, state.path.c_str(), MusicSource::kKern, level);

  matrix->setMidiTimeSignatureNom(state.numerator);
  matrix->setMidiTimeSignatureDenom(state.denominator);
  matrix->setMidiSubType(subType);
  matrix->setMidiSoundID(soundID);
  matrix->setNameOfUpdateFile(state.path.data());
  std::string description = describeSource(MusicSource::kKern, level);
  matrix->setMatrixDescription(description.data());

  // The sequence length is in notes, not ints: 30 items at 3 values per note gives 10.
  state.result = matrix->updateMatrixWithLongMIDISequence(items.data(), static_cast<int>(items.size()) / values);
}

}  // namespace

int learnKernFile(ZetMatrixMedium* matrix, const char* path, int* noteCount, const MusicLevel& level) {
  *noteCount = 0;
  // The file is opened only to check that it can be read and is closed at once; the kern reader
  // opens it again by path.
  FILE* probe = zet::openWithoutWaiting(path);
  if (probe == nullptr) {
    dbPrintf(1, "updateMatrixWithKernFile: cannot open %s...\n", path != nullptr ? path : "(null)");
    return 0;
  }
  std::fclose(probe);
  dbPrintf(5, "begin updateMatrixWithKERNFile %s...\n", path);

  KernFileState state;
  state.path = path;
  state.remembered = GlobalItemLayout::of(matrix);
  // The current matrix ID is reset to 0 here and again after the tracks have been learned.
  matrix->setCurrentMatrixID(0);

  std::unique_ptr<ZetKernTrackList, KernListDeleter> list(createZetKernTrackList());
  const int read = list ? ZetKernFile::readKernObjectsFromFileWithPath(list.get(), path) : 0;
  // A result of 1 means success, 0 means a failed syntax check or an unreadable file, and any
  // other value means a timing error or limit. In every failure case the list is freed and nothing
  // is learned.
  if (read != 1) {
    if (read == 0)
      dbPrintf(0, "updateMatrixWithKernFile: %s fails the Humdrum syntax check or cannot be read; nothing learned "
                  "from it\n", path);
    else
      dbPrintf(0, "updateMatrixWithKernFile: reading %s stopped at a timing error or a limit; nothing learned from "
                  "it\n", path);
    return 0;
  }
  // An unexpected count is only reported; processing goes on.
  if (list->getNumberOfKernTracks() != 1)
    dbPrintf(0, "updateMatrixWithKernFile: number of kern tracks (%d) unexpected\n", list->getNumberOfKernTracks());

  // Splits the notes into channel tracks that follow the meta track at index 0, before any
  // merging.
  list->distributeNotesToChannelTracks(matrix->getGlobalMidiChannelFilterArray(), "updateMatrixWithKernFile");
  if (!mergeChannelTracks(list.get(), matrix->getGlobalMidiTrackAnalyze())) {
    dbPrintf(0, "updateMatrixWithKernFile: out of memory while merging the tracks of %s; nothing learned from it\n",
             path);
    return 0;
  }

  // Read after merging, from the whole list.
  state.timeSignatureCount = list->getKernTimeSignatureFromTrackList(&state.numerator, &state.denominator);
  dbPrintf(4, "number of kern tracks found: %d:\n", list->getNumberOfKernTracks());
  dbPrintf(4, "%d Kern object Tracks generated\n", list->getNumberOfKernTracks());
  const ZetKernObjectTrack* metaTrack = list->getKernTrackAtIndex(0);
  dbPrintf(4, "%d Kern\tMeta events written to Kern midi object track no. 0\n",
           metaTrack != nullptr ? metaTrack->getCount() : 0);

  // Starts at 1 so the meta track is never learned.
  for (int t = 1; t < list->getNumberOfKernTracks() && !state.stop; ++t)
    learnKernTrack(matrix, list->getKernTrackAtIndex(t), t, state, level);

  list.reset();
  dbPrintf(5, "end updateMatrixWithKERNFile, %d kernNotes processed...\n", state.noteCount);
  matrix->setCurrentMatrixID(0);
  *noteCount = state.noteCount;
  // This is the last track's update result, or 0 if no track got as far as the update.
  return state.result;
}

}  // namespace zet::corpus
