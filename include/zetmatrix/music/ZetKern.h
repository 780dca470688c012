// Humdrum kern data: kern objects, object tracks, track lists and the kern file reader.
//
// A kern file is read into one object track of note starts (type 1, with duration), note ends
// (type 2), time signatures (4), key signatures (5), tempos (7) and comment lines (10), with times in
// quanta (3072 per quarter note); track labels (11) are added when the track is split by channel.
// A first pass checks the Humdrum syntax and prints the numbered ERROR and WARNING messages; only
// a file without counted errors is converted.
//
// Ownership: a track owns its objects, a list owns its tracks. The reader keeps its state in
// process-wide variables (three are exported below), so only one file can be read at a time.
// Not thread-safe.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/music/ZetPointerArray.h"

enum ZetKernObjectType {
  ZetKernNoteStart = 1,
  ZetKernNoteEnd = 2,
  ZetKernTimeSignature = 4,
  ZetKernKeySignature = 5,
  ZetKernTempo = 7,
  ZetKernText = 9,
  ZetKernComment = 10,
  ZetKernTrackLabel = 11,
};

// The channel of the list's first track, a value no spine has.
inline constexpr int kZetKernUnassignedChannel = 16;
// The largest kern file the reader takes (a whole opera in kern holds a few megabytes); a larger
// file, or one that is not a regular file (a device, a pipe), is refused unread.
inline constexpr long long kZetMaxKernFileBytes = 64LL << 20;

class ZET_EXPORT ZetKernObject {
 public:
  ZetKernObject() = default;
  ZetKernObject(const ZetKernObject&) = delete;
  ZetKernObject& operator=(const ZetKernObject&) = delete;
  virtual ~ZetKernObject();

  // Copies the text (null gives an empty text); texts of 8 bytes or more get a heap copy.
  // Returns 0 when memory runs out (the text is then empty).
  int setBuffer(const char* text);
  // Copies every field and the text into this object's own buffer; 0 when memory runs out.
  int initFromKernObject(const ZetKernObject* other);
  ZetKernObject* createAndCopy() const;  // owned by the caller; null when memory runs out

  unsigned char getType() const { return _type; }
  void setType(unsigned char t) { _type = t; }
  int getTimeQuanta() const { return _timeQuanta; }
  void setTimeQuanta(int t) { _timeQuanta = t; }
  int getDuration() const { return _duration; }
  void setDuration(int d) { _duration = d; }
  unsigned char getNoteNumber() const { return _noteNumber; }
  void setNoteNumber(unsigned char n) { _noteNumber = n; }
  unsigned char getChannel() const { return _channel; }
  void setChannel(unsigned char c) { _channel = c; }
  unsigned char getPhraseBegin() const { return _phraseBegin; }
  void setPhraseBegin(unsigned char v) { _phraseBegin = v; }
  unsigned char getPhraseEnd() const { return _phraseEnd; }
  void setPhraseEnd(unsigned char v) { _phraseEnd = v; }
  int getByteCount() const { return _byteCount; }
  const char* getBuffer() const { return _buffer; }  // owned by the object, never null
  int getTimeSignatureNom() const { return _nomOrKey; }
  int getTimeSignatureDenom() const { return _denomOrMode; }
  void setTimeSignature(int nom, int denom) {
    _nomOrKey = nom;
    _denomOrMode = denom;
  }
  int getKeySignature() const { return _nomOrKey; }
  int getKeyMode() const { return _denomOrMode; }
  void setKeySignature(int key, int mode) {
    _nomOrKey = key;
    _denomOrMode = mode;
  }
  float getTempo() const { return _tempo; }
  void setTempo(float bpm) { _tempo = bpm; }

 private:
  void freeText();

  unsigned char _type = 0;
  int _timeQuanta = 0;
  int _duration = 0;
  unsigned char _noteNumber = 0;
  unsigned char _channel = 0;
  unsigned char _phraseBegin = 0;
  unsigned char _phraseEnd = 0;
  int _byteCount = 0;
  int _nomOrKey = 0;     // time signature numerator, or key (sharps, negative for flats)
  int _denomOrMode = 0;  // time signature denominator, or mode (0 major, 1 minor)
  float _tempo = 0.0f;
  char _inlineText[8] = {0};
  char* _buffer = _inlineText;  // the inline area, or a heap copy for longer texts
};

ZET_EXPORT ZetKernObject* createZetKernObject();
// An object of that type at that time, everything else 0; null when memory runs out.
ZET_EXPORT ZetKernObject* createAndInitZetKernObjectOfType(int type, int timeQuanta);
ZET_EXPORT void deleteZetKernObject(ZetKernObject* object);

// Orders (qsort form, arguments are pointers to object pointers): time, note number, channel.
ZET_EXPORT int ZetCompareKernObjectsAscending(const void* a, const void* b);

class ZET_EXPORT ZetKernObjectTrack {
 public:
  ZetKernObjectTrack() = default;
  ZetKernObjectTrack(const ZetKernObjectTrack&) = delete;
  ZetKernObjectTrack& operator=(const ZetKernObjectTrack&) = delete;
  virtual ~ZetKernObjectTrack();  // frees the objects

