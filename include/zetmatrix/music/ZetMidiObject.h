// A timed musical object in quanta: a note (type 1, 0 counts as a note), a program change (type 4)
// or a time signature (type 8, data = numerator, denominator value).
//
// Created with createZetMidiObject (type 1, releaseVelocity 127, zeros elsewhere; null when memory
// runs out) and freed with deleteZetMidiObject or by the track that owns it. The object owns its
// data bytes. Not thread-safe.
#pragma once

#include "zetmatrix/export.h"

class ZET_EXPORT ZetMidiObject {
 public:
  ZetMidiObject() = default;
  ZetMidiObject(const ZetMidiObject&) = delete;
  ZetMidiObject& operator=(const ZetMidiObject&) = delete;
  virtual ~ZetMidiObject();

  // A note: type 1, releaseVelocity 127, phrase markers, soundID and data cleared.
  void initWithNote(int start, int end, unsigned char note, unsigned char velocity, unsigned char channel = 0);
  // A program change: type 4 at start = end = time, soundID = the GM sound family of the program.
  void initWithProgramChange(int time, unsigned char program, unsigned char channel);
  // Copies every field and duplicates the data bytes; 0 when memory runs out (the data is then empty).
  int initFromMidiObject(const ZetMidiObject* other);
  // A new copy owned by the caller; null when memory runs out.
  ZetMidiObject* createAndCopy() const;
  // Appends one data byte (16 bytes at first, then growth by 1.618); 0 when memory runs out.
  int addDataByte(unsigned char b);

  int getStartQuanta() const { return _startQuanta; }
  int getEndQuanta() const { return _endQuanta; }
  unsigned char getType() const { return _type; }
  unsigned char getNoteNumber() const { return _noteNumber; }
  unsigned char getVelocity() const { return _velocity; }
  unsigned char getReleaseVelocity() const { return _releaseVelocity; }
  unsigned char getChannel() const { return _channel; }
  unsigned char getPhraseBegin() const { return _phraseBegin; }
  unsigned char getPhraseEnd() const { return _phraseEnd; }
  unsigned char getSoundID() const { return _soundID; }
  int getDataCount() const { return _dataCount; }
  // Valid until the next addDataByte; owned by the object.
  const unsigned char* getData() const { return _data; }

  void setStartQuanta(int v) { _startQuanta = v; }
  void setEndQuanta(int v) { _endQuanta = v; }
  void setType(unsigned char v) { _type = v; }
  void setNoteNumber(unsigned char v) { _noteNumber = v; }
  void setVelocity(unsigned char v) { _velocity = v; }
  void setReleaseVelocity(unsigned char v) { _releaseVelocity = v; }
  void setChannel(unsigned char v) { _channel = v; }
  void setPhraseBegin(unsigned char v) { _phraseBegin = v; }
  void setPhraseEnd(unsigned char v) { _phraseEnd = v; }
  void setSoundID(unsigned char v) { _soundID = v; }
  // Drops the data bytes (keeps the buffer).
  void clearData() { _dataCount = 0; }

 private:
  void freeData();

  int _startQuanta = 0;
  int _endQuanta = 0;
  unsigned char _type = 1;
  unsigned char _noteNumber = 0;
  unsigned char _velocity = 0;
  unsigned char _releaseVelocity = 127;
  unsigned char _channel = 0;
  unsigned char _phraseBegin = 0;
  unsigned char _phraseEnd = 0;
  unsigned char _soundID = 0;
  int _dataCount = 0;
  int _dataCapacity = 0;
  unsigned char* _data = nullptr;
};

ZET_EXPORT ZetMidiObject* createZetMidiObject();
ZET_EXPORT void deleteZetMidiObject(ZetMidiObject* object);  // null is ignored

// Orders (qsort form, arguments are pointers to object pointers): start, note number, soundID.
ZET_EXPORT int ZetCompareMidiObjectsAscending(const void* a, const void* b);
