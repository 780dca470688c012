/*
 * Holds one timed MIDI message of up to four bytes, together with an event type and a float value.
 * The initWith overloads chain, so each longer form reuses the shorter one and then raises the
 * byte count. createAndCopy duplicates every field into a fresh heap event made by the nothrow
 * factory. The free comparison functions order events for sorting, either by time and then first
 * byte, or by one key alone.
 */
#include "zetmatrix/music/ZetMidiEvent.h"

#include <new>

#include "music/compare.h"

ZetMidiEvent::~ZetMidiEvent() = default;

// Sets only the time, the first byte and the count. The other byte slots, the event type and the
// float value are left as they were, so a reused event keeps its earlier values there.
void ZetMidiEvent::initWith(int timeQuanta, unsigned char b1) {
  _timeQuanta = timeQuanta;
  _bytes[0] = b1;
  _byteCount = 1;
}

void ZetMidiEvent::initWith(int timeQuanta, unsigned char b1, unsigned char b2) {
  initWith(timeQuanta, b1);
  _bytes[1] = b2;
  _byteCount = 2;
}

void ZetMidiEvent::initWith(int timeQuanta, unsigned char b1, unsigned char b2, unsigned char b3) {
  initWith(timeQuanta, b1, b2);
  _bytes[2] = b3;
  _byteCount = 3;
}

void ZetMidiEvent::initWith(int timeQuanta, unsigned char b1, unsigned char b2, unsigned char b3,
                            unsigned char b4) {
  initWith(timeQuanta, b1, b2, b3);
  _bytes[3] = b4;
  _byteCount = 4;
}

// Returns null when allocation fails. All four byte slots are copied whatever the byte count is.
ZetMidiEvent* ZetMidiEvent::createAndCopy() const {
  ZetMidiEvent* copy = createZetMidiEvent();
  if (copy == nullptr) return nullptr;
  copy->_timeQuanta = _timeQuanta;
  copy->_byteCount = _byteCount;
  for (int i = 0; i < 4; i++) copy->_bytes[i] = _bytes[i];
  copy->_eventType = _eventType;
  copy->_floatValue = _floatValue;
  return copy;
}

// Nothrow new yields null instead of throwing when memory runs out.
ZetMidiEvent* createZetMidiEvent() { return new (std::nothrow) ZetMidiEvent(); }

void deleteZetMidiEvent(ZetMidiEvent* event) { delete event; }

// This is a qsort-style comparator: a and b point at array slots that hold event pointers. It
// orders by time and then by first byte, so two events at time 0 with status 0x90 and 0x80 put the
// 0x80 one first.
int ZetCompareMidiEventsAscending(const void* a, const void* b) {
  const ZetMidiEvent* x = *static_cast<ZetMidiEvent* const*>(a);
  const ZetMidiEvent* y = *static_cast<ZetMidiEvent* const*>(b);
  int byTime = zetCompareInts(x->getTimeQuanta(), y->getTimeQuanta());
  return byTime != 0 ? byTime : zetCompareInts(x->getByte1(), y->getByte1());
}

int ZetCompareMidiEventsByByte1Ascending(const ZetMidiEvent* a, const ZetMidiEvent* b) {
  return zetCompareInts(a->getByte1(), b->getByte1());
}

int ZetCompareMidiEventsByTimeAscending(const ZetMidiEvent* a, const ZetMidiEvent* b) {
  return zetCompareInts(a->getTimeQuanta(), b->getTimeQuanta());
}
