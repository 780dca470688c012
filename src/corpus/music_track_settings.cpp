// The submatrix side of learning a music track: the global item layout, the lookup of a submatrix
// by musical properties, its settings (profile check or defaults) and its description.
#include <cstdio>

#include "corpus/music_ingestion.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/matrix_types.h"

namespace zet::corpus {

// Reads the three global settings, so that storeInto can later write back exactly these values.
GlobalItemLayout GlobalItemLayout::of(ZetMatrixMedium* matrix) {
  GlobalItemLayout layout;
  layout.preprocessing = matrix->getGlobalPreProcessingType();
  layout.coordinateDimension = matrix->getGlobalCoordinateDimension();
  layout.matrixType = matrix->getGlobalMatrixType();
  return layout;
}

// Writes the three remembered values back. GlobalLayoutRestorer calls this from its destructor on
// every exit from a track.
void GlobalItemLayout::storeInto(ZetMatrixMedium* matrix) const {
  matrix->setGlobalPreProcessingType(preprocessing);
  matrix->setGlobalCoordinateDimension(coordinateDimension);
  matrix->setGlobalMatrixType(matrixType);
}

// 0 means the type has no MIDI item layout. updateMatrixWithLongMIDISequence then skips its
// coordinate check, and keepSymbolsAfterSettings leaves the flag alone.
int itemSizeForPreprocessing(int preprocessing) {
  switch (preprocessing) {
    case 1:
    case 1002:
      return 2;
    case 1003:
      return 3;
    case 1004:
      return 4;
    default:
      return 0;
  }
}

// The first warning differs by level: the full level names the preprocessing type, and the medium
// level names the global coordinate dimension. Both levels then print the same skip line.
void reportNoItemLayout(const char* operation, int preprocessing, int globalCoordinates, int track,
                        const std::string& path, const MusicLevel& level) {
  if (level.full)
    dbPrintf(0, "%s: warning: suspicious preprocessingType: %d\n", operation, preprocessing);
  else
    dbPrintf(0, "%s: warning: suspicious coordDimension, should 2 be 3!: %d\n", operation, globalCoordinates);
  dbPrintf(0, "%s: preprocessing type %d has no MIDI item layout (set a MIDI profile with "
              "setGlobalDefaultMatrixPropertiesFor...); track %d of %s skipped\n",
           operation, preprocessing, track, path.c_str());
}

namespace {

// One profile per MIDI preprocessing type, with the names its failed check is reported under.
struct TrackProfile {
  int preprocessing;
  // A check counts as passed only when it returns exactly 1.
  int (ZetMatrixMedium::*checkGlobal)();
  // Takes the update file name as a mutable char*, which is why applySettingsForTrack copies the
  // path into a std::string first.
  int (ZetMatrixMedium::*setDefaults)(char*);
  const char* midiCheckName;      // both levels
  const char* kernCheckName;      // medium level
  const char* fullKernCheckName;  // full level
};

// One entry for each type that itemSizeForPreprocessing gives a nonzero size. The three names are
// identical for 1 and 1002 and differ for 1003 and 1004 when the source is kern.
const TrackProfile kTrackProfiles[] = {
    {1, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta,
     "checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta",
     "checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta",
     "checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta"},
    {1002, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta,
     "checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta",
     "checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta",
     "checkGlobalMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta"},
    {1003, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsTriple_NDMT,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsTriple_NDMT,
     "checkGlobalMatrixPropertiesForMIDIElementsTriple_NDMT", "checkGlobalMatrixPropertiesForMIDIElementsTriple_NDMT",
     "checkGlobalMatrixPropertiesForMIDIElementsMidiTriple_NDMT"},
    {1004, &ZetMatrixMedium::checkGlobalMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS,
     &ZetMatrixMedium::setDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS,
     "checkGlobalMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS",
     "checkGlobalMatrixPropertiesForMIDIElementsGMQuadruple",
     "checkGlobalMatrixPropertiesForMIDIElementsMidiGMQuadruple_NDMTs"},
};

// Linear search over the four entries. Null for any other type, for example 1000, which sends
// applySettingsForTrack down its unchecked path.
const TrackProfile* profileFor(int preprocessing) {
  for (const TrackProfile& p : kTrackProfiles)
    if (p.preprocessing == preprocessing) return &p;
  return nullptr;
}

}  // namespace

void applySettingsForTrack(ZetMatrixMedium* matrix, int preprocessing, const char* path, MusicSource source,
                           const MusicLevel& level) {
  // Read before anything is checked or applied, so the hook receives the global flag as it stood
  // when the call began.
  const int globalKeep = matrix->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements();
  const TrackProfile* profile = profileFor(preprocessing);
  // No profile: the global parameters are applied unchecked, and the early return means
  // afterSettings is not called for such types.
  if (profile == nullptr) {
    matrix->applyGlobalMatrixProperties();
    return;
  }
  bool passed = (matrix->*profile->checkGlobal)() == 1;
  // The full level's 2- and 3-value profiles also need a valid global keep-symbols flag.
  if (level.full && preprocessing != 1004) passed = passed && (globalKeep == 0 || globalKeep == 1);
  // Passed: the checked global parameters become the submatrix's settings.
  if (passed) {
    matrix->applyGlobalMatrixProperties();
  } else {
    // A MIDI source always reports midiCheckName. A kern source reports fullKernCheckName at the
    // full level and kernCheckName at the medium level.
    const bool kern = source == MusicSource::kKern;
    const char* name = !kern ? profile->midiCheckName : (level.full ? profile->fullKernCheckName : profile->kernCheckName);
    dbPrintf(0, "%s: %s() failed. Applying default values\n",
             kern ? "updateMatrixWithKernFile" : "updateMatrixWithMidiFile", name);
    // A null path becomes an empty name. data() on a non-const std::string yields the char* that
    // setDefaults needs.
    std::string name_of_update_file(path != nullptr ? path : "");
    (matrix->*profile->setDefaults)(name_of_update_file.data());
  }
  // Called whether the check passed or the defaults were applied; passed tells the hook which.
  if (level.afterSettings != nullptr) level.afterSettings(matrix, preprocessing, passed, globalKeep);
}

// Kern text is the same at both levels. The MIDI text differs between levels only in spacing and
// one parenthesis, and 64 fills the %d.
std::string describeSource(MusicSource source, const MusicLevel& level) {
  const char* format = source == MusicSource::kKern
                           ? "Producer: %d-Bit Windows, (CPP-Version), KERN Data read from File ***************"
                           : (level.full ? "Producer: %d-Bit Windows, CPP-Version), MIDI Data read from File ***************"
                                         : "Producer: %d-Bit Windows,  (CPP-Version), MIDI Data read from File ***************");
  // Large enough for each format once 64 is inserted; snprintf would truncate anything longer.
  char text[128];
  std::snprintf(text, sizeof text, format, 64);
  return text;
}

// Zero subType, musicStyle or soundID act as wildcards in the lookup. Without a match the next
// free ID is used, and the matrix count only grows. Example: free ID 5 with 3 matrices sets the
// count to 6, while free ID 1 with 3 matrices leaves it at 3.
int chooseSubmatrixForTrack(ZetMatrixMedium* matrix, int matrixType, int numerator, int denominator, int subType,
                            int musicStyle, int soundID) {
  int id = matrix->getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(matrixType, numerator,
                                                                                   denominator, subType, musicStyle,
                                                                                   soundID);
  if (id >= 0) return id;
  id = matrix->getNextFreeMatrixID();
  if (id < 0) return -1;
  if (id + 1 > matrix->getNumberOfMatrices()) matrix->setNumberOfMatrices(id + 1);
  return id;
}

}  // namespace zet::corpus

