// The names a musician knows the sounds of a MIDI file by: the 128 General MIDI programs and the
// General MIDI percussion keys of channel 10.
#pragma once

#include <string>
#include <vector>

namespace zet_tool {

// The General MIDI name of a program (0-127); "program N" outside that range.
std::string generalMidiProgramName(int program);

// The General MIDI name of a percussion key (35-81, "Acoustic Snare"); "key N" for any other key.
std::string percussionKeyName(int key);

// What a channel (0-15) plays, for the legend: "percussion" for channel 10 (index 9), "no program"
// when it has no program change, else the names of its programs in the order they are set.
std::string channelInstrument(int channel, const std::vector<int>& programs);

}  // namespace zet_tool
