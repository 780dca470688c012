/*
 * Builds the piano roll's SVG text from a RollPiece. drawPianoRoll creates a Drawing, whose
 * constructor works out the layout, the legend entries, the subtitle, whether clock labels need
 * tenths and the picture width. draw then places the legend, which fixes the header height, writes
 * the header, and draws each system (row of bars) from top to bottom. Each system draws pitch rows
 * and the drum lane, then time lines through drawTime and notes through drawNotes. The note cursor
 * and the carried list persist from system to system, so systems must be drawn in order and draw
 * run once per Drawing.
 */
#include "piano_roll_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <zetmatrix/zetmatrix.h>

#include "piano_roll_instruments.h"
#include "piano_roll_layout.h"

namespace zet_tool {
namespace {

// One colour per MIDI channel, neighbours far apart.
constexpr const char* kChannelColours[16] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                             "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939",
                                             "#8c6d31", "#843c39", "#7b4173", "#3182bd"};
constexpr double kMargin = 12;
constexpr double kTitleFont = 16, kSubtitleFont = 11, kLegendFont = 11, kLabelFont = 9;
constexpr double kLegendTop = 52, kLegendRow = 18;

// Escapes the four characters that are significant in XML text and in double-quoted attributes,
// and turns bytes below 0x20 into '?'. A title "A<B" becomes "A&lt;B". Bytes of 0x80 and above
// pass through unchanged.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;  // no control character is XML
    }
  }
  return out;
}

// An estimate rather than a measurement: bytes times font size times kCharWidthPerFontPixel. It is
// used to widen the picture and to wrap the legend, and a multi-byte character counts once per
// byte.
double textWidth(const std::string& text, double font) {
  return static_cast<double>(text.size()) * font * kCharWidthPerFontPixel;
}