// ---- the lookup and the learning of prepared items (methods of the medium level) ----

int ZetMatrixMedium::getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(int matrixType, int numerator,
                                                                                     int denominator, int subType,
                                                                                     int musicStyle, int soundID) {
  // Only the three MIDI matrix types can be looked up; any other type gives -1 with a message.
  if (matrixType != ZetMatrixTypeMIDINoteAndQuanta && matrixType != ZetMatrixTypeMIDITriple_NDMT &&
      matrixType != ZetMatrixTypeMIDIGMQuadruple_NDMTS) {
    dbPrintf(0, "getMatrixIDForMidiParameters: type %d unexpected\n", matrixType);
    return -1;
  }
  // Scans every slot up to the maximum, not only the occupied count, and returns the first match
  // in ID order. The time signature must match exactly, while a zero in the last three parameters
  // accepts any stored value.
  for (int id = 0; id < getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = getMatrixMediumInfo(id);
    if (info == nullptr || info->getMatrixType() != matrixType) continue;
    if (info->getMidiTimeSignatureNom() != numerator || info->getMidiTimeSignatureDenom() != denominator) continue;
    if (subType != 0 && info->getMidiSubType() != subType) continue;
    if (musicStyle != 0 && info->getMusicStyle() != musicStyle) continue;
    if (soundID != 0 && info->getMidiSoundID() != soundID) continue;
    return id;
  }
  return -1;
}

// Wildcards subType, musicStyle and soundID by passing 0 for each.
int ZetMatrixMedium::getMatrixIDForMidiTimeSignature(int matrixType, int numerator, int denominator) {
  return getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(matrixType, numerator, denominator, 0, 0, 0);
}

int ZetMatrixMedium::getMatrixIDForMidiTimeSignatureAndSubType(int matrixType, int numerator, int denominator,
                                                               int subType) {
  return getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(matrixType, numerator, denominator, subType,
                                                                         0, 0);
}

int ZetMatrixMedium::getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyle(int matrixType, int numerator,
                                                                            int denominator, int subType,
                                                                            int musicStyle) {
  return getMatrixIDForMidiTimeSignatureAndSubTypeAndMusicStyleAndSoundID(matrixType, numerator, denominator, subType,
                                                                         musicStyle, 0);
}

// Validates the current submatrix before learning; each rejection prints a message and returns 0.
int ZetMatrixMedium::updateMatrixWithLongMIDISequence(int* items, int n) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return 0;
  const int type = info->getMatrixType();
  if (type != ZetMatrixTypeMIDINoteAndQuanta && type != ZetMatrixTypeMIDITriple_NDMT &&
      type != ZetMatrixTypeMIDIGMQuadruple_NDMTS) {
    dbPrintf(0, "updateMatrixWithLongMIDISequence: illegal matrixType %d\n", type);
    return 0;
  }
  // Only submatrices with allowLargeIndices 0 are accepted.
  if (info->getAllowLargeIndices() != 0) {
    dbPrintf(0, "updateMatrixWithLongMIDISequence: illegal allowLargeIndices %d\n", info->getAllowLargeIndices());
    return 0;
  }
  const int preprocessing = info->getPreProcessingType();
  const int expected = zet::corpus::itemSizeForPreprocessing(preprocessing);
  const int coordinates = info->getCoordinateDimension();
  // Example: preprocessing 1003 requires coordinate dimension 3. A type with no layout (expected
  // 0) passes with any dimension.
  if (expected != 0 && coordinates != expected) {
    dbPrintf(0, "updateMatrixWithLongMIDISequence: illegal Cdimension %d\n", coordinates);
    return 0;
  }
  // Passes the submatrix's own type, coordinate dimension and preprocessing type, not the global
  // ones.
  return updateMatrixWithLongINTSequenceExt(items, n, type, coordinates, preprocessing, 0);
}
