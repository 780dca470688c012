// Music data: Standard MIDI files, MIDI events, objects and tracks, and the kern reader.
#pragma once

#include "zetmatrix/music/ZetKern.h"
#include "zetmatrix/music/ZetMidiEvent.h"
#include "zetmatrix/music/ZetMidiFile.h"
#include "zetmatrix/music/ZetMidiObject.h"
#include "zetmatrix/music/ZetMidiTrackList.h"
#include "zetmatrix/music/ZetMidiTracks.h"
#include "zetmatrix/music/gm_sounds.h"
#include "zetmatrix/music/midifile.h"
#include "zetmatrix/music/quantization.h"
