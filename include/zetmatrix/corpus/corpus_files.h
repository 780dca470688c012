// The files a corpus learner trains from: every file of a kind under a path, in one fixed order.
#pragma once

#include "zetmatrix/corpus/ZetFileNameList.h"
#include "zetmatrix/export.h"

// kAny takes every entry that is not a folder, for a host that tells the kinds apart itself.
enum class ZetCorpusFileKind { kMidi, kKern, kMidiOrKern, kText, kAny };

// Collects the files of `kind` under `path` (recursive as in ZetFileNameList's collectors) and
// sorts them by their bytes (strcmp: the order of ZetCompareFileNames, with ties beyond 256
// characters broken too), so a folder is learned in the same order on every machine. Returns a new
// list (delete with deleteZetFileNameList), empty when nothing matches; null only when memory runs
// out. Prints nothing of its own beyond the walk's messages.
ZET_EXPORT ZetFileNameList* zetCollectSortedFiles(const char* path, int recursive, ZetCorpusFileKind kind);
