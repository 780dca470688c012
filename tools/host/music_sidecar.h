// How a model's music was played, kept beside the model: the model file holds no tempo, key or
// program, so `learn` writes them per submatrix into "MODEL.music.json" and `generate` reads them.
//
//   {"submatrices": {"3": {"tempo": 96.0, "key": {"sharps": 1, "minor": false}, "program": 19,
//                          "opening": [55, 0, 3072]}}}
//
// Each entry is the most frequent tempo, key signature, program and opening note among the pieces
// learned into that submatrix; a value the training files never stated is left out. The opening
// is a piece's first item as learned (its values: note, start within its bar, and by the item
// layout duration and sound), which a generated piece starts from: the model holds intervals, and
// the opening gives them the pitch, time and length the training pieces started with. Without a
// sidecar (or an entry) a piece is written at 120 bpm in C major with its sound family's program,
// starting from the generator's neutral note. Sidecars of models learned before openings were
// kept have none, and read as before.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "merge_plan.h"
#include "midi_voicing.h"
#include "music_learning.h"

namespace zet_tool {

struct SubmatrixMusic {
  double tempo = 0;  // beats per minute; 0 unknown
  bool hasKey = false;
  int sharps = 0;
  bool minor = false;
  int program = -1;  // -1 unknown
  std::vector<int> opening;  // a learned first item (2 to 4 values); empty unknown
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

// The opening a piece of submatrix `id` starts from: the learned one when it has `values` values
// (the submatrix's item size), else none.
std::vector<int> learnedOpening(const std::map<int, SubmatrixMusic>& entries, int id, int values);

// Gives model `to` the sidecar of model `from` (a copy whose submatrices keep their IDs): a copy
// of it, or none when `from` has none. FileError when it cannot be written.
void copyMusicSidecar(const std::string& from, const std::string& to);

// Adds the entries of a model merged into another, each under the submatrix the merge put its
// counters in (merge_plan.h). A submatrix carried over takes the other's entry; where both models
// held the submatrix, each value stays as the first model has it and is taken from the other only
// where the first has none.
void mergeMusicEntries(std::map<int, SubmatrixMusic>& into, const std::map<int, SubmatrixMusic>& other,
                       const std::map<int, MergedSubmatrix>& plan);

}  // namespace zet_tool
