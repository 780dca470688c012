// The kern conversion pass: records to kern objects in quanta.
//
// Time model. `_time` is the time of the record being read; `_step` is how far the previous data
// record advanced the time. Every kern spine keeps the time its current note still has to sound
// (`remaining`, counted from the previous data record): a data token first takes the step off and
// a note or rest adds its duration. After a data record the time advances by the smallest
// remaining duration of the kern spines, so the next record starts when the first note ends.
// Bar lines realign all spines and are checked against the bar length; notes before the first
// full bar are shifted at the end so that bars start on multiples of the bar length.
//
// Work per record. A record concerns the spines it has tokens for: a data record with fewer tokens
// than spines (a fault the syntax pass reports) leaves the others out of its time step, and a
// spine-path record ends the spines beyond its tokens (the syntax pass has counted them gone).
// So a record costs time in proportion to its own length, and a file in proportion to its size,
// however many spines an earlier record opened.
//
// Sounding notes. Each kern spine lists the pitches its current token started; `_held` counts them
// per channel and pitch over all kern spines, so that a note end can tell in constant time whether
// another spine of the channel still sounds the pitch. Invariant: _held[c][p] is the number of
// entries p in the sounding lists of the kern spines whose channel is c.
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "music/kern_reader.h"
#include "zetmatrix/frame/debug.h"

namespace {

constexpr int kQuantaPerQuarter = 3072;
constexpr int kQuantaPerWhole = 12288;
constexpr int kLongestStep = 49152;  // 16 quarters
constexpr int kGraceQ = 192, kGraceBigQ = 128;
constexpr int kChannels = 16, kPitches = 128;
// Times stay far below INT_MAX so that offsets and durations can be added without overflow.
constexpr int kMaxTime = 1 << 30;

struct Spine {
  bool kern = false;
  int channel = 0;
  int remaining = 0;
  std::vector<unsigned char> sounding;  // pitches started by the current token (capacity is reused)
  ZetKernObject* lastNote = nullptr;
  ZetKernObject* keySignature = nullptr;  // the spine's latest key signature (owned by the track)
  int keyMode = -1;                       // from the latest key designation: 0 major, 1 minor, -1 none
};

// Offsets that move the first full bar onto a multiple of the bar length.
struct BarOffset {
  bool found = false;
  int value = 0;
};

bool startsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

bool isSpinePath(const char* token) {
  return strcmp(token, "*+") == 0 || strcmp(token, "*^") == 0 || strcmp(token, "*-") == 0 ||
         strcmp(token, "*x") == 0 || strcmp(token, "*v") == 0;
}

// The mode of a key designation: "*" + tonic letter + accidentals ("#" or "-") + ":", optionally
// followed by a modal name ("*g:dor"). A lower-case tonic is minor (1), an upper-case one major
// (0); -1 for any other token.
int modeOfKeyDesignation(const char* t) {
  if (t[0] != '*') return -1;
  const char tonic = t[1];
  const bool minor = tonic >= 'a' && tonic <= 'g';
  if (!minor && !(tonic >= 'A' && tonic <= 'G')) return -1;
  const char* p = t + 2;
  while (*p == '#' || *p == '-') p++;
  return *p == ':' ? (minor ? 1 : 0) : -1;
}

struct NoteToken {
  bool hasPitch = false, rest = false, tieContinues = false, graceQ = false, graceBigQ = false;
  int pitch = 0;
  int duration = 0;
};

NoteToken parseNote(const char* s, size_t length) {
  static const int kPitchOfLetter[7] = {69, 71, 60, 62, 64, 65, 67};  // a b c d e f g
  NoteToken n;
  int lower = 0, upper = 0, sharps = 0, flats = 0, letter = -1;
  int number = -1;
  size_t numberEnd = 0;
  for (size_t i = 0; i < length; i++) {
    const char c = s[i];
    if (c >= 'a' && c <= 'g') {
      lower++;
      if (letter < 0) letter = c - 'a';
    } else if (c >= 'A' && c <= 'G') {
      upper++;
      if (letter < 0) letter = c - 'A';
    } else if (c == '#') {
      sharps++;
    } else if (c == '-') {
      flats++;
    } else if (c == 'r') {
      n.rest = true;
    } else if (c == ']' || c == '_') {
      n.tieContinues = true;
    } else if (c == 'q') {
      n.graceQ = true;
    } else if (c == 'Q') {
      n.graceBigQ = true;
    } else if (c >= '0' && c <= '9' && number < 0) {
      number = 0;
      size_t j = i;
      for (; j < length && s[j] >= '0' && s[j] <= '9'; j++)
        if (number < 100000) number = number * 10 + (s[j] - '0');
      numberEnd = j;
      i = j - 1;
    }
  }
  if (number >= 0) {
    int duration = number == 0 ? 2 * kQuantaPerWhole : kQuantaPerWhole / number;
    int addition = duration;
    for (size_t j = numberEnd; j < length && s[j] == '.'; j++) {
      addition /= 2;
      duration += addition;
    }
    n.duration = duration;
  }
  if (n.graceQ) n.duration = kQuantaPerQuarter / 16;
  else if (n.graceBigQ) n.duration = kQuantaPerQuarter / 24;
  if (letter >= 0 && !n.rest) {
    const int octaves = lower - upper;
    n.hasPitch = true;
    n.pitch = kPitchOfLetter[letter] + sharps - flats + 12 * (octaves > 0 ? octaves - 1 : octaves);
  }
  return n;
}

class KernConverter {
 public:
  explicit KernConverter(ZetKernObjectTrack* track) : _track(track) {}

