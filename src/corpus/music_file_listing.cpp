// The music files of a folder, through the shared sorted collection of the file name lists.
#include "corpus/music_file_listing.h"

#include "zetmatrix/corpus/corpus_files.h"

namespace zet::corpus {

std::vector<std::string> listMusicFiles(const std::string& path, bool recursive, MusicFileKind kind) {
  std::vector<std::string> found;
  ZetFileNameList* list = zetCollectSortedFiles(
      path.c_str(), recursive ? 1 : 0, kind == MusicFileKind::kMidi ? ZetCorpusFileKind::kMidi : ZetCorpusFileKind::kKern);
  if (list == nullptr) return found;
  try {
    for (int k = 0; k < list->getCount(); ++k) found.emplace_back(list->getFileNameAtIndex(k));
  } catch (...) {
    found.clear();  // out of memory: nothing is learned rather than part of the folder
  }
  deleteZetFileNameList(list);
  return found;
}

}  // namespace zet::corpus
