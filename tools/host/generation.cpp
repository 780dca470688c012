/*
 * Chooses the submatrix a generation draws from and drives the library's generators for it.
 * chooseSubmatrix resolves the selectors through chooseWithoutWords, then, when words are asked
 * for, steps up from a text submatrix to its word level. generateMidiFile and generateItems call
 * startFrom first, which makes the submatrix current, seeds it, resets its kernel, clears its stop
 * flag and may prime it; the draws that follow read that state, so it must come before them. MIDI
 * output is then restyled and read back to count its notes, text goes through composeText, and
 * generateItems loops over single draws.
 */
#include "generation.h"

#include <cstdio>
#include <filesystem>

#include "level_dispatch.h"
#include "library_messages.h"
#include "midi_voicing.h"
#include "model_file.h"
#include "submatrices.h"
#include "temporary_file.h"
#include "text_corpus.h"
#include "text_generation.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_tool {

namespace {

// Declared ahead so that chooseSubmatrix, defined before it, can call it.
int chooseWithoutWords(ZetMatrixMedium* m, const std::string& modelName, const SubmatrixChoice& choice);

}  // namespace

int chooseSubmatrix(ZetMatrixMedium* m, const std::string& modelName, const SubmatrixChoice& choice) {
  const int id = chooseWithoutWords(m, modelName, choice);
  // Without words, or when the chosen id already has a text submatrix below it (it is itself a
  // word level), the id stands as chosen.
  if (!choice.words || textSubmatrixBelow(m, id) >= 0) return id;
  if (!isTextSubmatrix(m->getMatrixMediumInfo(id)))
    throw UsageError("words: submatrix " + std::to_string(id) + " holds " + submatrixKind(m->getMatrixMediumInfo(id)) +
                     "; words come from the word level above a text submatrix");
  // A negative result means the text submatrix has no word level above it.
  const int words = wordSubmatrixOf(m, id);
  if (words < 0)
    throw ToolError(modelName + ": text submatrix " + std::to_string(id) +
                    " has no word level (learn the text into a full-level model with words)");
  return words;
}

bool generatesText(ZetMatrixMedium* m, int id) {
  // A word level counts as text because its words are written out as text.
  return isTextSubmatrix(m->getMatrixMediumInfo(id)) || textSubmatrixBelow(m, id) >= 0;
}

namespace {

// MIDI sub-types 2 and 4 count as chords here; every other MIDI sub-type counts as a single voice.
bool holdsChords(const ZetMatrixMediumInfo* info) { return info->getMidiSubType() == 2 || info->getMidiSubType() == 4; }

// The first MIDI submatrix of the meter (numerator 0: any) and texture ("": chords when there
// are, else any); -1 when there is none.
int midiSubmatrixOf(ZetMatrixMedium* m, const std::vector<int>& ids, int numerator, int denominator,
                    const std::string& texture) {
  // One pass keeps three firsts. Example: ids 3 (single voice, 3/4) and 5 (chords, 3/4), meter 3/4
  // and texture "": first is 3, firstChords 5, firstSingle 3, and 5 is returned; without id 5 it
  // would be 3.
  int first = -1, firstChords = -1, firstSingle = -1;
  for (int id : ids) {
    const ZetMatrixMediumInfo* info = m->getMatrixMediumInfo(id);
    if (!isMidiSubmatrix(info)) continue;
    if (numerator != 0 &&
        (info->getMidiTimeSignatureNom() != numerator || info->getMidiTimeSignatureDenom() != denominator))
      continue;
    if (first < 0) first = id;
    // The reference binds to the slot of this submatrix's texture, so one assignment fills the
    // right first.
    int& ofTexture = holdsChords(info) ? firstChords : firstSingle;
    if (ofTexture < 0) ofTexture = id;
  }
  if (texture == "chords") return firstChords;
  if (texture == "single") return firstSingle;
  return firstChords >= 0 ? firstChords : first;
}

int chooseWithoutWords(ZetMatrixMedium* m, const std::string& modelName, const SubmatrixChoice& choice) {
  // Each given selector adds 1; --submatrix 2 with --meter 3/4 sums to 2 and is refused.
  const int selectors = (choice.submatrix >= 0) + !choice.meter.empty() + (choice.language >= 0);
  if (selectors > 1) throw UsageError("--submatrix, --meter and --language exclude each other");
  if (!choice.texture.empty() && choice.texture != "single" && choice.texture != "chords")
    throw UsageError("--texture: '" + choice.texture + "' is not a texture (single or chords)");
  // A texture may go with a meter, or alone, in which case it chooses among MIDI submatrices of
  // any meter.
  if (!choice.texture.empty() && (choice.submatrix >= 0 || choice.language >= 0))
    throw UsageError("--texture chooses among MIDI submatrices; it does not go with --submatrix or --language");
  const std::vector<int> ids = occupiedSubmatrices(m);
  if (ids.empty()) throw ToolError(modelName + ": the model is empty");
  // Only occupied submatrices qualify, so an ID that exists but is empty is refused like a missing
  // one.
  if (choice.submatrix >= 0) {
    for (int id : ids)
      if (id == choice.submatrix) return id;
    throw ToolError(modelName + ": submatrix " + std::to_string(choice.submatrix) + " is empty or does not exist");
  }
  int numerator = 0, denominator = 0;  // any meter
  if (!choice.meter.empty()) {
    char rest = 0;
    // The trailing %c catches extra characters: "3/4" fills two fields, "3/4x" three and "3" one,
    // and only two is accepted.
    if (std::sscanf(choice.meter.c_str(), "%d/%d%c", &numerator, &denominator, &rest) != 2 || numerator <= 0 ||
        denominator <= 0)
      throw UsageError("--meter: expected a time signature like 3/4, not '" + choice.meter + "'");
  }
  // With a texture but no meter, numerator stays 0, which midiSubmatrixOf reads as any meter.
  if (!choice.meter.empty() || !choice.texture.empty()) {
    const int id = midiSubmatrixOf(m, ids, numerator, denominator, choice.texture);
    if (id >= 0) return id;
    const std::string meter = choice.meter.empty() ? "" : " in " + choice.meter;
    if (choice.texture.empty()) throw ToolError(modelName + ": no MIDI submatrix" + meter);
    // The message names the other texture as the one to try.
    throw ToolError(modelName + ": no MIDI submatrix of " + (choice.texture == "chords" ? "chords" : "a single voice") +
                    meter + " (--texture " + (choice.texture == "chords" ? "single" : "chords") +
                    " chooses the other kind)");
  }
  if (choice.language >= 0) {
    const int id = textSubmatrixForLanguage(m, choice.language);
    if (id < 0) throw ToolError(modelName + ": no text submatrix of language " + std::to_string(choice.language));
    return id;
  }
  // With no selector, the first of the occupied submatrices in the order occupiedSubmatrices
  // returns them.
  return ids.front();
}

}  // namespace

