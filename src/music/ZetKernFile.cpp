// Reading kern files: the syntax pass, then the conversion pass into a fresh track list.
#include <cstdio>
#include <new>

#include "frame/internal/input_file.h"
#include "music/kern_reader.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/music/ZetKern.h"

// Thread-local state for the conversion pass: the list being filled, its current track and that
// track's index. -1 and null mean no list; a list's destructor resets them when it is the one
// recorded.
thread_local int globalKernTrackID = -1;
thread_local ZetKernTrackList* globalKernTrackList = nullptr;
thread_local ZetKernObjectTrack* globalKernObjectTrack = nullptr;

ZetKernFile::~ZetKernFile() = default;

int ZetKernFile::readKernObjectsFromFileWithPath(ZetKernTrackList* trackList, const char* path) {
  if (trackList == nullptr || path == nullptr) return 0;
  bool refused = false;
  FILE* file = zet::openInputWithin(path, kZetMaxKernFileBytes, "error readKernObjectsFromFileWithPath", &refused);
  if (file == nullptr) {
    if (!refused) dbPrintf(0, "error readKernObjectsFromFileWithPath: cannot open %s\n", path);
    return 0;
  }
  // A positive result from the syntax pass rejects the file before the list is touched; the file
  // is then rewound for the conversion pass.
  if (zetCheckHumdrumSyntax(file) > 0) {
    fclose(file);
    return 0;
  }
  rewind(file);
  // init discards the list's tracks and creates a fresh first track, so conversion always starts
  // at index 0. Out of memory returns -1, distinct from the 0 of a rejected file.
  if (!trackList->init()) {
    dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
    fclose(file);
    return -1;
  }
  globalKernTrackList = trackList;
  globalKernTrackID = 0;
  globalKernObjectTrack = trackList->getKernTrackAtIndex(0);
  const int result = zetConvertKernRecords(file, globalKernObjectTrack);
  fclose(file);
  return result;
}

int ZetKernFile::writeKernObjectsToFileWithPath(ZetKernTrackList*, const char*) { return 0; }

ZetKernFile* createZetKernFile() { return new (std::nothrow) ZetKernFile(); }
void deleteZetKernFile(ZetKernFile* file) { delete file; }
