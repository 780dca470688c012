/*
 * Builds a title from the caption and writes the piano roll pictures of one MIDI file. It checks
 * the output folders first, reads the file into a piece, and draws that piece once into a picture
 * that both outputs share. The PNG is rendered into memory before any file is written, and then
 * the SVG and the PNG are written.
 */
#include "piano_roll.h"

#include <filesystem>

#include "model_file.h"
#include "piano_roll_piece.h"
#include "piano_roll_png.h"
#include "piano_roll_svg.h"
#include "temporary_file.h"

namespace zet_tool {
namespace {

// Uses the model name when one is set, else the MIDI file name, then adds the submatrix, the meter
// and the seed. For example, model "a/b.zet", submatrix 3, no meter, no seed and a 6/8 piece give
// "b.zet, submatrix 3, 6/8".
std::string titleOf(const PianoRollCaption& caption, const std::string& midiPath, const RollPiece& piece) {
  std::string title = std::filesystem::path(caption.model.empty() ? midiPath : caption.model).filename().string();
  if (caption.submatrix >= 0) title += ", submatrix " + std::to_string(caption.submatrix);
  title += ", " + (caption.meter.empty() ? std::to_string(piece.numerator) + "/" + std::to_string(piece.denominator)
                                         : caption.meter);
  if (caption.seed) title += ", seed " + std::to_string(*caption.seed);
  return title;
}

}  // namespace

int writePianoRoll(const std::string& midiPath, const PianoRollFiles& files, const PianoRollCaption& caption) {
  if (!files.svg.empty()) requireParentFolder(files.svg, "piano roll");
  if (!files.png.empty()) requireParentFolder(files.png, "piano roll");
  const RollPiece piece = readRollPiece(midiPath);
  const RollPicture picture = drawPianoRoll(piece, titleOf(caption, midiPath, piece));
  // Rendering comes before both writes: if the PNG were rendered after the SVG was written, a
  // failed render would leave a new SVG next to an old PNG.
  const std::string png = files.png.empty() ? std::string() : renderPng(picture, files.png);
  if (!files.svg.empty()) writeWholeFile(files.svg, picture.svg, "piano roll");
  if (!files.png.empty()) writeWholeFile(files.png, png, "piano roll");
  return static_cast<int>(piece.notes.size());
}

}  // namespace zet_tool