  int run(FILE* file) {
    // One buffer per pass for the record and one for its untouched copy (the tokens are cut out
    // of the record in place; the copy is printed with a timing error).
    std::vector<char> buffer(2 * (kKernMaxRecordLength + 1));
    char* line = buffer.data();
    _record = line + kKernMaxRecordLength + 1;
    KernLine status;
    bool complete = true;
    while (complete && (status = zetReadKernLine(file, line, kKernMaxRecordLength + 1)) != KernLine::kEnd) {
      _line++;
      if (status == KernLine::kTooLong) {
        dbPrintf(0, "KERN Module: line %d is longer than %d characters; reading stops.\n", _line,
                 kKernMaxRecordLength);
        complete = false;
      } else if (line[0] == '!') {
        ZetKernObject* o = newObject(ZetKernComment);
        complete = o != nullptr && (o->setBuffer(line) || outOfMemory());
      } else if (line[0] != 0) {
        memcpy(_record, line, strlen(line) + 1);
        complete = splitRecord(line) && (_tokens[0][0] == '*' ? interpretationRecord() : dataRecord());
      }
    }
    _record = nullptr;
    finish();
    return complete ? 1 : -1;
  }

 private:
  bool outOfMemory() {
    dbPrintf(0, "humdrum: ERROR: Out of Memory\n");
    return false;
  }

  ZetKernObject* newObject(int type) {
    ZetKernObject* o = createAndInitZetKernObjectOfType(type, _time);
    if (o != nullptr && _track->addKernObject(o)) return o;
    deleteZetKernObject(o);
    outOfMemory();
    return nullptr;
  }

  bool splitRecord(char* line) {
    _tokens.clear();
    for (char* t = line;;) {
      if (tokenCount() == kKernMaxSpines) {
        dbPrintf(0, "KERN Module: more than %d spines at line %d; reading stops.\n", kKernMaxSpines, _line);
        return false;
      }
      _tokens.push_back(t);
      char* tab = strchr(t, '\t');
      if (tab == nullptr) break;
      *tab = 0;
      t = tab + 1;
    }
    // Spines the record has beyond the known ones start uninterpreted.
    for (int i = spineCount(); i < tokenCount(); i++) _spines.push_back(freshSpine(i));
    return true;
  }

