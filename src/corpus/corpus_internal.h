// Helpers shared by the source files of the corpus folder.
#pragma once

#include <string>
#include <vector>

class ZetFileNameList;

namespace zet::corpus {

// Appends the full paths of a directory's entries in enumeration order. False (after a message,
// with what was read so far appended) when the directory cannot be read.
bool listDirectory(const std::string& directory, std::vector<std::string>* entries);

// The walk behind the get...FilesInFilePath collectors (see ZetFileNameList.h).
void collectFiles(const char* path, bool recursive, bool (*matches)(const char*), ZetFileNameList* list);

}  // namespace zet::corpus