void startFrom(ZetMatrixMedium* m, int id, long long seed, const std::vector<int>& prime) {
  // For a word level, every prime value must be a byte 0 to 255; the bytes become text for
  // startWordsFrom and the function returns without the steps below.
  if (textSubmatrixBelow(m, id) >= 0) {
    // A word level is primed with text: its words are found by the text submatrix below.
    std::string text;
    for (int item : prime) {
      if (item < 0 || item > 255) throw UsageError("prime: a word level is primed with text (bytes)");
      text.push_back(static_cast<char>(item));
    }
    startWordsFrom(m, id, seed, text);
    return;
  }
  m->setCurrentMatrixID(id);
  m->setSuccessorRandomValue(seed);
  m->resetKernelSequence(1);  // afresh from the neutral kernel: the same seed, the same output
  // An earlier generation may have ended just after a draw that set the submatrix's stop flag;
  // left set, it would end this generation's first sequence at once.
  m->setStopFlag(id, 0);
  if (prime.empty()) return;
  const int c = m->getMatrixMediumInfo(id)->getCoordinateDimension();
  // c <= 0 is checked first so the modulo never divides by zero. Example: c = 2 and 5 prime values
  // leave 1 over and are refused; 6 values are three items.
  if (c <= 0 || prime.size() % static_cast<size_t>(c) != 0)
    throw UsageError("prime: " + std::to_string(prime.size()) + " values are not whole items of " + std::to_string(c) +
                     " values (submatrix " + std::to_string(id) + ")");
  std::vector<int> items(prime);  // the library takes a writable sequence, its length in values
  // atItsLevel calls the initializer on the level object that serves this submatrix, passing the
  // length in values.
  const int result = atItsLevel(m, [&](auto* level) {
    return level->initializeKernelSequenceWithOriginalSequence(items.data(), static_cast<int>(items.size()), 1);
  });
  // Called before result is checked, so it also runs when the prime is refused.
  silenceLibrary();
  if (result < 0)
    throw UsageError("prime: submatrix " + std::to_string(id) + " cannot start from it (code " + std::to_string(result) +
                     ")");
}

namespace {

// The notes of a MIDI file as the library reads them; -1 when it cannot be read.
int notesInMidiFile(const std::string& path) {
  ZetMidiTrackList* list = createZetMidiTrackList();
  // notes turns 0 only after a successful read, so -1 marks a file the library could not read.
  int notes = -1;
  if (list != nullptr && ZetMidiFile::readEventsFromFileWithPath(list, path.c_str()) == 1) {
    notes = 0;
    list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, ZetMidiMergeNone);
    for (int t = 0; t < list->getNumberOfMidiObjectTracks(); ++t) {
      const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
      for (int i = 0; i < track->getCount(); ++i) {
        const int type = track->getMidiObjectAtIndex(i)->getType();
        // The comparison adds 1 for each object of type 0 or 1 and 0 for any other.
        notes += type == 0 || type == 1;
      }
    }
  }
  deleteZetMidiTrackList(list);
  return notes;
}

}  // namespace