  int tokenCount() const { return static_cast<int>(_tokens.size()); }
  int spineCount() const { return static_cast<int>(_spines.size()); }

  static Spine freshSpine(int index) {
    Spine s;
    s.channel = index & 15;
    return s;
  }

  // --- interpretation records ---

  bool interpretationRecord() {
    bool exclusiveRecord = false, paths = false;
    for (const char* t : _tokens) {
      exclusiveRecord = exclusiveRecord || startsWith(t, "**");
      paths = paths || isSpinePath(t);
    }
    for (int i = 0; i < tokenCount(); i++) {
      const char* t = _tokens[i];
      if (startsWith(t, "**")) {
        hold(_spines[i], -1);
        _spines[i].kern = strcmp(t, "**kern") == 0;
        hold(_spines[i], +1);
      } else if (startsWith(t, "*Ch")) {
        int channel = -1;
        if (sscanf(t, "*Ch%d", &channel) == 1 && channel >= 0 && channel <= 15) {
          hold(_spines[i], -1);
          _spines[i].channel = channel;
          hold(_spines[i], +1);
        } else {
          dbPrintf(1, "KERN Module: channel interpretation %s ignored at line %d\n", t, _line);
        }
      } else if (!exclusiveRecord && !isSpinePath(t) && !tandemInterpretation(_spines[i], t)) {
        return false;
      }
    }
    return !paths || applySpinePaths();
  }

  // Adds (sign +1) or takes away (-1) the spine's sounding pitches in `_held`; only kern spines count.
  void hold(const Spine& s, int sign) {
    if (!s.kern) return;
    for (unsigned char pitch : s.sounding) _held[s.channel][pitch] += sign;
  }

  bool tandemInterpretation(Spine& spine, const char* t) {
    float low = 0, high = 0;
    if (startsWith(t, "*MM")) {
      const int n = sscanf(t, "*MM%f-%f", &low, &high);
      const float bpm = n == 2 ? (low + high) / 2 : low;
      if (n < 1 || !(bpm > 0.0f) || bpm > 1e6f) {
        dbPrintf(1, "KERN Module: tempo %s ignored at line %d\n", t, _line);
        return true;
      }
      ZetKernObject* o = newObject(ZetKernTempo);
      if (o != nullptr) o->setTempo(bpm);
      return o != nullptr;
    }
    int nom = 0, denom = 0;
    if (startsWith(t, "*M") && sscanf(t, "*M%d/%d", &nom, &denom) == 2) {
      if (nom < 1 || nom > 255 || denom < 1 || denom > 255) {
        dbPrintf(1, "KERN Module: time signature %s ignored at line %d\n", t, _line);
        return true;
      }
      return timeSignature(nom, denom);
    }
    if (startsWith(t, "*k[")) {
      ZetKernObject* o = newObject(ZetKernKeySignature);
      if (o == nullptr) return false;
      o->setKeySignature(keyOf(t + 3), spine.keyMode > 0 ? 1 : 0);
      spine.keySignature = o;
      return true;
    }
    const int mode = modeOfKeyDesignation(t);
    if (mode >= 0) {
      // The designation gives the mode of the spine's key signatures from here on, and of the one
      // made at this same time (files give the signature and the designation in either order).
      spine.keyMode = mode;
      ZetKernObject* key = spine.keySignature;
      if (key != nullptr && key->getTimeQuanta() == _time) key->setKeySignature(key->getKeySignature(), mode);
    }
    return true;
  }

  // Sharps as letter-'#' pairs, flats as letter-'-' pairs, up to the closing bracket.
  static int keyOf(const char* s) {
    int sharps = 0, flats = 0;
    for (const char* p = s; p[0] != 0 && p[0] != ']' && p[1] != 0; p += 2) {
      if (p[1] == '#') sharps++;
      else if (p[1] == '-') flats++;
      else break;
    }
    return sharps > 0 ? sharps : -flats;
  }

