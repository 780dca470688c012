// Matrix types: the kind of material a submatrix holds (getMatrixType / setMatrixType).
//
// The type decides which profile fits a submatrix, how many integers an item has and which
// ingestion and output operations accept it. 0 is unspecific (random read and write of index
// vectors) and has no name of its own.
#pragma once

enum ZetMatrixType : int {
  ZetMatrixTypeMIDINoteAndQuanta = 1,      // MIDI items of 2 values: note number, start
  ZetMatrixTypeIntegerSeries = 2,          // integer series and symbols, 1 value
  ZetMatrixTypeANSIText = 3,               // 8-bit text, 1 value
  ZetMatrixTypeMIDITriple_NDMT = 4,        // MIDI items of 3 values: note number, start, duration
  ZetMatrixTypeMIDIGMQuadruple_NDMTS = 5,  // MIDI items of 4 values, the fourth a General MIDI sound family
};
