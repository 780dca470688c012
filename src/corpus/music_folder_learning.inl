// learnMusicFolder: the folder variants of the music file operations.
#pragma once

#include "zetmatrix/frame/debug.h"

namespace zet::corpus {

template <class LearnFile>
int learnMusicFolder(const char* directory, int recursive, int* noteCount, MusicFileKind kind, LearnFile learnFile) {
  int total = 0;
  if (noteCount != nullptr) *noteCount = 0;
  const bool midi = kind == MusicFileKind::kMidi;
  const char* operation = midi ? "updateMatrixWithMIDIFiles" : "updateMatrixWithKERNFiles";
  if (directory == nullptr) {
    dbPrintf(0, "%s: no folder given\n", operation);
    return 0;
  }
  dbPrintf(8, midi ? "GetMidiFilesInPath ..." : "GetKernFilesInPath ...");
  const std::vector<std::string> files = listMusicFiles(directory, recursive != 0, kind);
  dbPrintf(8, midi ? "GetMidiFilesInPath finshed\n" : "GetKernFilesInPath finshed\n");
  dbPrintf(8, midi ? "number of MidiFiles found;: %d\n" : "number of KernFiles found;: %d\n",
           static_cast<int>(files.size()));
  if (files.empty()) {
    dbPrintf(0, "%s: no %s files found in %s (a missing or empty folder?); nothing learned\n", operation,
             midi ? "MIDI" : "kern", directory);
    return 0;
  }
  for (const std::string& file : files) {
    int notes = 0;
    learnFile(file.c_str(), &notes);
    total += notes;
  }
  if (noteCount != nullptr) *noteCount = total;
  return 1;
}

}  // namespace zet::corpus