  bool timeSignature(int nom, int denom) {
    ZetKernObject* o = newObject(ZetKernTimeSignature);
    if (o == nullptr) return false;
    o->setTimeSignature(nom, denom);
    if (_timeSignatures > 0 && nom != _referenceNom && denom != _referenceDenom) {
      _timeSignatures++;
      dbPrintf(0, "reading KERN file: more than one time signature found (%d)\n", _timeSignatures);
    } else if (_timeSignatures <= 1) {
      _timeSignatures = 1;
      _referenceNom = nom;
      _referenceDenom = denom;
      _barLengthFromSignature = nom * kQuantaPerWhole / denom;
    }
    return true;
  }

  bool applySpinePaths() {
    // Exchanges first: each "*x" swaps with the next "*x" of the record.
    for (int i = 0; i < tokenCount(); i++) {
      if (strcmp(_tokens[i], "*x") != 0) continue;
      int j = i + 1;
      while (j < tokenCount() && strcmp(_tokens[j], "*x") != 0) j++;
      if (j == tokenCount()) break;
      std::swap(_spines[i], _spines[j]);
      i = j;
    }
    _next.clear();
    for (int i = 0; i < spineCount(); i++) {
      const char* t = i < tokenCount() ? _tokens[i] : "*-";
      const bool removed = strcmp(t, "*-") == 0 || (strcmp(t, "*v") == 0 && i > 0 && strcmp(_tokens[i - 1], "*v") == 0);
      if (removed) {
        if (_spines[i].kern && !endSounding(i)) return false;
        continue;
      }
      const int added = (strcmp(t, "*+") == 0 || strcmp(t, "*^") == 0) ? 1 : 0;
      if (static_cast<int>(_next.size()) + 1 + added > kKernMaxSpines) {
        dbPrintf(0, "KERN Module: more than %d spines at line %d; reading stops.\n", kKernMaxSpines, _line);
        return false;
      }
      _next.push_back(std::move(_spines[i]));
      const Spine& kept = _next.back();
      if (strcmp(t, "*+") == 0) {
        Spine s = freshSpine(static_cast<int>(_next.size()));
        s.remaining = kept.kern ? kept.remaining : 0;
        _next.push_back(std::move(s));
      } else if (strcmp(t, "*^") == 0) {
        Spine s;  // the same voice without sounding notes
        s.kern = kept.kern;
        s.channel = kept.channel;
        s.remaining = kept.remaining;
        s.keySignature = kept.keySignature;
        s.keyMode = kept.keyMode;
        _next.push_back(std::move(s));
      }
    }
    _spines.swap(_next);
    return true;
  }

  // --- data records ---

  // Ends the spine's sounding notes, except pitches another kern spine of its channel still sounds.
  bool endSounding(int spine) {
    Spine& s = _spines[spine];
    if (s.sounding.empty()) return true;
    int own[kPitches] = {};
    for (unsigned char pitch : s.sounding) own[pitch]++;
    const int* held = _held[s.channel];
    const bool counted = s.kern;  // a spine's pitches are in _held only while it is a kern spine
    for (unsigned char pitch : s.sounding) {
      if (held[pitch] - (counted ? own[pitch] : 0) > 0) continue;  // held elsewhere
      ZetKernObject* o = newObject(ZetKernNoteEnd);
      if (o == nullptr) return false;
      o->setNoteNumber(pitch);
      o->setChannel(static_cast<unsigned char>(s.channel));
    }
    hold(s, -1);
    s.sounding.clear();
    return true;
  }

