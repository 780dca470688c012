// ZetFileNameList: a growable list of owned path strings, and the collection of MIDI, kern and
// text files of a directory by file-name suffix.
//
// The list starts with capacity 32; adding to a full list multiplies the capacity by 1.618 (the
// product truncated: 32, 51, 82, ...). Entries are zero-terminated strings allocated with malloc
// (s_Malloc); the list owns them and frees them with free.
//
// Directory walks: getDirectoryContent lists one directory in the order the file system
// enumerates it. The get...FilesInFilePath collectors append matching files in walk order; a
// recursive walk uses an explicit stack, enters every directory at most once (so it ends on a tree
// with a symbolic-link loop, and a link that leads out of the tree is followed only once), takes a
// file reached through a link only once, and skips a directory it cannot read with a message.
// Whoever trains a model from the result sorts it first (sortByFunction with ZetCompareFileNames,
// or zetCollectSortedFiles in corpus_files.h), so that learning a folder gives the same matrix on
// every machine.
//
// Invariants:
//  1. 0 <= numberOfFileNames <= internalNumberOfFileNames; slots beyond the count are null.
//  2. Every entry below the count is a non-null string owned by the list.
// Not thread-safe.
#pragma once

#include "zetmatrix/export.h"

class ZET_EXPORT ZetFileNameList {
 public:
  ZetFileNameList();
  ~ZetFileNameList();  // releases the entries and the array
  ZetFileNameList(const ZetFileNameList&) = delete;
  ZetFileNameList& operator=(const ZetFileNameList&) = delete;

  // Capacity 32 (reallocated when it differs), all slots null, count 0. The strings held before
  // are not released (their owner is the caller). 1 done, 0 when memory runs out.
  int init();
  // Appends the pointer; the list takes ownership (malloc'd string). Null is ignored. 1 appended,
  // 0 ignored or out of memory (the string is then released).
  int addFileName(char* path);
  // Releases the string at index and moves the following entries one place down; an index
  // outside the list does nothing.
  void deleteFileNameAtIndex(int index);
  int getCount() const { return _numberOfFileNames; }
  // Null outside the list. The string stays owned by the list.
  char* getFileNameAtIndex(int index) const;
  char** getFileNameList() const { return _fileNameList; }
  void setFileNameList(char** list) { _fileNameList = list; }
  void setNumberOfFileNames(int count) { _numberOfFileNames = count; }
  void setInternalNumberOfFileNames(int count) { _internalNumberOfFileNames = count; }
  int getInternalNumberOfFileNames() const { return _internalNumberOfFileNames; }
  // Releases every string; the count becomes 0, the capacity stays.
  void deleteAllFileNames();

  // 1 when the path's suffix is ".mid", ".MID", ".midi", ".MIDI" (MIDI), ".krn", ".KRN" (kern),
  // ".txt", ".TXT" (text); 0 otherwise (also for mixed case and null).
  int fileIsMidiFile(char* path);
  int fileIsKernFile(char* path);
  int fileIsTextFile(char* path);
  // 1 when the path names an existing directory (links followed), else 0.
  int isDirectory(char* path);
  // A new list with the full paths of the directory's entries ("." and ".." excluded) in
  // enumeration order; null when the path is not an existing directory. A directory that cannot
  // be read gives an empty list and a message. The caller deletes it with deleteZetFileNameList.
  ZetFileNameList* getDirectoryContent(char* path);

  // Append the matching files under path to list (a new list when list is null) and return the
  // list. recursive 0 looks only at path itself or the entries directly inside it; otherwise the
  // walk descends into subdirectories (see the header comment). A path that is not a directory is
  // taken as a file name (appended when its suffix matches, whether or not it exists).
  ZetFileNameList* getMidiFilesInFilePath(char* path, int recursive, ZetFileNameList* list);
  ZetFileNameList* getKernFilesInFilePath(char* path, int recursive, ZetFileNameList* list);
  ZetFileNameList* getTextFilesInFilePath(char* path, int recursive, ZetFileNameList* list);
  ZetFileNameList* getMidiOrKernFilesInFilePath(char* path, int recursive, ZetFileNameList* list);

  // Sorts the entries with compare (given pointers to two entries) unless they are in order
  // already; null does nothing.
  void sortByFunction(int (*compare)(const void*, const void*));

 private:
  bool grow();

  int _numberOfFileNames;
  int _internalNumberOfFileNames;
  char** _fileNameList;
};

// A new empty list of capacity 32 (null when memory runs out).
ZET_EXPORT ZetFileNameList* createZetFileNameList();
// Releases every string, the array and the list; null is ignored.
ZET_EXPORT void deleteZetFileNameList(ZetFileNameList* list);
// Releases the array and the list but not the strings (their owner is elsewhere).
ZET_EXPORT void deleteZetFileNameListOnlyReferences(ZetFileNameList* list);
// qsort comparison of two entries (pointers to char*): strncmp over at most 256 characters; 0
// when either pointer or string is null.
ZET_EXPORT int ZetCompareFileNames(const void* a, const void* b);
// The text from the last "." of the path to its end, at most 9 characters, in a static buffer of
// the calling thread (valid until its next call); empty without a ".".
ZET_EXPORT char* getFileSuffix(char* path);
