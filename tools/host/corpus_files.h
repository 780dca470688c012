// The training files named on the command line: files and folders (searched recursively), each
// file with its kind, in the order the library learns a folder (sorted paths).
#pragma once

#include <string>
#include <vector>

namespace zet_tool {

enum class FileKind { kMidi, kKern, kText, kUnknown };

const char* kindName(FileKind kind);
// "midi", "kern", "text" or "auto" (kUnknown); UsageError otherwise.
FileKind parseKind(const std::string& text);
// The kind a file's suffix names (.mid .midi, .krn, .txt; any case), or kUnknown.
FileKind kindOfSuffix(const std::string& path);

struct CorpusFile {
  std::string path;
  FileKind kind;
  bool named;  // named on the command line itself (not found in a folder)
};

// Expands the paths: a file is taken with the forced kind (or its suffix's under kUnknown); a
// folder gives every regular file below it whose suffix is of the forced kind (any known kind under
// kUnknown), found by the library's walk (links followed, every folder entered once) and sorted. ToolError for a missing path, a named file of unknown kind, or a folder
// without training files.
std::vector<CorpusFile> collectCorpusFiles(const std::vector<std::string>& paths, FileKind forced);

}  // namespace zet_tool
