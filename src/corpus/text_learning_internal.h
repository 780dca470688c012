// The procedures of text learning shared by the medium and the full level. The levels differ in
// the step that learns one run of text, in the settings check of a file's submatrix and in what
// follows a learned file (the full level may go on to its symbol level); TextLevel carries those.
#pragma once

#include <vector>

#include "zetmatrix/model/ZetMatrixMedium.h"

namespace zet::corpus {

class TextLevel {
 public:
  virtual ~TextLevel() = default;
  // Learns n items into the current submatrix (one sentence or the whole text).
  virtual int learnRun(int* text, int n) = 0;
  // The level's updateMatrixWithLongANSISequence (for a whole file).
  virtual int learnText(int* text, int n) = 0;
  // Checks the global settings for a text submatrix; true when they may be applied.
  virtual bool globalSettingsFit() = 0;
  // Called after the settings of the file's submatrix were applied (defaultsApplied: the text
  // profile's defaults rather than the global parameters).
  virtual void afterSettings(bool /*defaultsApplied*/) {}
  // Called after a file was learned with result > 0; returns the file's result.
  virtual int afterFileLearned(int* /*items*/, int /*n*/, int result) { return result; }
};

// Reads up to maxBytes (all when maxBytes <= 0) bytes of a regular file into items (one int per
// byte, 0-255); *fileLength receives the file's length. False (after a message naming the file
// when report is true) when it cannot be read whole.
bool readTextFile(const char* path, int maxBytes, std::vector<int>* items, long long* fileLength, bool report);

// 2 when " is " occurs more often than " ist " (non-overlapping counts), 1 when " ist " occurs
// more often, 0 when both counts are equal.
int languageOfItems(const int* items, long long n);

// updateMatrixWithLongANSISequence around the level's learning step.
int learnTextSequence(ZetMatrixMedium* matrix, int* text, int n, TextLevel& level);

// updateMatrixWithANSIFile: learns a file into the submatrix of its language. language 0 takes the
// global language, and the guess from the file when that is 0 too.
int learnTextFile(ZetMatrixMedium* matrix, char* path, int* byteCount, int maxBytes, int language,
                  TextLevel& level);

// updateMatrixWithANSIFiles: every text file under path in byte order of the paths, each with
// learnOne(file, &bytes); the bytes are summed into *byteCount. Returns 1.
template <typename LearnOne>
int learnTextFiles(const char* caller, char* path, int recursive, int* byteCount, LearnOne learnOne);

// The first submatrix with that matrix type, language and preprocessing type, or -1.
int matrixIDForLanguage(ZetMatrixMedium* matrix, int matrixType, int language, int preProcessingType);

}  // namespace zet::corpus

#include "corpus/text_files_walk.inl"
