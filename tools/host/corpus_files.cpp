#include "corpus_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <new>

#include <zetmatrix/zetmatrix.h>

#include "tool_error.h"

namespace zet_tool {

const char* kindName(FileKind kind) {
  switch (kind) {
    case FileKind::kMidi: return "midi";
    case FileKind::kKern: return "kern";
    case FileKind::kText: return "text";
    default: return "auto";
  }
}

FileKind parseKind(const std::string& text) {
  if (text == "midi") return FileKind::kMidi;
  if (text == "kern") return FileKind::kKern;
  if (text == "text") return FileKind::kText;
  if (text == "auto") return FileKind::kUnknown;
  throw UsageError("--kind: unknown kind '" + text + "' (midi, kern, text or auto)");
}

FileKind kindOfSuffix(const std::string& path) {
  std::string suffix = std::filesystem::path(path).extension().string();
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  if (suffix == ".mid" || suffix == ".midi") return FileKind::kMidi;
  if (suffix == ".krn") return FileKind::kKern;
  if (suffix == ".txt") return FileKind::kText;
  return FileKind::kUnknown;
}

namespace {

struct FileNameListDeleter {
  void operator()(ZetFileNameList* list) const { deleteZetFileNameList(list); }
};

// The training files below a folder, by the library's walk: sorted by their bytes, every folder
// entered once however many links lead to it (a link loop ends), so a folder is taken in the order
// the library learns it. The kinds are told apart here, by suffix in any case; only regular files
// (or links to them) are kept.
std::vector<CorpusFile> filesInFolder(const std::string& path, FileKind forced) {
  std::error_code error;
  std::filesystem::directory_iterator probe(path, std::filesystem::directory_options::skip_permission_denied, error);
  if (error) throw FileError(path + ": cannot read the folder: " + error.message());
  std::unique_ptr<ZetFileNameList, FileNameListDeleter> list(zetCollectSortedFiles(path.c_str(), 1, ZetCorpusFileKind::kAny));
  if (list == nullptr) throw std::bad_alloc();
  std::vector<CorpusFile> found;
  for (int i = 0; i < list->getCount(); ++i) {
    const std::string file = list->getFileNameAtIndex(i);
    const FileKind kind = kindOfSuffix(file);
    if (kind == FileKind::kUnknown || (forced != FileKind::kUnknown && kind != forced)) continue;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    found.push_back({file, kind, false});
  }
  if (found.empty()) throw FileError(path + ": no " + std::string(forced == FileKind::kUnknown ? "MIDI, kern or text" : kindName(forced)) + " files in the folder");
  return found;
}

}  // namespace

std::vector<CorpusFile> collectCorpusFiles(const std::vector<std::string>& paths, FileKind forced) {
  std::vector<CorpusFile> files;
  for (const std::string& path : paths) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      const std::vector<CorpusFile> found = filesInFolder(path, forced);
      files.insert(files.end(), found.begin(), found.end());
    } else if (std::filesystem::exists(path, error)) {
      // A device or a pipe may never end (/dev/zero): only regular files are read.
      if (!std::filesystem::is_regular_file(path, error))
        throw FileError(path + ": not a regular file (a device, pipe or socket is not read)");
      const FileKind kind = forced != FileKind::kUnknown ? forced : kindOfSuffix(path);
      if (kind == FileKind::kUnknown)
        throw FileError(path + ": unknown kind of file (use --kind, or a .mid, .midi, .krn or .txt name)");
      files.push_back({path, kind, true});
    } else {
      throw FileError(path + ": no such file or folder");
    }
  }
  return files;
}

}  // namespace zet_tool
