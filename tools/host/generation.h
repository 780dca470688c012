// Generating from a model: choosing the submatrix (by ID, meter or language), a MIDI file, a text
// file or text in memory, or the original items of any submatrix. Every generator is seeded, so the
// same model, submatrix, count and seed give the same result in the tool and in the Python package.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "midi_voicing.h"
#include "text_generation.h"

namespace zet_tool {

// The submatrix to generate from: `submatrix` when it is 0 or more, else a MIDI submatrix of
// `meter` ("3/4") when it is not empty, else the text submatrix of `language` when it is 0 or
// more, else the first non-empty one. At most one of the three may be given (UsageError). With
// `words`, the word level above the chosen text submatrix instead (UsageError when the chosen one
// is not text, ToolError when it has no word level).
//
// Among the MIDI submatrices of a meter, `texture` chooses: "chords" the first that holds notes
// starting together (texture 2, chords on one channel, or 4, parts on several channels learned as
// one track), "single" the first of one voice (any other texture), and "" (the default) the first
// of chords when the meter has one, else the first of the meter: a collection of four-voice pieces
// learns each voice alone and all of them together, and the piece as a whole is what a request
// by meter means. Without a meter, a texture chooses among all MIDI submatrices; it cannot go
// with `submatrix` or `language` (UsageError).
struct SubmatrixChoice {
  int submatrix = -1;
  std::string meter;
  int language = -1;
  bool words = false;
  std::string texture;  // "", "single" or "chords"
};
// ToolError (naming modelName) when the model is empty or the chosen submatrix does not exist.
int chooseSubmatrix(ZetMatrixMedium* matrix, const std::string& modelName, const SubmatrixChoice& choice);
// Whether generation from submatrix `id` writes text: a text submatrix, or a word level above one.
bool generatesText(ZetMatrixMedium* matrix, int id);

// What a generated MIDI file holds: its notes (read back from the file), and whether the piece
// reached the latest time a MIDI file can hold, so that the items drawn after it were left out.
struct GeneratedMidi {
  int notes = 0;
  bool reachedLatestTime = false;
};

// Makes submatrix `id` current and starts its generation afresh with the given seed: from the
// neutral start, or with a prime (whole items of the submatrix's values, C per item, as learned:
// bytes for text) from those items, so that generation goes on from them; a series learned by its
// differences then continues from the prime's last value instead of rebuilding from 0, a text
// from the primed words. A MIDI piece opens with the prime; a text goes on after it. UsageError when the prime is not whole
// items or the submatrix cannot start from it. Every generation below starts here.
void startFrom(ZetMatrixMedium* matrix, int id, long long seed, const std::vector<int>& prime);

// Writes `count` generated items of MIDI submatrix `id` to a Standard MIDI file at path (the kernel
// reset first, so that the same seed gives the same piece whatever was generated before). The
// file gets the tempo, key and program of `style` where it sets them (else 120 bpm, C major and
// the sound family's program), and a submatrix of chords one channel per voice, the highest voice
// on the first channel (midi_voicing.h). ToolError when the submatrix cannot compose, FileError
// when the file cannot be written.
GeneratedMidi generateMidiFile(ZetMatrixMedium* matrix, int id, int count, long long seed, const std::string& path,
                               const std::vector<int>& prime = {}, const MidiStyle& style = {});

// Writes text composed from text submatrix (or word level) `id` as text_generation.h composes it,
// to a text file at path, whole or not at all (through a temporary beside it). Returns the size of
// the file. ToolError when the submatrix cannot generate text, FileError when the file cannot be
// written; either way the file at path is as it was.
long long generateTextFile(ZetMatrixMedium* matrix, int id, const TextRequest& request, const std::string& path);
// The same text in memory.
std::string generateTextBytes(ZetMatrixMedium* matrix, int id, const TextRequest& request);
// `count` bytes (words from a word level).
long long generateTextFile(ZetMatrixMedium* matrix, int id, int count, long long seed, const std::string& path,
                           const std::vector<int>& prime = {});
std::string generateTextBytes(ZetMatrixMedium* matrix, int id, int count, long long seed,
                              const std::vector<int>& prime = {});

// `count` generated original items of submatrix `id` (C values each, C its coordinate dimension),
// in one flat vector. An item that ends a generated sequence is not an item: generation starts
// the next sequence and goes on. ToolError when the submatrix cannot generate.
std::vector<int> generateItems(ZetMatrixMedium* matrix, int id, int count, long long seed,
                               const std::vector<int>& prime = {});

}  // namespace zet_tool
