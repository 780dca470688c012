// Sorted listing of music files over std::filesystem.
//
// The walk keeps an explicit stack of folders (depth comes from the input) and a set of the
// canonical paths of folders already entered: a folder met again through a symbolic link, or a
// link pointing back up the tree, is entered only once.
#include "corpus/music_file_listing.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "zetmatrix/frame/debug.h"

namespace zet_corpus {
namespace fs = std::filesystem;

bool hasMusicFileSuffix(const std::string& path, MusicFileKind kind) {
  // Only the text after the last '.' counts, as a suffix of the file name.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string suffix = path.substr(dot);
  if (kind == MusicFileKind::kMidi)
    return suffix == ".mid" || suffix == ".MID" || suffix == ".midi" || suffix == ".MIDI";
  return suffix == ".krn" || suffix == ".KRN";
}

std::vector<std::string> listMusicFiles(const std::string& path, bool recursive, MusicFileKind kind) {
  std::vector<std::string> found;
  try {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      if (hasMusicFileSuffix(path, kind) && fs::is_regular_file(path, error)) found.push_back(path);
      return found;
    }
    std::set<fs::path> entered;
    std::vector<fs::path> pending{fs::path(path)};
    while (!pending.empty()) {
      const fs::path folder = pending.back();
      pending.pop_back();
      const fs::path canonical = fs::canonical(folder, error);
      if (error || !entered.insert(canonical).second) continue;
      fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
      if (error) {
        dbPrintf(0, "listMusicFiles: cannot read folder %s (%s), skipped\n", folder.c_str(), error.message().c_str());
        continue;
      }
      for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const fs::path entry = it->path();
        std::error_code statusError;
        if (fs::is_directory(entry, statusError)) {
          if (recursive) pending.push_back(entry);
        } else if (fs::is_regular_file(entry, statusError) && hasMusicFileSuffix(entry.filename().string(), kind)) {
          found.push_back(entry.string());
        }
      }
      if (error) dbPrintf(0, "listMusicFiles: reading folder %s stopped (%s)\n", folder.c_str(), error.message().c_str());
    }
  } catch (const std::exception& e) {
    // Out of memory or a path the library cannot represent: report what was collected so far.
    dbPrintf(0, "listMusicFiles: %s\n", e.what());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace zet_corpus
