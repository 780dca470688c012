// Writing what a MIDI submatrix composes: the kernel's initial values, then `count` drawn items,
// as notes of a format 1 Standard MIDI file with the submatrix's time signature.
//
// An item that cannot be rendered (a start before the previous note, a pitch outside 0 .. 127, a
// negative duration, a sound family outside 0 .. 255, a time beyond the writable range) yields no
// note: it is repaired in place and the kernel starts again from it, and generation goes on. The
// file is written under a temporary name beside the target and renamed into place only when it
// was written whole.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "corpus/music_ingestion.h"
#include "frame/internal/whole_file_writer.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/model/matrix_types.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiTrackList.h"

namespace {

constexpr int kQuarter = 3072;
constexpr int kWholeNote = 12288;
// Note times stay below this so that every sum of a start, an offset and a duration fits an int.
constexpr long long kLatestQuanta = 1LL << 30;

struct TrackListDeleter {
  void operator()(ZetMidiTrackList* list) const { deleteZetMidiTrackList(list); }
};

bool isMidiType(int type) {
  return type == ZetMatrixTypeMIDINoteAndQuanta || type == ZetMatrixTypeMIDITriple_NDMT ||
         type == ZetMatrixTypeMIDIGMQuadruple_NDMTS;
}


bool addMeta(ZetMidiEventTrack* track, int eventType, int byteCount, const unsigned char (&bytes)[4],
             float floatValue = 0.0f) {
  ZetMidiEvent* e = createZetMidiEvent();
  if (e == nullptr) return false;
  e->initWith(0, bytes[0], bytes[1], bytes[2], bytes[3]);
  e->setByteCount(byteCount);
  e->setEventType(eventType);
  e->setFloatValue(floatValue);
  if (track->addMidiEvent(e)) return true;
  deleteZetMidiEvent(e);
  return false;
}

// The smallest n with 2^n >= denominator (0 below 2).
unsigned char denominatorExponent(int denominator) {
  unsigned char n = 0;
  while (denominator >= 2 && (1 << n) < denominator && n < 30) ++n;
  return n;
}

bool addNote(ZetMidiObjectTrack* track, long long start, long long end, int pitch, int channel, int soundID) {
  ZetMidiObject* o = createZetMidiObject();
  if (o == nullptr) return false;
  o->initWithNote(static_cast<int>(start), static_cast<int>(end), static_cast<unsigned char>(pitch), 100,
                  static_cast<unsigned char>(channel));
  o->setReleaseVelocity(101);
  o->setSoundID(static_cast<unsigned char>(soundID));
  if (track->addMidiObject(o)) return true;
  deleteZetMidiObject(o);
  return false;
}

// The settings check of the output, in order; 1 when the submatrix can be rendered, else the code.
int checkOutputSettings(ZetMatrixMedium* m) {
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
  const int id = m->getCurrentMatrixID();
  if (info == nullptr || id < 0 || id >= m->getMaxNumberOfMatrices()) return 0;
  if (!isMidiType(info->getMatrixType())) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: matrix is not MIDI type. Cannot read MIDI data from other "
                "matrixType: %d\n", info->getMatrixType());
    return -1;
  }
  if (info->getNumberOfWriteElements() <= 0) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: matrix is empty!\n");
    return -2;
  }
  const int preprocessing = info->getPreProcessingType();
  if (zet::corpus::itemSizeForPreprocessing(preprocessing) == 0) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: matrix has wrong preProcessingType: %d\n", preprocessing);
    return -3;
  }
  // The item layout must also fit the preprocessing type: the renderer reads that many values.
  if (info->getAllowLargeIndices() != 0 || info->getIsPhraseMatrix() != 1 || m->getNumberOfMatrices() == 0 ||
      info->getSuccessorMethod() < 1 || info->getSuccessorMethod() > 3 ||
      info->getCoordinateDimension() != zet::corpus::itemSizeForPreprocessing(preprocessing)) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: matrix is corrupted!\n");
    return -4;
  }
  return 1;
}

