// The piano roll of a MIDI file, drawn for a musician to read: a title and a legend naming the
// instrument of every channel that plays, then the piece in systems of whole bars stacked as on a
// page, each with its pitch labels, numbered bar lines and a time axis; one colour per channel,
// percussion as diamonds in a lane of its own. As SVG, and rendered from it as PNG.
#pragma once

#include <optional>
#include <string>

namespace zet_tool {

// Where the piece came from, for the title. Whatever is left unset is left out of it.
struct PianoRollCaption {
  std::string model;              // the model file (its name is shown); empty: the MIDI file's name
  int submatrix = -1;             // -1: not shown
  std::string meter;              // "6/8"; empty: the MIDI file's time signature
  std::optional<long long> seed;  // the seed of the draws
};

// The pictures to write; an empty path is not written.
struct PianoRollFiles {
  std::string svg;
  std::string png;
};

// Reads the MIDI file and writes the pictures, each whole or not at all; both are drawn in memory
// before either is written, so that a picture that cannot be rendered leaves both files as they
// were. Returns the number of notes drawn; ToolError when the MIDI file cannot be read or a
// picture cannot be rendered or written.
int writePianoRoll(const std::string& midiPath, const PianoRollFiles& files, const PianoRollCaption& caption = {});

// The SVG alone, titled by the MIDI file's name.
inline int writePianoRoll(const std::string& midiPath, const std::string& svgPath) {
  return writePianoRoll(midiPath, PianoRollFiles{svgPath, ""});
}

}  // namespace zet_tool
