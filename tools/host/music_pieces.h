// A music file read into pieces ready to learn: every usable track of a MIDI or kern file, cut at
// its changes of meter into stretches of one meter, each stretch a piece with the properties that
// choose its submatrix (meter, texture, sound family, item layout). Reading changes no model; the
// settings of the model only choose the item layout and filters.
#pragma once

#include <string>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "meter_map.h"

namespace zet_tool {

// The item layout of a piece: preprocessing type, values per item, matrix type.
struct ItemLayout {
  int preprocessing = 0;
  int values = 0;
  int matrixType = 0;
};

// One note as learned: times in quanta, the start relative to the piece's beginning.
struct PieceNote {
  int note;
  int start;
  int duration;
  int fourth;  // the fourth item value: the sound family (MIDI) or the channel code (kern)
};

// How a piece was played and written, as far as its file says: what its submatrix's generated
// pieces take over (the most frequent among the pieces learned into it).
struct PieceMusic {
  double tempo = 0;     // beats (quarter notes) per minute at the start; 0 when the file states none
  bool hasKey = false;  // the file states a key signature
  int sharps = 0;       // -7 .. 7, flats below 0
  bool minor = false;
  int program = -1;     // MIDI: the track's first General MIDI program off the drum channel; kern: the
                        // program of its spines' instruments (kern_instruments.h); -1 none
};

struct MusicPiece {
  int track = 0;                // track number in the file (1 ...)
  MeterStretch meter{};         // its stretch; begin is what the note starts are relative to
  int subType = 0;              // texture
  int soundID = 0;              // sound family; 0: several
  ItemLayout layout;
  bool quantizeStart = true;    // 2-value kern items keep their start as read
  std::vector<PieceNote> notes;
  PieceMusic music;
};

struct MusicReading {
  std::string refusal;           // why the whole file cannot be learned; empty when it can be read
  int tracks = 0;                // tracks with two or more notes
  long long notes = 0;           // their notes
  bool assumedFourFour = false;  // the file states no meter
  int meterChanges = 0;
  std::vector<MusicPiece> pieces;
  std::vector<std::string> skipped;  // one reason per track or stretch left out ("track 3: only percussion")
};

MusicReading readMidiPieces(ZetMatrixMedium* matrix, const std::string& path);
MusicReading readKernPieces(ZetMatrixMedium* matrix, const std::string& path);

// The piece as parts whose item values stay within maxIndex, the largest index value a submatrix
// takes: a note held longer than that is shortened (a note-off that never came), and a silence
// longer than the largest start step ends a part, the next one starting again in its bar. Almost
// every piece is one part, unchanged.
std::vector<MusicPiece> fitToIndexRange(const MusicPiece& piece, int maxIndex);

// The flat item array of a piece: note, start, and by its layout duration and the fourth value;
// starts and durations quantized by the current submatrix.
std::vector<int> pieceItems(ZetMatrixMedium* matrix, const MusicPiece& piece);

}  // namespace zet_tool
