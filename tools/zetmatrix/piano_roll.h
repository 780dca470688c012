// The piano roll of a MIDI file as an SVG picture: time runs to the right with a line at every
// bar, pitch goes up with a label at every C, one rectangle (class "note") per note, coloured by
// its channel.
#pragma once

#include <string>

namespace zet_tool {

// Reads the MIDI file and writes the picture to svgPath (whole or not at all). Returns the number
// of notes drawn; ToolError when the MIDI file cannot be read or the picture cannot be written.
int writePianoRoll(const std::string& midiPath, const std::string& svgPath);

}  // namespace zet_tool
