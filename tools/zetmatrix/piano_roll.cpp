#include "piano_roll.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include <zetmatrix/zetmatrix.h>

#include "model_file.h"
#include "temporary_file.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

constexpr int kQuantaPerWholeNote = 12288;
constexpr double kPixelsPerQuarter = 24.0;
constexpr double kPixelsPerQuantum = kPixelsPerQuarter / 3072.0;
constexpr int kRowHeight = 6;
constexpr int kLeftMargin = 44;
constexpr int kTopMargin = 10;
// One colour per MIDI channel.
constexpr const char* kChannelColours[16] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                             "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939",
                                             "#8c6d31", "#843c39", "#7b4173", "#3182bd"};
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Note {
  long long start, end;
  int pitch, channel;
};

struct TrackListDeleter {
  void operator()(ZetMidiTrackList* list) const { deleteZetMidiTrackList(list); }
};

}  // namespace

int writePianoRoll(const std::string& midiPath, const std::string& svgPath) {
  requireParentFolder(svgPath, "piano roll");
  std::unique_ptr<ZetMidiTrackList, TrackListDeleter> list(createZetMidiTrackList());
  if (list == nullptr || ZetMidiFile::readEventsFromFileWithPath(list.get(), midiPath.c_str()) != 1)
    throw ToolError(midiPath + ": cannot read the generated MIDI file for the piano roll");
  int numerator = 4, denominator = 4;
  if (list->getMidiTimeSignatureFromTrackList(&numerator, &denominator) == 0 || numerator <= 0 || denominator <= 0) {
    numerator = 4;
    denominator = 4;
  }
  list->updateMIDIObjectTracksFromMIDIEventTracks(nullptr, nullptr, ZetMidiMergeNone);
  std::vector<Note> notes;
  for (int t = 0; t < list->getNumberOfMidiObjectTracks(); ++t) {
    const ZetMidiObjectTrack* track = list->getMidiObjectTrackAtIndex(t);
    for (int i = 0; track != nullptr && i < track->getCount(); ++i) {
      const ZetMidiObject* o = track->getMidiObjectAtIndex(i);
      if (o == nullptr || (o->getType() != 1 && o->getType() != 0)) continue;
      notes.push_back({o->getStartQuanta(), std::max(o->getEndQuanta(), o->getStartQuanta() + 1), o->getNoteNumber(),
                       o->getChannel() & 15});
    }
  }
  int low = 60, high = 72;
  long long end = kQuantaPerWholeNote;
  for (const Note& n : notes) {
    low = std::min(low, n.pitch);
    high = std::max(high, n.pitch);
    end = std::max(end, n.end);
  }
  low = low / 12 * 12;
  high = high / 12 * 12 + 11;
  const long long bar = static_cast<long long>(kQuantaPerWholeNote) * numerator / denominator;
  const double width = kLeftMargin + static_cast<double>(end) * kPixelsPerQuantum + 10;
  const int rows = high - low + 1;
  const double height = kTopMargin * 2 + rows * kRowHeight;
  auto yOf = [&](int pitch) { return kTopMargin + (high - pitch) * kRowHeight; };
  auto xOf = [&](long long quanta) { return kLeftMargin + static_cast<double>(quanta) * kPixelsPerQuantum; };

  std::ostringstream svg;
  svg.setf(std::ios::fixed);
  svg.precision(1);
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
      << "<title>piano roll, " << notes.size() << " notes, " << numerator << '/' << denominator << "</title>\n"
      << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n";
  // Octave bands and labels at every C.
  for (int pitch = low; pitch <= high; ++pitch) {
    const int y = yOf(pitch);
    const int pc = pitch % 12;
    if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10)
      svg << "<rect x=\"" << kLeftMargin << "\" y=\"" << y << "\" width=\"" << width - kLeftMargin << "\" height=\""
          << kRowHeight << "\" fill=\"#f0f0f0\"/>\n";
    if (pc == 0) {
      svg << "<line x1=\"" << kLeftMargin << "\" y1=\"" << y + kRowHeight << "\" x2=\"" << width << "\" y2=\""
          << y + kRowHeight << "\" stroke=\"#b0b0b0\" stroke-width=\"0.5\"/>\n";
      svg << "<text x=\"4\" y=\"" << y + kRowHeight << "\" font-family=\"sans-serif\" font-size=\"9\">"
          << kNoteNames[pc] << (pitch / 12 - 1) << "</text>\n";
    }
  }
  // Bar lines.
  for (long long t = 0; t <= end; t += bar)
    svg << "<line class=\"bar\" x1=\"" << xOf(t) << "\" y1=\"" << kTopMargin << "\" x2=\"" << xOf(t) << "\" y2=\""
        << height - kTopMargin << "\" stroke=\"#808080\" stroke-width=\"0.7\"/>\n";
  for (const Note& n : notes)
    svg << "<rect class=\"note\" x=\"" << xOf(n.start) << "\" y=\"" << yOf(n.pitch) << "\" width=\""
        << std::max(1.0, static_cast<double>(n.end - n.start) * kPixelsPerQuantum) << "\" height=\"" << kRowHeight - 1
        << "\" fill=\"" << kChannelColours[n.channel] << "\" stroke=\"#202020\" stroke-width=\"0.3\"><title>"
        << kNoteNames[n.pitch % 12] << (n.pitch / 12 - 1) << " channel " << n.channel + 1 << "</title></rect>\n";
  svg << "</svg>\n";

  writeWholeFile(svgPath, svg.str(), "piano roll");
  return static_cast<int>(notes.size());
}

}  // namespace zet_tool
