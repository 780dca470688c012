// The music files of a folder as a sorted list of paths (for the folder variants of the music
// operations).
#pragma once

#include <string>
#include <vector>

namespace zet::corpus {

enum class MusicFileKind { kMidi, kKern };

// The paths of the MIDI or kern files under `path` (descending into subfolders when recursive), in
// the byte order of their paths, so that every machine learns a folder in the same order. A folder
// reached a second time through a symbolic link is entered once; an unreadable folder is skipped
// with a message. Empty when nothing matches or memory runs out. Never throws.
std::vector<std::string> listMusicFiles(const std::string& path, bool recursive, MusicFileKind kind);

}  // namespace zet::corpus
