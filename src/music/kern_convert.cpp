// The kern conversion pass: records to kern objects in quanta.
//
// Time model. `_time` is the time of the record being read; `_step` is how far the previous data
// record advanced the time. Every kern spine keeps the time its current note still has to sound
// (`remaining`, counted from the previous data record): a data token first takes the step off and
// a note or rest adds its duration. After a data record the time advances by the smallest
// remaining duration of the kern spines, so the next record starts when the first note ends.
// Bar lines realign all spines and are checked against the bar length; notes before the first
// full bar are shifted at the end so that bars start on multiples of the bar length.
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "music/kern_reader.h"
#include "zetmatrix/frame/debug.h"

namespace {

constexpr int kQuantaPerQuarter = 3072;
constexpr int kQuantaPerWhole = 12288;
constexpr int kLongestStep = 49152;  // 16 quarters
constexpr int kGraceQ = 192, kGraceBigQ = 128;
constexpr int kMaxSounding = 64;
// Times stay far below INT_MAX so that offsets and durations can be added without overflow.
constexpr int kMaxTime = 1 << 30;

struct Spine {
  bool kern = false;
  int channel = 0;
  int remaining = 0;
  int soundingCount = 0;
  unsigned char sounding[kMaxSounding] = {};
  ZetKernObject* lastNote = nullptr;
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
    _tokenCount = 0;
    for (char* t = line;;) {
      if (_tokenCount == kKernMaxSpines) {
        dbPrintf(0, "KERN Module: more than %d spines at line %d; reading stops.\n", kKernMaxSpines, _line);
        return false;
      }
      _tokens[_tokenCount++] = t;
      char* tab = strchr(t, '\t');
      if (tab != nullptr) *tab = 0;
      if (strlen(t) > static_cast<size_t>(kKernMaxTokenLength)) {
        dbPrintf(0, "KERN Module: token longer than %d characters at line %d, spine %d; reading stops.\n",
                 kKernMaxTokenLength, _line, _tokenCount - 1);
        return false;
      }
      if (tab == nullptr) break;
      t = tab + 1;
    }
    // Spines the record has beyond the known ones start uninterpreted.
    for (int i = _spineCount; i < _tokenCount; i++) _spines[i] = freshSpine(i);
    if (_tokenCount > _spineCount) _spineCount = _tokenCount;
    return true;
  }

  static Spine freshSpine(int index) {
    Spine s;
    s.channel = index & 15;
    return s;
  }

  // --- interpretation records ---

  bool interpretationRecord() {
    bool exclusiveRecord = false, paths = false;
    for (int i = 0; i < _tokenCount; i++) {
      exclusiveRecord = exclusiveRecord || startsWith(_tokens[i], "**");
      paths = paths || isSpinePath(_tokens[i]);
    }
    for (int i = 0; i < _tokenCount; i++) {
      const char* t = _tokens[i];
      if (startsWith(t, "**")) {
        _spines[i].kern = strcmp(t, "**kern") == 0;
      } else if (startsWith(t, "*Ch")) {
        int channel = -1;
        if (sscanf(t, "*Ch%d", &channel) == 1 && channel >= 0 && channel <= 15) _spines[i].channel = channel;
        else dbPrintf(1, "KERN Module: channel interpretation %s ignored at line %d\n", t, _line);
      } else if (!exclusiveRecord && !isSpinePath(t) && !tandemInterpretation(t)) {
        return false;
      }
    }
    return !paths || applySpinePaths();
  }

  bool tandemInterpretation(const char* t) {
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
      if (o != nullptr) o->setKeySignature(keyOf(t + 3), 0);
      return o != nullptr;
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
    for (int i = 0; i < _tokenCount; i++) {
      if (strcmp(_tokens[i], "*x") != 0) continue;
      int j = i + 1;
      while (j < _tokenCount && strcmp(_tokens[j], "*x") != 0) j++;
      if (j == _tokenCount) break;
      Spine swap = _spines[i];
      _spines[i] = _spines[j];
      _spines[j] = swap;
      i = j;
    }
    Spine next[kKernMaxSpines];
    int n = 0;
    for (int i = 0; i < _spineCount; i++) {
      const char* t = i < _tokenCount ? _tokens[i] : "*";
      const bool removed = strcmp(t, "*-") == 0 || (strcmp(t, "*v") == 0 && i > 0 && strcmp(_tokens[i - 1], "*v") == 0);
      if (removed) {
        if (_spines[i].kern && !endSounding(i)) return false;
        continue;
      }
      const int added = (strcmp(t, "*+") == 0 || strcmp(t, "*^") == 0) ? 1 : 0;
      if (n + 1 + added > kKernMaxSpines) {
        dbPrintf(0, "KERN Module: more than %d spines at line %d; reading stops.\n", kKernMaxSpines, _line);
        return false;
      }
      next[n++] = _spines[i];
      if (strcmp(t, "*+") == 0) {
        Spine s = freshSpine(n);
        s.remaining = _spines[i].kern ? _spines[i].remaining : 0;
        next[n++] = s;
      } else if (strcmp(t, "*^") == 0) {
        Spine s = _spines[i];
        s.soundingCount = 0;
        s.lastNote = nullptr;
        next[n++] = s;
      }
    }
    for (int i = 0; i < n; i++) _spines[i] = next[i];
    _spineCount = n;
    return true;
  }

  // --- data records ---

  // Ends the spine's sounding notes, except pitches another kern spine of its channel still sounds.
  bool endSounding(int spine) {
    Spine& s = _spines[spine];
    for (int k = 0; k < s.soundingCount; k++) {
      const unsigned char pitch = s.sounding[k];
      bool heldElsewhere = false;
      for (int j = 0; j < _spineCount && !heldElsewhere; j++) {
        if (j == spine || !_spines[j].kern || _spines[j].channel != s.channel) continue;
        for (int m = 0; m < _spines[j].soundingCount; m++) heldElsewhere = heldElsewhere || _spines[j].sounding[m] == pitch;
      }
      if (heldElsewhere) continue;
      ZetKernObject* o = newObject(ZetKernNoteEnd);
      if (o == nullptr) return false;
      o->setNoteNumber(pitch);
      o->setChannel(static_cast<unsigned char>(s.channel));
    }
    s.soundingCount = 0;
    return true;
  }

  bool dataRecord() {
    for (int i = 0; i < _tokenCount; i++)
      if (_spines[i].kern && _tokens[i][0] == '=') return barLine(_tokens[i]);

    bool graceQ = false, graceBigQ = false;
    for (int i = 0; i < _tokenCount; i++) {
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
    for (int i = 0; i < _spineCount; i++)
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
      if (s.soundingCount < kMaxSounding) s.sounding[s.soundingCount++] = static_cast<unsigned char>(n.pitch);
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
    for (int i = 0; i < _spineCount; i++) {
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
    for (int i = 0; i < _spineCount; i++) _spines[i].remaining = _step;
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
  int _tokenCount = 0;
  char* _tokens[kKernMaxSpines] = {};
  int _spineCount = 0;
  Spine _spines[kKernMaxSpines];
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