// The generation proper: fills the object track. false when memory runs out.
bool composeNotes(ZetMatrixMedium* m, int count, ZetMidiObjectTrack* objects, long long bar) {
  const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
  const int c = info->getCoordinateDimension();
  const int preprocessing = info->getPreProcessingType();
  const int familyOfSubmatrix = info->getMidiSoundID();

  // The kernel's initial values come first, as they stand.
  int initialCount = 0, coordinates = 0;
  int** initial = m->createKernelOriginalSequenceInitialValuesObjexVector(&initialCount, &coordinates);
  long long lastInitialStart = 0;
  for (int i = 0; i < initialCount && coordinates == c; ++i) {
    const int* item = initial[i];
    const long long start = item[1];
    long long end = start;
    if (preprocessing == 1003 || preprocessing == 1004) end = start + item[2];
    const bool renderable = start >= 0 && start < kLatestQuanta && end >= start && end < kLatestQuanta &&
                            item[0] >= 0 && item[0] <= 127;
    const int family = preprocessing == 1004 ? item[3] : familyOfSubmatrix;
    if (renderable && !addNote(objects, start, end, item[0], 0, family & 0xFF)) {
      s_Free(initial);
      return false;
    }
    lastInitialStart = start;
  }
  s_Free(initial);

  long long offset = 0, lastStart = 0;
  int channel = 0;
  int item[64];
  for (int i = 0; i < count; ++i) {
    double probability = 0, stopProbability = 0;
    const int* drawn = m->readObjexFromMatrix(&probability, &stopProbability);
    if (drawn != nullptr && preprocessing != 1 && i == 0 && drawn[1] < lastInitialStart) offset = bar;
    if (drawn == nullptr) {
      // The learned sequence ended: what follows starts on the next bar (right after, without bars).
      dbPrintf(2, "readMidiObjexsAndWriteToMidiFile: NULL Midi Object\n");
      offset = preprocessing == 1 ? lastStart : (lastStart / bar + 1) * bar;
      // Each sequence moves to the next channel; channel 9 is the drum channel and never plays
      // pitched notes.
      channel = (channel + 1) & 15;
      if (channel == 9) channel = 10;
      continue;
    }
    for (int x = 0; x < c; ++x) item[x] = drawn[x];
    dbPrintf(5, "succ.Object No. %d: \n", i);
    dbPrintf(5, "(");
    for (int x = 0; x < c; ++x) dbPrintf(5, "%d,", item[x]);
    dbPrintf(5, "),\n");

    const long long start = offset + item[1];
    const long long duration = c >= 3 ? item[2] : 0;
    bool restart = false;
    if (start < lastStart) {
      dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: decreasing quanta value!\n");
      item[1] = static_cast<int>(lastStart > INT_MAX ? INT_MAX : lastStart);
      restart = true;
    } else if (item[0] < 0 || item[0] > 127) {
      dbPrintf(0, item[0] < 0 ? "readMidiObjexsAndWriteToMidiFile: noteNumber <0, resetKernelSequence! \n"
                              : "readMidiObjexsAndWriteToMidiFile: noteNumber >=128, resetKernelSequence! \n");
      item[0] = 65;
      restart = true;
    } else if (c >= 3 && duration < 0) {
      dbPrintf(0, "readMidiObjexsAndWriteToMidiFile warning: negative duration! \n");
      item[2] = 0;
      if (c == 4 ? (item[3] < 0 || item[3] > 255) : familyOfSubmatrix > 255)
        dbPrintf(0, "readMidiObjexsAndWriteToMidiFile warning: illegal soundID: %d ! \n",
                 c == 4 ? item[3] : familyOfSubmatrix);
      restart = true;
    } else if (c == 4 && (item[3] < 0 || item[3] > 255)) {
      dbPrintf(0, "readMidiObjexsAndWriteToMidiFile warning: illegal soundID: %d ! \n", item[3]);
      item[3] = 0;
      restart = true;
    } else if (start >= kLatestQuanta || start + duration >= kLatestQuanta) {
      dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: time %lld beyond the writable range, resetKernelSequence!\n",
               start + duration);
      restart = true;
    }
    if (restart) {
      m->initializeKernelSequenceWithOriginalSequence(item, c, 1);
      continue;
    }
    const int family = c == 4 ? item[3] : familyOfSubmatrix;
    if (!addNote(objects, start, start + duration, item[0], channel, family & 0xFF)) return false;
    lastStart = start;
  }

  // Without durations every note lasts until the next one starts (at least one quantum); the
  // last one a quarter.
  if (c == 2) {
    for (int i = 0; i < objects->getCount(); ++i) {
      ZetMidiObject* o = objects->getMidiObjectAtIndex(i);
      const ZetMidiObject* next = i + 1 < objects->getCount() ? objects->getMidiObjectAtIndex(i + 1) : nullptr;
      long long end = next != nullptr ? static_cast<long long>(next->getStartQuanta()) - 1
                                      : static_cast<long long>(o->getStartQuanta()) + kQuarter;
      if (end < static_cast<long long>(o->getStartQuanta()) + 1) end = static_cast<long long>(o->getStartQuanta()) + 1;
      o->setEndQuanta(static_cast<int>(end));
    }
  }
  return true;
}

