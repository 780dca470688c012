// The music corpus methods of the medium and the full level: each runs the shared procedure with
// its level's differences and turns anything thrown inside (running out of memory) into a
// message and the failure result, so nothing crosses the exported interface.
#include <exception>

#include "corpus/music_ingestion.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace {

using zet::corpus::MusicFileKind;
using zet::corpus::MusicLevel;

// Runs the operation and passes its result through; anything thrown is printed at debug level 0
// with the operation's name and turned into 0, the failure result of every method below.
template <class Operation>
int guarded(const char* name, Operation operation) {
  try {
    return operation();
  } catch (const std::exception& e) {
    dbPrintf(0, "%s: %s; stopped\n", name, e.what());
  } catch (...) {
    dbPrintf(0, "%s: unexpected failure; stopped\n", name);
  }
  return 0;
}

// Gives the per-file procedures a note counter that is never null: the caller's pointer when one
// is given, else the caller's local int, whose count is then dropped.
int* orLocal(int* noteCount, int* local) { return noteCount != nullptr ? noteCount : local; }

// Value-initialised: full is false and afterSettings is null, so the medium level stores no
// keep-symbols flag.
const MusicLevel kMediumLevel{};

// The full level's keep-symbols flag of a trained submatrix (see music_corpus_full_methods.inc).
void keepSymbolsAfterSettings(ZetMatrixMedium* matrix, int preprocessing, bool checkPassed, int globalKeep) {
  // The cast relies on this hook being installed only in kFullLevel, which in this file is passed
  // only from ZetMatrix methods.
  auto* full = static_cast<ZetMatrix*>(matrix);
  // For 1004 the flag is copied only when the check passed and is otherwise left as the defaults
  // set it. For 1, 1002 and 1003 a failed check forces 1. Types with no item layout are left
  // untouched.
  if (preprocessing == 1004) {
    if (checkPassed) full->setKeepSymbolsWhenRemoveOverdeterminedElements(globalKeep);
  } else if (zet::corpus::itemSizeForPreprocessing(preprocessing) != 0) {
    full->setKeepSymbolsWhenRemoveOverdeterminedElements(checkPassed ? globalKeep : 1);
  }
}

// Marks the full level and installs the keep-symbols hook that applySettingsForTrack calls after
// each track's settings.
const MusicLevel kFullLevel{true, &keepSymbolsAfterSettings};

}  // namespace

// ---- medium level ----

int ZetMatrixMedium::updateMatrixWithMIDIFile(char* path, int* noteCount) {
  // Catches the note count when the caller passes a null noteCount.
  int local = 0;
  return guarded("updateMatrixWithMIDIFile",
                 [&] { return zet::corpus::learnMidiFile(this, path, orLocal(noteCount, &local), kMediumLevel); });
}

int ZetMatrixMedium::updateMatrixWithKERNFile(char* path, int* noteCount) {
  int local = 0;
  return guarded("updateMatrixWithKERNFile",
                 [&] { return zet::corpus::learnKernFile(this, path, orLocal(noteCount, &local), kMediumLevel); });
}

// Each file found is learned through the single-file method, so every file also runs under its own
// guard and counter fallback. noteCount is passed on as given, even when null. The const_cast is
// there because the single-file methods take char*.
int ZetMatrixMedium::updateMatrixWithMIDIFiles(char* directory, int recursive, int* noteCount) {
  return guarded("updateMatrixWithMIDIFiles", [&] {
    return zet::corpus::learnMusicFolder(directory, recursive, noteCount, MusicFileKind::kMidi,
                                        [this](const char* path, int* notes) {
                                          return updateMatrixWithMIDIFile(const_cast<char*>(path), notes);
                                        });
  });
}

int ZetMatrixMedium::updateMatrixWithKERNFiles(char* directory, int recursive, int* noteCount) {
  return guarded("updateMatrixWithKERNFiles", [&] {
    return zet::corpus::learnMusicFolder(directory, recursive, noteCount, MusicFileKind::kKern,
                                        [this](const char* path, int* notes) {
                                          return updateMatrixWithKERNFile(const_cast<char*>(path), notes);
                                        });
  });
}

// ---- full level ----

int ZetMatrix::updateMatrixWithMIDIFile(char* path, int* noteCount) {
  // Same as the medium method, but kFullLevel adds the full level's message texts, description and
  // keep-symbols hook.
  int local = 0;
  return guarded("updateMatrixWithMIDIFile",
                 [&] { return zet::corpus::learnMidiFile(this, path, orLocal(noteCount, &local), kFullLevel); });
}

int ZetMatrix::updateMatrixWithKERNFile(char* path, int* noteCount) {
  int local = 0;
  return guarded("updateMatrixWithKERNFile",
                 [&] { return zet::corpus::learnKernFile(this, path, orLocal(noteCount, &local), kFullLevel); });
}

// Dispatches to ZetMatrix::updateMatrixWithMIDIFile, so every file in the folder is learned with
// the full level's settings.
int ZetMatrix::updateMatrixWithMIDIFiles(char* directory, int recursive, int* noteCount) {
  return guarded("updateMatrixWithMIDIFiles", [&] {
    return zet::corpus::learnMusicFolder(directory, recursive, noteCount, MusicFileKind::kMidi,
                                        [this](const char* path, int* notes) {
                                          return updateMatrixWithMIDIFile(const_cast<char*>(path), notes);
                                        });
  });
}

int ZetMatrix::updateMatrixWithKERNFiles(char* directory, int recursive, int* noteCount) {
  return guarded("updateMatrixWithKERNFiles", [&] {
    return zet::corpus::learnMusicFolder(directory, recursive, noteCount, MusicFileKind::kKern,
                                        [this](const char* path, int* notes) {
                                          return updateMatrixWithKERNFile(const_cast<char*>(path), notes);
                                        });
  });
}
