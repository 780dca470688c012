// Music data: Standard MIDI files, MIDI events, objects and tracks, and the kern reader.
#pragma once
