// The instruments a kern file names for its spines, as General MIDI programs.
//
// Kern learning writes a spine's channel where a MIDI file has the sound family, so the channel
// says nothing about the sound: a file's spines name their instruments with tandem
// interpretations instead, an instrument code (*Isoprn, *Icello, *Ipiano) or an instrument class
// (*ICvox, *ICstr). The common ones are mapped to the General MIDI program that sounds most like
// them (voices to the choir, a string class to the string ensemble); a code takes precedence over
// a class. Names (*I"Soprano), abbreviations (*I'S) and groups (*IGsolo) name no sound.
#pragma once

#include <map>
#include <string>

namespace zet_tool {

// The General MIDI program (0 .. 127) of an instrument tandem interpretation ("*Itenor",
// "*ICbras"); -1 for any other token or an instrument without a program here.
int programOfKernInstrument(const std::string& token);

// Per channel (a spine's channel as the kern reader gives it: its column AND 15, or what *Ch sets),
// the program of the instrument its spine names in the interpretation records before the first
// data record; channels whose spine names none are missing. Reading stops at a change of the
// spines (the columns then no longer stand for the same spines). Nothing when the file cannot be
// read.
std::map<int, int> kernProgramsByChannel(const std::string& path);

}  // namespace zet_tool
