// The piano roll as SVG text. Its markup names what it shows, so that a program can read it back:
//  - <title> and <text class="title">: the title; <text class="subtitle">: notes, bars, duration;
//  - <g class="legend">: per channel that plays, a swatch in its colour and <text class="instrument">
//    "channel N: instrument" (channels counted from 1);
//  - <g class="system">: one per row of bars, with <text class="pitch"> labels at every C,
//    <text class="bar-number"> over every bar line, <text class="time"> (m:ss) under the axis and,
//    when drums play, <text class="drum"> naming each row of the percussion lane;
//  - <rect class="note">: one per pitched note, where it starts; the part of a note that runs on
//    into the next system is a <rect class="note-continued">;
//  - <polygon class="percussion">: a diamond per note of channel 10, at its onset.
#pragma once

#include <string>

#include "piano_roll_piece.h"

namespace zet_tool {

struct RollPicture {
  std::string svg;
  int width = 0, height = 0;  // in pixels, as the SVG says
};

RollPicture drawPianoRoll(const RollPiece& piece, const std::string& title);

}  // namespace zet_tool
