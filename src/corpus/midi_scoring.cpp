// Scoring a Standard MIDI file under the current submatrix: its tracks are read like the learning
// reads them and each is scored as one sequence.
#include <memory>
#include <new>
#include <vector>

#include "corpus/music_ingestion.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/matrix_types.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

namespace {

// Kept: note-off, note-on, program change (the filter of the learning).
constexpr int kMidiStatusFilter[8] = {0, 0, 1, 1, 0, 1, 1, 1};

// Lets the unique_ptr free the list through deleteZetMidiTrackList, so every return and the
// bad_alloc path release it.
struct TrackListDeleter {
  void operator()(ZetMidiTrackList* list) const { deleteZetMidiTrackList(list); }
};

}  // namespace

// Returns 1 on success, 0 when the file cannot be read or holds nothing to score, -1 for a
// non-MIDI submatrix or bad item size, -3 when memory runs out, or a negative code from
// scoreOriginalSequence; the outputs are zeroed first, so they stay 0 on any failure.
int ZetMatrixMedium::scoreMIDIFile(char* path, double* sumOfLog2, int* itemCount) {
  if (sumOfLog2 != nullptr) *sumOfLog2 = 0.0;
  if (itemCount != nullptr) *itemCount = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int type = info != nullptr ? info->getMatrixType() : 0;
  if (type != ZetMatrixTypeMIDINoteAndQuanta && type != ZetMatrixTypeMIDITriple_NDMT &&
      type != ZetMatrixTypeMIDIGMQuadruple_NDMTS) {
    dbPrintf(0, "scoreMIDIFile: submatrix %d is not a MIDI submatrix\n", _currentMatrixID);
    return -1;
  }
  const int values = info->getCoordinateDimension();
  // midiItems emits only 2, 3 or 4 values per note.
  if (values < 2 || values > 4) return -1;
  try {
    std::unique_ptr<ZetMidiTrackList, TrackListDeleter> list(createZetMidiTrackList());
    if (list == nullptr || path == nullptr) return 0;
    ZetMidiReadReport report;
    // A file cut short is refused even though the reader returned 1, as the learning does.
    if (ZetMidiFile::readEventsFromFileWithPath(list.get(), path, &report) != 1 || report.truncated) {
      dbPrintf(0, "scoreMIDIFile: %s is not a readable Standard MIDI file\n", path);
      return 0;
    }
    list->updateMIDIObjectTracksFromMIDIEventTracks(kMidiStatusFilter, nullptr, ZetMidiMergeNone);
    double total = 0;
    int items = 0;
    // Track 0 holds the meta events, so scoring starts at track 1.
    for (int t = 1; t < list->getNumberOfMidiObjectTracks(); ++t) {
      std::vector<int> sequence = zet::corpus::midiItems(this, list->getMidiObjectTrackAtIndex(t), values);
      // Tracks with fewer than two notes are skipped; for example, with 3 values that means fewer
      // than 6 ints.
      if (static_cast<int>(sequence.size()) < 2 * values) continue;
      double sum = 0;
      const int scored = scoreOriginalSequence(sequence.data(), static_cast<int>(sequence.size()), nullptr, 0, &sum);
      // One failing track ends the whole scoring, with the outputs left at zero.
      if (scored < 0) return scored;
      total += sum;
      items += scored;
    }
    if (items == 0) {
      dbPrintf(0, "scoreMIDIFile: %s holds no track with notes to score\n", path);
      return 0;
    }
    if (sumOfLog2 != nullptr) *sumOfLog2 = total;
    if (itemCount != nullptr) *itemCount = items;
    return 1;
  } catch (const std::bad_alloc&) {
    dbPrintf(0, "scoreMIDIFile: out of memory\n");
    return -3;
  }
}
