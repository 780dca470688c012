// A cheap check of a Standard MIDI file's chunk layout before it is learned (private to src/corpus/).
#pragma once

namespace zet_corpus {

// False when the file is cut short: a chunk whose declared length runs past the end of the file, a
// chunk header cut in two, or fewer chunks than the header announces (chunks of other types than
// MTrk count, since the reader skips them and a writer may have counted them). The MIDI reader
// stops quietly at the end of such a file, so without this check the tracks before the cut would
// be learned from a damaged file. Damage inside a chunk (an event length past the chunk's end) is
// the reader's business: it ends that track and goes on, and does not make the file incomplete. True for a file that does not start with "MThd" (the reader refuses
// it with its own message) and for one that cannot be opened.
bool midiFileIsComplete(const char* path);

}  // namespace zet_corpus
