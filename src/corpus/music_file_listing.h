// The music files of a folder as a sorted list of paths (private to the corpus operations; the
// shared file name lists take its place when both meet).
#pragma once

#include <string>
#include <vector>

namespace zet_corpus {

enum class MusicFileKind { kMidi, kKern };

// True when the path ends in a suffix of that kind: ".mid", ".MID", ".midi", ".MIDI" for MIDI,
// ".krn", ".KRN" for kern (mixed case does not match).
bool hasMusicFileSuffix(const std::string& path, MusicFileKind kind);

// The paths of the matching regular files in `path` (descending into subfolders when recursive),
// sorted bytewise so that every machine learns a folder in the same order. A path that is a file
// is returned alone when its suffix matches. A folder reached a second time through a symbolic
// link is skipped, so a link loop ends; an unreadable folder is skipped with a message. Never throws.
std::vector<std::string> listMusicFiles(const std::string& path, bool recursive, MusicFileKind kind);

}  // namespace zet_corpus