  int init();  // count 0 (objects not freed), capacity 100; 0 when memory runs out
  int getCount() const { return _objects.count; }
  ZetKernObject* getKernObjectAtIndex(int index) const { return _objects.at(index); }
  int addKernObject(ZetKernObject* object);  // takes ownership; null ignored
  int insertKernObjectAtIndex(ZetKernObject* object, int index);
  int deleteKernObjectAtIndex(int index);
  int deleteKernObjectAtIndexOnlyReference(int index);
  void deleteAllKernObjects();
  void sortByFunction(int (*compare)(const void*, const void*));
  void releaseStorage();
  int getChannel() const { return _channel; }
  void setChannel(int channel) { _channel = channel; }

  // The channel with the most note starts (lowest wins ties); count = channels with notes.
  int getMidiSoundIDFromKernObjectTrack(int* count) const;
  // Time signature from the type-4 objects: 0 none, 1, or more for further differing ones.
  int getMidiTimeSignatureFromKernObjectTrack(int* nom, int* denom) const;
  // Texture as for MIDI object tracks, chords being notes at exactly the same time.
  int getMidiSubTypeFromKernObjectTrack(int* maxChord) const;
  // Time signature through the outputs and the texture as the result.
  int getKernTimeSignatureAndSubTypeFromKernObjectTrack(int* nom, int* denom) const;

 private:
  ZetPointerArray<ZetKernObject> _objects;
  int _channel = 0;
};

ZET_EXPORT ZetKernObjectTrack* createZetKernObjectTrack();
ZET_EXPORT void deleteZetKernObjectTrack(ZetKernObjectTrack* track);
ZET_EXPORT void deleteZetKernObjectTrackOnlyReferences(ZetKernObjectTrack* track);

class ZET_EXPORT ZetKernTrackList {
 public:
  ZetKernTrackList() = default;
  ZetKernTrackList(const ZetKernTrackList&) = delete;
  ZetKernTrackList& operator=(const ZetKernTrackList&) = delete;
  virtual ~ZetKernTrackList();  // frees all tracks and objects

  // Frees every track and leaves exactly one empty track with channel 16. 0 when memory runs out.
  int init();
  int getNumberOfKernTracks() const { return _tracks.count; }
  ZetKernObjectTrack* getKernTrackAtIndex(int index) const { return _tracks.at(index); }
  int addKernTrack(ZetKernObjectTrack* track);
  int deleteKernTrackAtIndex(int index);
  int deleteKernTrackAtIndexOnlyReferences(int index);
  void deleteAllKernTracks();
  // Index of the first track with that channel, -1 if none.
  int getKernTrackIDForChannel(int channel) const;
  // Time signature from track 0: 0 none, 1, or more for further differing ones.
  int getKernTimeSignatureFromTrackList(int* nom, int* denom) const;

  // Prepares a freshly read list for MIDI or training: in track 0 the first tempo and the first
  // time signature move to the front at time 0 (121 bpm and 4/4 are inserted when missing), and
  // every note start and end whose channel is not filtered (channelFilter[16], may be null) moves
  // to the track of its channel, created on first use with a "KM<index>" label at its front.
  // `caller` prefixes the messages. Returns the number of tracks.
  int distributeNotesToChannelTracks(const char* channelFilter, const char* caller);

  // Writes one MIDI track per kern track (format 1, division 3072); texts are written whole, and a
  // meta event identical to one already written at the same time in the track (every spine
  // declares the meter, key and tempo) is written once. 1, or 0 on failure.
  int writeToMidiFile(const char* path) const;

 private:
  ZetPointerArray<ZetKernObjectTrack> _tracks;
};

ZET_EXPORT ZetKernTrackList* createZetKernTrackList();  // initialised; null when memory runs out
ZET_EXPORT void deleteZetKernTrackList(ZetKernTrackList* list);

class ZET_EXPORT ZetKernFile {
 public:
  virtual ~ZetKernFile();
  // Checks the Humdrum syntax and, without counted errors, replaces the list's contents by one track
  // with every object of the file. Returns 1 when the whole file was converted, 0 when it could not
  // be opened or failed the check (the list is then unchanged), -1 when conversion stopped at a
  // timing error or a limit (the objects made so far stay).
  static int readKernObjectsFromFileWithPath(ZetKernTrackList* trackList, const char* path);
  // Writing kern files is not supported; returns 0.
  static int writeKernObjectsToFileWithPath(ZetKernTrackList* trackList, const char* path);
};

ZET_EXPORT ZetKernFile* createZetKernFile();
ZET_EXPORT void deleteZetKernFile(ZetKernFile* file);

// A kern file to a MIDI file: read, distribute the notes by channel, write. The working part of
// the medium matrix's convertKERNFileToMIDIFile. Returns 1 on success, 0 on failure (a null path,
// a file that cannot be opened, read or written).
ZET_EXPORT int zetConvertKernFileToMidiFile(const char* kernPath, const char* midiPath);

// The reader's state: the list being filled, its track and that track's index. They point into the
// list of the last read until that list is deleted (then null / -1). One set per thread, so kern
// files are read on several threads at once; each thread sees only its own reads.
ZET_EXPORT extern thread_local int globalKernTrackID;
ZET_EXPORT extern thread_local ZetKernTrackList* globalKernTrackList;
ZET_EXPORT extern thread_local ZetKernObjectTrack* globalKernObjectTrack;