  bool dataRecord() {
    for (int i = 0; i < tokenCount(); i++)
      if (_spines[i].kern && _tokens[i][0] == '=') return barLine(_tokens[i]);

    bool graceQ = false, graceBigQ = false;
    for (int i = 0; i < tokenCount(); i++) {
      if (!_spines[i].kern) continue;
      if (strcmp(_tokens[i], ".") == 0) {
        if (_spines[i].remaining - _step < 0) {
          dbPrintf(0, "KERN Module: Timing error at line %d, spine %d.\n", _line, i);
          dbPrintf(0, "%s", _record);
          return false;
        }
        _spines[i].remaining -= _step;
        continue;
      }
      if (!noteToken(i, &graceQ, &graceBigQ)) return false;
    }
    if (graceQ || graceBigQ) waitForGraceNotes(graceQ, graceBigQ);
    int shortest = kLongestStep;
    for (int i = 0; i < tokenCount(); i++)
      if (_spines[i].kern && _spines[i].remaining < shortest) shortest = _spines[i].remaining;
    if (shortest < kLongestStep) _step = shortest < 0 ? 0 : shortest;
    if (_time > kMaxTime - _step) {
      dbPrintf(0, "KERN Module: time exceeds %d quanta at line %d; reading stops.\n", kMaxTime, _line);
      return false;
    }
    _time += _step;
    return true;
  }

  bool noteToken(int spineIndex, bool* graceQ, bool* graceBigQ) {
    Spine& s = _spines[spineIndex];
    const char* token = _tokens[spineIndex];
    const bool opensPhrase = token[0] == '{';
    const bool closesPhrase = strchr(token, '}') != nullptr;
    int remaining = s.remaining - _step;
    if (remaining < 0) remaining = 0;
    int tokenDuration = -1;
    bool endedSounding = false;
    bool firstNote = true;
    for (const char* p = token; *p != 0;) {
      const char* end = strchr(p, ' ');
      const size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
      const NoteToken n = parseNote(p, length);
      p = end != nullptr ? end + 1 : p + length;
      if (length == 0) continue;
      if (tokenDuration < 0) tokenDuration = n.duration;
      *graceQ = *graceQ || n.graceQ;
      *graceBigQ = *graceBigQ || n.graceBigQ;
      if (n.tieContinues) continue;
      if (!endedSounding) {
        if (!endSounding(spineIndex)) return false;
        endedSounding = true;
      }
      bool playable = n.hasPitch && n.pitch >= 0 && n.pitch <= 127;
      if (n.hasPitch && !playable)
        dbPrintf(1, "KERN Module: pitch %d out of range at line %d, spine %d, taken as a rest\n", n.pitch, _line,
                 spineIndex);
      if (!playable) {
        if (closesPhrase && s.lastNote != nullptr) s.lastNote->setPhraseEnd(1);
        continue;
      }
      ZetKernObject* o = newObject(ZetKernNoteStart);
      if (o == nullptr) return false;
      o->setNoteNumber(static_cast<unsigned char>(n.pitch));
      o->setDuration(n.duration);
      o->setChannel(static_cast<unsigned char>(s.channel));
      o->setPhraseBegin(opensPhrase && firstNote ? 1 : 0);
      o->setPhraseEnd(closesPhrase && firstNote ? 1 : 0);
      firstNote = false;
      s.lastNote = o;
      s.sounding.push_back(static_cast<unsigned char>(n.pitch));
      _held[s.channel][n.pitch]++;  // noteToken runs for kern spines only
    }
    if (tokenDuration > 0) remaining += tokenDuration;
    if (remaining > kMaxTime) {
      dbPrintf(0, "KERN Module: duration exceeds %d quanta at line %d; reading stops.\n", kMaxTime, _line);
      return false;
    }
    s.remaining = remaining;
    return true;
  }

  void waitForGraceNotes(bool graceQ, bool graceBigQ) {
    for (int i = 0; i < tokenCount(); i++) {
      Spine& s = _spines[i];
      if (!s.kern) continue;
      if (graceQ && graceBigQ) s.remaining += s.remaining != 2 * kGraceQ ? 2 * kGraceQ : kGraceQ;
      else if (graceQ && s.remaining != kGraceQ) s.remaining += kGraceQ;
      else if (graceBigQ && s.remaining != 3 * kGraceBigQ) s.remaining += 3 * kGraceBigQ;
    }
  }