GeneratedMidi generateMidiFile(ZetMatrixMedium* m, int id, int count, long long seed, const std::string& output,
                               const std::vector<int>& prime, const MidiStyle& style) {
  requireParentFolder(output, "MIDI file");
  startFrom(m, id, seed, prime);
  // The library takes a writable char buffer, so the path is copied and null-terminated.
  std::vector<char> path(output.begin(), output.end());
  path.push_back('\0');
  int result = 0;
  GeneratedMidi written;
  {
    // The messages are gathered only while writing; the scope closes before silenceLibrary runs.
    LibraryMessages messages;
    result = m->readMidiObjexsAndWriteToMidiFile(count, path.data());
    written.reachedLatestTime = messages.mentions("beyond the writable range");
  }
  silenceLibrary();
  // Code -5 is reported as a file write failure; any other code but 1 as a submatrix that cannot
  // compose.
  if (result == -5) throw FileError(output + ": the MIDI file could not be written");
  if (result != 1)
    throw ToolError(output + ": submatrix " + std::to_string(id) + " cannot compose (code " + std::to_string(result) +
                    ")");
  // A submatrix of notes starting together (chords on one channel, or parts on several channels
  // learned as one track) is written one channel per voice, when the library put its pitched
  // notes on one channel (one sound family).
  MidiStyle finish = style;
  const int texture = m->getMatrixMediumInfo(id)->getMidiSubType();
  // voices is set from the submatrix's sub-type, overriding whatever the caller's style held.
  finish.voices = texture == 2 || texture == 4;
  // The file is restyled only when something would change; otherwise it stays as the library wrote
  // it.
  if (finish.voices || finish.tempo > 0 || finish.setKey || finish.program >= 0) {
    try {
      restyleMidiFile(output, finish);
    } catch (...) {
      // The library is silenced before the exception goes on, as on the normal path.
      silenceLibrary();
      throw;
    }
  }
  // Notes are counted in the finished file after restyling; -1 when it cannot be read back.
  written.notes = notesInMidiFile(output);
  silenceLibrary();
  return written;
}

long long generateTextFile(ZetMatrixMedium* m, int id, const TextRequest& request, const std::string& output) {
  requireParentFolder(output, "text");
  // commit is reached only when composeText returns; a throw leaves it uncommitted.
  WholeFileOutput file(output, "text");
  long long size = 0;
  composeText(m, id, request, [&](const std::string& piece) {
    file.write(piece);
    // size adds the bytes of each piece written and is what the caller gets.
    size += static_cast<long long>(piece.size());
  });
  file.commit();
  return size;
}

std::string generateTextBytes(ZetMatrixMedium* m, int id, const TextRequest& request) {
  return composeText(m, id, request);
}

// This overload and the next wrap count, seed and prime in a TextRequest with its second field 0
// and forward.
long long generateTextFile(ZetMatrixMedium* m, int id, int count, long long seed, const std::string& output,
                           const std::vector<int>& prime) {
  return generateTextFile(m, id, TextRequest{count, 0, seed, prime}, output);
}

std::string generateTextBytes(ZetMatrixMedium* m, int id, int count, long long seed, const std::vector<int>& prime) {
  return composeText(m, id, TextRequest{count, 0, seed, prime});
}

std::vector<int> generateItems(ZetMatrixMedium* m, int id, int count, long long seed, const std::vector<int>& prime) {
  const int c = m->getMatrixMediumInfo(id)->getCoordinateDimension();
  startFrom(m, id, seed, prime);
  std::vector<int> items;
  items.reserve(static_cast<size_t>(count) * static_cast<size_t>(c));
  // A sequence end is followed by a new start; two ends in a row mean nothing can be generated.
  bool lastWasEnd = false;
  // Items are counted as whole groups of c values: with c = 3, 6 values are 2 items.
  while (static_cast<int>(items.size() / static_cast<size_t>(c)) < count) {
    double probability = 0, stop = 0;
    const int* item = m->readObjexFromMatrix(&probability, &stop);
    // A null item ends a sequence; one is passed over and the next sequence begins, two in a row
    // throw.
    if (item == nullptr) {
      if (lastWasEnd) {
        silenceLibrary();
        throw ToolError("submatrix " + std::to_string(id) + " cannot generate");
      }
      lastWasEnd = true;
      continue;
    }
    lastWasEnd = false;
    // Copies the item's c values out of the library's buffer.
    items.insert(items.end(), item, item + c);
  }
  silenceLibrary();
  return items;
}

}  // namespace zet_tool