int writeMidi(ZetMatrixMedium* m, int count, const char* path) {
  const int check = checkOutputSettings(m);
  if (check != 1) return check;
  if (path == nullptr || path[0] == '\0') {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: could not open midifile %s for writing\n", "(null)");
    return -5;
  }
  zet::WholeFileWriter output(path);
  if (!output.open()) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: could not open midifile %s for writing\n", path);
    return -5;
  }
  ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
  if (info->getSkillOutputLevel() < 2)
    dbPrintf(1, "readMidiObjexsAndWriteToMidiFile: Warning: very low skill outputlevel\n");
  if (info->getLengthOfKernelPreProcessedSequence() == 0)
    dbPrintf(1, "readMidiObjexsAndWriteToMidiFile: Warning: empty kernel sequence, initializing from root\n");

  int numerator = info->getMidiTimeSignatureNom();
  int denominator = info->getMidiTimeSignatureDenom();
  long long bar = 0;
  if (numerator > 0 && denominator > 0 && numerator <= 255 && denominator <= kWholeNote)
    bar = static_cast<long long>(numerator) * kWholeNote / denominator;
  if (bar <= 0) {
    // Also a signature that cannot be written or gives no bar length.
    dbPrintf(0, "getNextOriginalObjecFromMatrix: illegal values for timeSignature, assuming 4/4 time signature...\n");
    numerator = 4;
    denominator = 4;
    bar = kWholeNote;
  }

  std::unique_ptr<ZetMidiTrackList, TrackListDeleter> list(createZetMidiTrackList());
  ZetMidiObjectTrack* objects = createZetMidiObjectTrack();
  ZetMidiEventTrack* events = createZetMidiEventTrack();
  bool ok = list != nullptr && objects != nullptr && events != nullptr;
  if (ok) {
    ok = list->addMidiObjectTrack(objects);
    if (!ok) deleteZetMidiObjectTrack(objects);
    objects = ok ? objects : nullptr;
    const bool eventsAdded = ok && list->addMidiEventTrack(events);
    if (!eventsAdded) deleteZetMidiEventTrack(events);
    ok = eventsAdded;
  } else {
    deleteZetMidiObjectTrack(objects);
    deleteZetMidiEventTrack(events);
  }
  ok = ok && addMeta(events, 88, 4, {static_cast<unsigned char>(numerator), denominatorExponent(denominator), 24, 8});
  ok = ok && addMeta(events, 81, 3, {0, 0, 0, 0}, 120.0f);
  ok = ok && addMeta(events, 89, 2, {0, 0, 0, 0});
  ok = ok && addMeta(events, 2, 4, {'Z', 'E', 'T', 'M'});
  ok = ok && composeNotes(m, count, objects, bar);
  if (!ok) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: out of memory; %s not written\n", path);
    return -5;
  }
  updateEventTrackFromObjectTrack(events, objects);
  dbPrintf(2, "readMidiObjexsAndWriteToMidiFile: number of midi Objects tracks: %d:\n",
           list->getNumberOfMidiObjectTracks());
  if (ZetMidiFile::writeEventsToStream(list.get(), output.file(), path) != 1 || !output.commit()) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: writing %s failed; the file was left as it was\n", path);
    return -5;
  }
  return 1;
}

}  // namespace

int ZetMatrixMedium::readMidiObjexsAndWriteToMidiFile(int count, char* path) {
  try {
    return writeMidi(this, count, path);
  } catch (const std::exception& e) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: %s; file not written\n", e.what());
  } catch (...) {
    dbPrintf(0, "readMidiObjexsAndWriteToMidiFile: unexpected failure; file not written\n");
  }
  return -5;
}