  bool barLine(const char* token) {
    const bool doubleBar = startsWith(token, "==");
    if (!_barSeen) {
      _barSeen = true;
      _firstBarTime = _time;
    } else if (_barLengthFromBarLines == 0 && _time > _firstBarTime) {
      _barLengthFromBarLines = _time - _firstBarTime;
      const int rest = _time % _barLengthFromBarLines;
      _fromBarLines.found = true;
      _fromBarLines.value = rest == 0 ? 0 : _barLengthFromBarLines - rest;
      if (rest != 0)
        dbPrintf(3, "bar line at (from barline detection) unexpected position found. Correction offset %d will be applied later\n",
                 _fromBarLines.value);
    }
    if (_barLengthFromSignature > 0) checkBar(_barLengthFromSignature, doubleBar, "time signature", &_fromSignature);
    if (_barLengthFromBarLines > 0) checkBar(_barLengthFromBarLines, doubleBar, "barline detection", &_fromBarLines);
    for (int i = 0; i < tokenCount(); i++) _spines[i].remaining = _step;
    return true;
  }

  void checkBar(int barLength, bool doubleBar, const char* source, BarOffset* offset) {
    const int rest = _time % barLength;
    if (rest == 0) return;
    const int correction = barLength - rest;
    if (!offset->found) {
      offset->found = true;
      offset->value = correction;
      dbPrintf(3, "bar line at (from %s) unexpected position found. Correction offset %d will be applied later\n",
               source, correction);
    } else if (correction != offset->value && !doubleBar) {
      dbPrintf(2, "bar line at (from %s) unexpected position found. Correction offset differs from previous detected value %d. It will not be applied later\n",
               source, offset->value);
    }
  }

  void finish() {
    int offset = 0;
    if (_fromSignature.found && _fromBarLines.found && _fromSignature.value != _fromBarLines.value) {
      dbPrintf(2, "bar offset derived from barlines differs from bar offset derived from time signature %d <-> %d\n",
               _fromBarLines.value, _fromSignature.value);
      dbPrintf(2, "bar offset taken from first time signature found...\n");
      offset = _fromSignature.value;
    } else if (_fromSignature.found) {
      offset = _fromSignature.value;
    } else if (_fromBarLines.found) {
      offset = _fromBarLines.value;
    }
    if (offset == 0) return;
    dbPrintf(5, "readKernObjects: applying barOffset...\n");
    for (int i = 0; i < _track->getCount(); i++) {
      ZetKernObject* o = _track->getKernObjectAtIndex(i);
      if (o->getType() != ZetKernTimeSignature && o->getType() != ZetKernTempo)
        o->setTimeQuanta(o->getTimeQuanta() + offset);
    }
  }

  ZetKernObjectTrack* _track;
  int _line = 0;
  char* _record = nullptr;  // the current record as read, valid during run()
  int _time = kQuantaPerQuarter;
  int _step = 0;
  std::vector<char*> _tokens;  // the current record's tokens, cut in place
  std::vector<Spine> _spines;
  std::vector<Spine> _next;  // the spines being built by a spine-path record
  int _held[kChannels][kPitches] = {};
  int _timeSignatures = 0, _referenceNom = 0, _referenceDenom = 0, _barLengthFromSignature = 0;
  bool _barSeen = false;
  int _firstBarTime = 0, _barLengthFromBarLines = 0;
  BarOffset _fromSignature, _fromBarLines;
};

}  // namespace

int zetConvertKernRecords(FILE* file, ZetKernObjectTrack* track) {
  if (file == nullptr || track == nullptr) return -1;
  KernConverter converter(track);
  return converter.run(file);
}
