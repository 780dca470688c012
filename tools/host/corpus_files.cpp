#include "corpus_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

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

std::vector<CorpusFile> collectCorpusFiles(const std::vector<std::string>& paths, FileKind forced) {
  std::vector<CorpusFile> files;
  for (const std::string& path : paths) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<CorpusFile> found;
      auto options = std::filesystem::directory_options::skip_permission_denied;
      for (auto it = std::filesystem::recursive_directory_iterator(path, options, error);
           !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const FileKind kind = kindOfSuffix(it->path().string());
        if (kind == FileKind::kUnknown || (forced != FileKind::kUnknown && kind != forced)) continue;
        found.push_back({it->path().string(), kind, false});
      }
      if (error) throw FileError(path + ": cannot read the folder: " + error.message());
      if (found.empty()) throw FileError(path + ": no " + std::string(forced == FileKind::kUnknown ? "MIDI, kern or text" : kindName(forced)) + " files in the folder");
      std::sort(found.begin(), found.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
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
