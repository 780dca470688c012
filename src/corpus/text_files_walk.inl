// learnTextFiles (see text_learning_internal.h): one walk for both levels.
#pragma once

#include "zetmatrix/corpus/corpus_files.h"
#include "zetmatrix/frame/debug.h"

namespace zet::corpus {

template <typename LearnOne>
int learnTextFiles(const char* caller, char* path, int recursive, int* byteCount, LearnOne learnOne) {
  if (byteCount != nullptr) *byteCount = 0;
  ZetFileNameList* files = zetCollectSortedFiles(path, recursive, ZetCorpusFileKind::kText);
  if (files == nullptr) {
    dbPrintf(0, "%s: out of memory while collecting the files of %s\n", caller, path ? path : "(null)");
    return 1;
  }
  const int count = files->getCount();
  if (count == 0)
    dbPrintf(0, "%s: no text files (.txt, .TXT) found in %s\n", caller, path ? path : "(null)");
  long long total = 0;
  int learned = 0;
  for (int i = 0; i < count; ++i) {
    char* file = files->getFileNameAtIndex(i);
    int bytes = 0;
    if (learnOne(file, &bytes) > 0) {
      ++learned;
      total += bytes;
    } else {
      // The file's own message says why; the next file is learned all the same.
      dbPrintf(0, "%s: %s was not learned; going on with the next file\n", caller, file);
    }
  }
  if (count > 0) dbPrintf(1, "%s: %d of %d text files learned (%lld bytes)\n", caller, learned, count, total);
  if (byteCount != nullptr) *byteCount = total > 0x7fffffffLL ? 0x7fffffff : static_cast<int>(total);
  deleteZetFileNameList(files);
  return 1;
}

}  // namespace zet::corpus
