// One timed MIDI channel message or meta event, in quanta (3072 per quarter note).
//
// A channel message keeps its status and data bytes in byte1..byte3 (eventType -1); a meta event
// keeps the first up to four data bytes after its type (eventType = the meta type 0-9, 32, 33, 47,
// 81, 84, 88, 89, or 99 for any other kind); a tempo event (81) carries its bpm in floatValue.
// Created with createZetMidiEvent (null when memory runs out) and freed with deleteZetMidiEvent or
// by the track that owns it. Not thread-safe.
#pragma once

#include "zetmatrix/export.h"

class ZET_EXPORT ZetMidiEvent {
 public:
  ZetMidiEvent() = default;
  ZetMidiEvent(const ZetMidiEvent&) = delete;
  ZetMidiEvent& operator=(const ZetMidiEvent&) = delete;
  virtual ~ZetMidiEvent();

  // Set the time and the first one to four bytes; byteCount becomes the number of bytes given.
  void initWith(int timeQuanta, unsigned char b1);
  void initWith(int timeQuanta, unsigned char b1, unsigned char b2);
  void initWith(int timeQuanta, unsigned char b1, unsigned char b2, unsigned char b3);
  void initWith(int timeQuanta, unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4);

  // A new event with every field copied; null when memory runs out. The caller owns it.
  ZetMidiEvent* createAndCopy() const;

  // The channel is the low four bits of byte1 (meaningful for channel messages).
  void setChannel(unsigned char channel) {
    _bytes[0] = static_cast<unsigned char>((_bytes[0] & 0xF0) | (channel & 0x0F));
  }
  unsigned char getChannel() const { return static_cast<unsigned char>(_bytes[0] & 0x0F); }

  void setTimeQuanta(int t) { _timeQuanta = t; }
  int getTimeQuanta() const { return _timeQuanta; }
  void setByteCount(int n) { _byteCount = n < 0 ? 0 : (n > 4 ? 4 : n); }
  int getByteCount() const { return _byteCount; }
  void setByte1(unsigned char b) { _bytes[0] = b; }
  void setByte2(unsigned char b) { _bytes[1] = b; }
  void setByte3(unsigned char b) { _bytes[2] = b; }
  void setByte4(unsigned char b) { _bytes[3] = b; }
  unsigned char getByte1() const { return _bytes[0]; }
  unsigned char getByte2() const { return _bytes[1]; }
  unsigned char getByte3() const { return _bytes[2]; }
  unsigned char getByte4() const { return _bytes[3]; }
  // The four bytes as an array (byte1 first), valid while the event lives.
  const unsigned char* getBytes() const { return _bytes; }
  void setFloatValue(float v) { _floatValue = v; }
  float getFloatValue() const { return _floatValue; }
  void setEventType(int type) { _eventType = type; }
  int getEventType() const { return _eventType; }

 private:
  int _timeQuanta = 0;
  int _byteCount = 0;
  unsigned char _bytes[4] = {0, 0, 0, 0};  // byte1 .. byte4
  int _eventType = -1;
  float _floatValue = 0.0f;
};

ZET_EXPORT ZetMidiEvent* createZetMidiEvent();
ZET_EXPORT void deleteZetMidiEvent(ZetMidiEvent* event);  // null is ignored

// Orders (qsort form, arguments are pointers to event pointers): time, then byte1.
ZET_EXPORT int ZetCompareMidiEventsAscending(const void* a, const void* b);
// Orders two events by byte1 / by time; -1, 0 or 1.
ZET_EXPORT int ZetCompareMidiEventsByByte1Ascending(const ZetMidiEvent* a, const ZetMidiEvent* b);
ZET_EXPORT int ZetCompareMidiEventsByTimeAscending(const ZetMidiEvent* a, const ZetMidiEvent* b);
