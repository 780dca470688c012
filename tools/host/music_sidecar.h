// How a model's music was played, kept beside the model: the model file holds no tempo, key or
// program, so `learn` writes them per submatrix into "MODEL.music.json" and `generate` reads them.
//
//   {"submatrices": {"3": {"tempo": 96.0, "key": {"sharps": 1, "minor": false}, "program": 19}}}
//
// Each entry is the most frequent tempo, key signature and program among the pieces learned into
// that submatrix; a value the training files never stated is left out. Without a sidecar (or an
// entry) a piece is written at 120 bpm in C major with its sound family's program.
#pragma once

#include <map>
#include <string>

#include "midi_voicing.h"
#include "music_learning.h"

namespace zet_tool {

struct SubmatrixMusic {
  double tempo = 0;  // beats per minute; 0 unknown
  bool hasKey = false;
  int sharps = 0;
  bool minor = false;
  int program = -1;  // -1 unknown
};

std::string musicSidecarPath(const std::string& model);

// The entries of the sidecar of `model`; none when there is no sidecar. ToolError when it exists
// but is not a sidecar (its values are checked: a tempo above 0, a key within seven sharps or
// flats, a program 0 .. 127).
std::map<int, SubmatrixMusic> readMusicSidecar(const std::string& model);

// The most frequent tempo, key and program of a tally (ties to the smallest).
SubmatrixMusic mostFrequent(const MusicTally& tally);

// Writes the sidecar of `model` whole: the entries of `learned` replace those of their submatrices,
// the other entries of `earlier` stay. FileError when it cannot be written.
void writeMusicSidecar(const std::string& model, std::map<int, SubmatrixMusic> earlier,
                       const std::map<int, MusicTally>& learned);

// The style a piece of submatrix `id` takes from the entries: its tempo, key and program; a
// default style (the file as the library writes it) when there is no entry.
MidiStyle learnedStyle(const std::map<int, SubmatrixMusic>& entries, int id);

// Gives model `to` the sidecar of model `from` (a copy whose submatrices keep their IDs): a copy
// of it, or none when `from` has none. FileError when it cannot be written.
void copyMusicSidecar(const std::string& from, const std::string& to);

}  // namespace zet_tool
