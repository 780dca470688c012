// The working parts of the music corpus operations (private to src/corpus/).
//
// The medium and the full level run the same procedures; a MusicLevel names what differs (message
// texts, the description, the keep-symbols flag of the full level, quantization of 2-value kern
// starts). Every function works on the matrix it is given and leaves the global preprocessing
// type, coordinate dimension and matrix type as it found them.
#pragma once

#include <string>
#include <vector>

#include "corpus/music_file_listing.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/music/ZetMidiTracks.h"

namespace zet::corpus {

struct MusicLevel {
  bool full = false;
  // Called after the settings of a chosen submatrix were checked and applied (or defaulted), with
  // the preprocessing type of the track, whether the global check passed, and the global
  // keep-symbols flag; the full level stores its keep-symbols flag here. Null at the medium level.
  void (*afterSettings)(ZetMatrixMedium* matrix, int preprocessing, bool checkPassed, int globalKeep) = nullptr;
};

// The global item layout an ingestion call remembers and restores: preprocessing type,
// coordinate dimension, matrix type.
struct GlobalItemLayout {
  int preprocessing = 0;
  int coordinateDimension = 0;
  int matrixType = 0;
  static GlobalItemLayout of(ZetMatrixMedium* matrix);
  void storeInto(ZetMatrixMedium* matrix) const;
};

// Restores a remembered global layout when the handling of one track ends, however it ends
// (trained, discarded, or processing stopped).
class GlobalLayoutRestorer {
 public:
  GlobalLayoutRestorer(ZetMatrixMedium* matrix, const GlobalItemLayout& remembered)
      : _matrix(matrix), _remembered(remembered) {}
  GlobalLayoutRestorer(const GlobalLayoutRestorer&) = delete;
  GlobalLayoutRestorer& operator=(const GlobalLayoutRestorer&) = delete;
  ~GlobalLayoutRestorer() { _remembered.storeInto(_matrix); }

 private:
  ZetMatrixMedium* _matrix;
  GlobalItemLayout _remembered;
};

// Values per item for a MIDI preprocessing type: 2 for 1 and 1002, 3 for 1003, 4 for 1004, else 0.
int itemSizeForPreprocessing(int preprocessing);
// The messages for a track whose preprocessing type has no MIDI item layout (the track is skipped).
void reportNoItemLayout(const char* operation, int preprocessing, int globalCoordinates, int track,
                        const std::string& path, const MusicLevel& level);

// Which file kind's procedure runs; selects the message texts.
enum class MusicSource { kMidi, kKern };

// Checks the global parameters against the profile of the preprocessing type and applies them to
// the current submatrix, or applies the profile defaults (with the update file name `path`) when
// the check fails. Other preprocessing types apply the global parameters unchecked.
void applySettingsForTrack(ZetMatrixMedium* matrix, int preprocessing, const char* path, MusicSource source,
                           const MusicLevel& level);

// The description text stored with every trained submatrix.
std::string describeSource(MusicSource source, const MusicLevel& level);

// The submatrix for a track: the first one fitting the properties, else the next free ID (the
// number of matrices grows to include it). -1 when no submatrix is free.
int chooseSubmatrixForTrack(ZetMatrixMedium* matrix, int matrixType, int numerator, int denominator, int subType,
                            int musicStyle, int soundID);

// The items of a MIDI object track, one per note whose sound family is not percussive (14, 15):
// note number, start quantized by the current submatrix, and for `values` 3 or 4 the quantized
// duration and the sound family.
std::vector<int> midiItems(ZetMatrixMedium* matrix, const ZetMidiObjectTrack* track, int values);

// The procedures of one file. Return the result of the last training run, 0 when nothing was
// trained; *noteCount is set (never null here).
int learnMidiFile(ZetMatrixMedium* matrix, const char* path, int* noteCount, const MusicLevel& level);
int learnKernFile(ZetMatrixMedium* matrix, const char* path, int* noteCount, const MusicLevel& level);

// The files of a folder in sorted order through `learnFile` (a callable (const char*, int*) -> int).
// 1 when files were found, 0 (with a message) when none.
template <class LearnFile>
int learnMusicFolder(const char* directory, int recursive, int* noteCount, MusicFileKind kind, LearnFile learnFile);

}  // namespace zet::corpus

#include "corpus/music_folder_learning.inl"