// "1:05", or "1:05.5" when the labels need tenths to tell bars apart.
std::string clock(double seconds, bool tenths) {
  char text[32];
  if (tenths) {
    // Rounds to tenths first, then splits: 65.46 s gives t = 655, printed as 1:05.5. Rounding
    // first also carries 59.96 s to 1:00.0.
    const long long t = std::llround(seconds * 10);
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", t / 600, t / 10 % 60, t % 10);
  } else {
    // Whole seconds round the same way, so 59.6 s prints as 1:00.
    const long long s = std::llround(seconds);
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

// Corner points of a diamond centred at (x, y), in the order top, right, bottom, left, with one
// decimal each. The arguments (10, 20, 4, 3) give "10.0,17.0 14.0,20.0 10.0,23.0 6.0,20.0".
std::string diamond(double x, double y, double halfWidth, double halfHeight) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << x << ',' << y - halfHeight << ' ' << x + halfWidth << ',' << y << ' ' << x << ',' << y + halfHeight << ' '
      << x - halfWidth << ',' << y;
  return out.str();
}

struct LegendEntry {
  int channel;
  std::string text;
};

class Drawing {
 public:
  Drawing(const RollPiece& piece, const std::string& title) : _piece(piece), _layout(layoutRoll(piece)), _title(title) {
    _svg.setf(std::ios::fixed);
    _svg.precision(1);
    // The legend lists only channels with at least one note, in channel order. Each entry names
    // the instrument that channelInstrument derives from that channel's program list.
    bool plays[16] = {};
    for (const RollNote& n : piece.notes) plays[n.channel] = true;
    for (int c = 0; c < 16; ++c)
      if (plays[c]) _legend.push_back({c, "channel " + std::to_string(c + 1) + ": " + channelInstrument(c, piece.programs[c])});
    // Needs a non-empty tempo map, which readRollPiece guarantees. The subtitle gives the opening
    // tempo, with "from" when later changes follow, and the duration is the clock time at the
    // latest note end.
    const double bpm = piece.tempi.front().bpm;
    _subtitle = std::to_string(piece.notes.size()) + (piece.notes.size() == 1 ? " note, " : " notes, ") +
                std::to_string(_layout.bars) + (_layout.bars == 1 ? " bar, " : " bars, ") +
                clock(piece.secondsAt(piece.end), false) + (piece.tempi.size() > 1 ? " from " : " at ") +
                std::to_string(std::lround(bpm)) + " bpm";
    // Times in whole seconds when every bar starts on one.
    for (int b = 0; b < _layout.bars && !_tenths; ++b) {
      // Stops at the first bar that starts more than a millisecond off a whole second. For
      // example, 3/4 at 100 bpm puts bar 2 at 1.8 s, so every label shows tenths.
      const double s = piece.secondsAt(b * _layout.bar);
      _tenths = std::fabs(s - std::round(s)) > 0.001;
    }
    // The width is the largest of the layout, the title and the subtitle (each with margins) and a
    // 320-pixel floor, so a long title widens the picture.
    _width = std::max({_layout.width, std::ceil(2 * kMargin + textWidth(_title, kTitleFont)),
                       std::ceil(2 * kMargin + textWidth(_subtitle, kSubtitleFont)), 320.0});
  }

  RollPicture draw() {
    // Legend rows first: the header's height depends on them.
    std::ostringstream legend;
    legend.setf(std::ios::fixed);
    legend.precision(1);
    double x = kMargin, y = kLegendTop;
    for (const LegendEntry& e : _legend) {
      // An entry is a 10-pixel swatch, a 6-pixel gap, the text and 18 pixels of spacing.
      const double entryWidth = 16 + textWidth(e.text, kLegendFont) + 18;
      // Wraps when an entry would pass the right margin, but never before the first entry of a
      // row, so an entry wider than the picture still gets a row of its own.
      if (x > kMargin && x + entryWidth > _width - kMargin) {
        x = kMargin;
        y += kLegendRow;
      }
      const char* colour = kChannelColours[e.channel];
      // The percussion channel's swatch is a diamond, matching how its notes are drawn.
      if (e.channel == kPercussionChannel)
        legend << "<polygon class=\"swatch\" points=\"" << diamond(x + 5, y + 5, 5, 5) << "\" fill=\"" << colour
               << "\" stroke=\"#202020\" stroke-width=\"0.5\"/>\n";
      else
        legend << "<rect class=\"swatch\" x=\"" << x << "\" y=\"" << y << "\" width=\"10\" height=\"10\" rx=\"1.5\" fill=\""
               << colour << "\" stroke=\"#202020\" stroke-width=\"0.5\"/>\n";
      legend << "<text class=\"instrument\" x=\"" << x + 16 << "\" y=\"" << y + 9.5 << "\" font-size=\"" << kLegendFont
             << "\">" << escaped(e.text) << "</text>\n";
      x += entryWidth;
    }
    // The header ends 8 pixels below the subtitle area, or below the last legend row if there is a
    // legend. Two rows, for example, end at 70 + 18 = 88, giving a header of 96.
    const double header = (_legend.empty() ? kLegendTop : y + kLegendRow) + 8;
    const double height = std::ceil(header + _layout.systems * _layout.systemHeight);

    // width, height and viewBox carry the same numbers, so renderers draw one unit per pixel over
    // a white background.
    _svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << _width << "\" height=\"" << height
         << "\" viewBox=\"0 0 " << _width << ' ' << height << "\" font-family=\"sans-serif\">\n"
         << "<title>" << escaped(_title) << "</title>\n"
         << "<rect x=\"0\" y=\"0\" width=\"" << _width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n"
         << "<text class=\"title\" x=\"" << kMargin << "\" y=\"24\" font-size=\"" << kTitleFont
         << "\" font-weight=\"bold\">" << escaped(_title) << "</text>\n"
         << "<text class=\"subtitle\" x=\"" << kMargin << "\" y=\"42\" font-size=\"" << kSubtitleFont
         << "\" fill=\"#404040\">" << escaped(_subtitle) << "</text>\n"
         << "<g class=\"legend\">\n"
         << legend.str() << "</g>\n";
    // Systems are stacked one systemHeight apart and drawn in order, which the note cursor in
    // drawNotes relies on.
    for (int s = 0; s < _layout.systems; ++s) drawSystem(s, header + s * _layout.systemHeight);
    _svg << "</svg>\n";
    return {_svg.str(), static_cast<int>(_width), static_cast<int>(height)};
  }

 private:
  void drawSystem(int system, double top) {
    const RollLayout& l = _layout;
    // The last system may hold fewer bars. With 10 bars and 4 per system, system 2 starts at bar 8
    // and holds 2.
    const int firstBar = system * l.barsPerSystem;
    const int bars = std::min(l.barsPerSystem, l.bars - firstBar);
    // from and to bound the system's span in quanta. x positions take times relative to from.
    const long long from = firstBar * l.bar, to = from + bars * l.bar;
    const double right = l.xOf(to - from);
    _svg << "<g class=\"system\" transform=\"translate(0," << top << ")\">\n";

    // Pitch rows: black keys shaded, a line and a label at every C.
    for (int pitch = l.low; pitch <= l.high; ++pitch) {
      const double y = l.yOfPitch(pitch);
      // Pitch class, with 0 at C. Classes 1, 3, 6, 8 and 10 are the black keys.
      const int pc = pitch % 12;
      if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10)
        _svg << "<rect x=\"" << l.left << "\" y=\"" << y << "\" width=\"" << right - l.left << "\" height=\""
             << kRowHeight << "\" fill=\"#efefef\"/>\n";
      if (pc == 0)
        _svg << "<line x1=\"" << l.left << "\" y1=\"" << y + kRowHeight << "\" x2=\"" << right << "\" y2=\""
             << y + kRowHeight << "\" stroke=\"#b8b8b8\" stroke-width=\"0.6\"/>\n"
             << "<text class=\"pitch\" x=\"" << l.left - 4 << "\" y=\"" << y + kRowHeight << "\" font-size=\""
             << kLabelFont << "\" text-anchor=\"end\">" << pitchName(pitch) << "</text>\n";
    }
    _svg << "<rect x=\"" << l.left << "\" y=\"" << l.staffTop << "\" width=\"" << right - l.left << "\" height=\""
         << l.staffBottom - l.staffTop << "\" fill=\"none\" stroke=\"#909090\" stroke-width=\"0.6\"/>\n";
    if (!l.drumKeys.empty()) {
      _svg << "<rect x=\"" << l.left << "\" y=\"" << l.laneTop << "\" width=\"" << right - l.left << "\" height=\""
           << l.laneBottom - l.laneTop << "\" fill=\"#f7f7f7\" stroke=\"#909090\" stroke-width=\"0.6\"/>\n";
      for (int key : l.drumKeys) {
        // Every drum row except the last gets a separating line, because the last row's lower edge
        // is the lane's border.
        if (key != l.drumKeys.back())
          _svg << "<line x1=\"" << l.left << "\" y1=\"" << l.yOfDrum(key) + kLaneRowHeight << "\" x2=\"" << right
               << "\" y2=\"" << l.yOfDrum(key) + kLaneRowHeight << "\" stroke=\"#e0e0e0\" stroke-width=\"0.5\"/>\n";
        _svg << "<text class=\"drum\" x=\"" << l.left - 4 << "\" y=\"" << l.yOfDrum(key) + kLaneRowHeight - 2
             << "\" font-size=\"" << kLabelFont - 1 << "\" text-anchor=\"end\">" << escaped(percussionKeyName(key))
             << "</text>\n";
      }
    }

    // Time lines come before notes, so notes are painted over the grid.
    drawTime(firstBar, bars, from);
    drawNotes(from, to);
    _svg << "</g>\n";
  }

  // Beat lines, bar lines with their numbers above, and the time axis with ticks and clock times.
  void drawTime(int firstBar, int bars, long long from) {
    const RollLayout& l = _layout;
    // The beat: the meter's unit, or a dotted one in compound meters (6/8, 9/8, 12/8).
    long long beat = kZetQuantaPerWholeNote / _piece.denominator;
    // Compound meter means a numerator divisible by 3 and above 3, over eighths or shorter. 6/8
    // gives a beat of three eighths, two per bar, while 3/8 keeps eighth beats.
    if (_piece.numerator % 3 == 0 && _piece.numerator > 3 && _piece.denominator >= 8) beat *= 3;
    const double barWidth = l.xOf(l.bar) - l.left;
    // Clock labels stay at least 44 pixels apart. With bars 20 pixels wide, every third bar is
    // labelled (ceil 2.2 = 3). The test uses absolute bar numbers, so the spacing continues across
    // systems.
    const int timeEvery = std::max(1, static_cast<int>(std::ceil(44 / barWidth)));
    _svg << "<line x1=\"" << l.left << "\" y1=\"" << l.axis << "\" x2=\"" << l.xOf(bars * l.bar) << "\" y2=\"" << l.axis
         << "\" stroke=\"#606060\" stroke-width=\"0.8\"/>\n";
    // b reaches bars so that the closing bar line is drawn; the break skips the number, time and
    // beat lines for it.
    for (int b = 0; b <= bars; ++b) {
      const double x = l.xOf(b * l.bar);
      _svg << "<line class=\"bar\" x1=\"" << x << "\" y1=\"" << l.staffTop << "\" x2=\"" << x << "\" y2=\""
           << l.axis + 5 << "\" stroke=\"#707070\" stroke-width=\"0.9\"/>\n";
      if (b == bars) break;
      const int number = firstBar + b + 1;
      _svg << "<text class=\"bar-number\" x=\"" << x + 2 << "\" y=\"" << l.staffTop - 3 << "\" font-size=\"" << kLabelFont
           << "\" fill=\"#404040\">" << number << "</text>\n";
      if ((firstBar + b) % timeEvery == 0)
        _svg << "<text class=\"time\" x=\"" << x << "\" y=\"" << l.axis + 14 << "\" font-size=\"" << kLabelFont - 1
             << "\" text-anchor=\"middle\" fill=\"#404040\">"
             << clock(_piece.secondsAt(from + b * l.bar), _tenths) << "</text>\n";
      // Beat lines sit inside each bar and skip the bar line at 0. When the bar is not a multiple
      // of the beat, the last beat falls short of the bar's end.
      for (long long t = beat; t < l.bar; t += beat) {
        const double bx = l.xOf(b * l.bar + t);
        _svg << "<line x1=\"" << bx << "\" y1=\"" << l.staffTop << "\" x2=\"" << bx << "\" y2=\"" << l.axis + 3
             << "\" stroke=\"#d8d8d8\" stroke-width=\"0.5\"/>\n";
      }
    }
  }

  // The notes that sound in [from, to): pitched ones as bars, percussion as diamonds at the onset.
  // Systems are drawn in order, so a cursor walks the notes (ordered by start) once, and only the
  // notes still sounding at a system's end are carried into the next.
  void drawNotes(long long from, long long to) {
    std::vector<size_t> carried;
    // Notes carried from the previous system are drawn first, clipped to this span, and carried
    // again while they still sound past `to`.
    for (size_t i : _carried) {
      drawNote(_piece.notes[i], from, to);
      if (_piece.notes[i].end > to) carried.push_back(i);
    }
    // Because systems come in order, every note not yet reached that starts before `to` starts
    // within this span. A note starting exactly at `to` waits for the next system.
    for (; _cursor < _piece.notes.size() && _piece.notes[_cursor].start < to; ++_cursor) {
      const RollNote& n = _piece.notes[_cursor];
      drawNote(n, from, to);
      // Percussion is never carried, since it is drawn once at its onset.
      if (n.channel != kPercussionChannel && n.end > to) carried.push_back(_cursor);
    }
    _carried.swap(carried);
  }

  void drawNote(const RollNote& n, long long from, long long to) {
    const RollLayout& l = _layout;
    const char* colour = kChannelColours[n.channel];
    // Bar numbers count from 1 for the tooltip, so a note at quanta 0 lies in bar 1.
    const long long bar = n.start / l.bar + 1;
    if (n.channel == kPercussionChannel) {
      _svg << "<polygon class=\"percussion\" points=\""
           << diamond(l.xOf(n.start - from), l.yOfDrum(n.pitch) + kLaneRowHeight / 2, 4, kLaneRowHeight / 2 - 1)
           << "\" fill=\"" << colour << "\" stroke=\"#202020\" stroke-width=\"0.4\"><title>"
           << escaped(percussionKeyName(n.pitch)) << " (key " << n.pitch << "), bar " << bar << "</title></polygon>\n";
      return;
    }
    // Clips the note to the span. A note begun in an earlier system starts at `from` and gets the
    // note-continued class. The width is scaled by kPixelsPerQuarter and kept at least one pixel.
    const long long start = std::max(n.start, from), end = std::min(n.end, to);
    _svg << "<rect class=\"" << (n.start < from ? "note-continued" : "note") << "\" x=\"" << l.xOf(start - from)
         << "\" y=\"" << l.yOfPitch(n.pitch) + 0.5 << "\" width=\""
         << std::max(1.0, static_cast<double>(end - start) * kPixelsPerQuarter / kZetQuantaPerQuarter)
         << "\" height=\"" << kRowHeight - 1 << "\" rx=\"1\" fill=\"" << colour
         << "\" stroke=\"#202020\" stroke-width=\"0.4\"><title>" << pitchName(n.pitch) << ", channel "
         << n.channel + 1 << ", bar " << bar << "</title></rect>\n";
  }

  // Held by reference, so the piece must outlive the Drawing, as it does in drawPianoRoll.
  const RollPiece& _piece;
  const RollLayout _layout;
  const std::string _title;
  std::string _subtitle;
  std::vector<LegendEntry> _legend;
  // Set once by the constructor; it chooses the clock format for every time label.
  bool _tenths = false;
  size_t _cursor = 0;            // the first note not yet drawn
  std::vector<size_t> _carried;  // notes sounding on from the previous system
  double _width = 0;
  std::ostringstream _svg;
};

}  // namespace

// A fresh temporary Drawing per call, so each picture starts with its own cursor and carried list.
RollPicture drawPianoRoll(const RollPiece& piece, const std::string& title) { return Drawing(piece, title).draw(); }

}  // namespace zet_tool
