/*
 * Models a note or a program change spanning start and end quanta, with an optional growable byte
 * buffer. Each init function sets every field and frees the buffer. initFromMidiObject deep-copies
 * another object, buffer included, and createAndCopy builds on it. The comparator sorts by start,
 * then note number, then sound ID.
 */
#include "zetmatrix/music/ZetMidiObject.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "music/compare.h"

#include "zetmatrix/frame/random.h"
#include "zetmatrix/music/gm_sounds.h"

namespace {
constexpr int kFirstDataCapacity = 16;
}  // namespace

ZetMidiObject::~ZetMidiObject() { freeData(); }

// Resetting the capacity to 0 makes the next addDataByte start again at 16 bytes.
void ZetMidiObject::freeData() {
  free(_data);
  _data = nullptr;
  _dataCount = _dataCapacity = 0;
}

// Type 1 marks a note. The release velocity is fixed at 127, and any data bytes are dropped.
void ZetMidiObject::initWithNote(int start, int end, unsigned char note, unsigned char velocity,
                                 unsigned char channel) {
  _startQuanta = start;
  _endQuanta = end;
  _type = 1;
  _noteNumber = note;
  _velocity = velocity;
  _releaseVelocity = 127;
  _channel = channel;
  _phraseBegin = _phraseEnd = 0;
  _soundID = 0;
  freeData();
}

void ZetMidiObject::initWithProgramChange(int time, unsigned char program, unsigned char channel) {
  _startQuanta = _endQuanta = time;
  _type = 4;
  _noteNumber = _velocity = _releaseVelocity = 0;
  _channel = channel;
  _phraseBegin = _phraseEnd = 0;
  // The sound ID comes from the GM program table; program 40 gives 6, and programs outside 0 to
  // 127 give 0.
  _soundID = static_cast<unsigned char>(getSoundIDFromGMProgramChange(program, nullptr));
  freeData();
}

// Returns 0 for a null source or a self-copy. It also returns 0 when the buffer allocation fails;
// the fields are then already copied and the old buffer is freed, so the object has no data. The
// new capacity equals the count exactly.
int ZetMidiObject::initFromMidiObject(const ZetMidiObject* other) {
  if (other == nullptr || other == this) return 0;
  _startQuanta = other->_startQuanta;
  _endQuanta = other->_endQuanta;
  _type = other->_type;
  _noteNumber = other->_noteNumber;
  _velocity = other->_velocity;
  _releaseVelocity = other->_releaseVelocity;
  _channel = other->_channel;
  _phraseBegin = other->_phraseBegin;
  _phraseEnd = other->_phraseEnd;
  _soundID = other->_soundID;
  freeData();
  if (other->_dataCount <= 0) return 1;
  _data = static_cast<unsigned char*>(malloc(static_cast<size_t>(other->_dataCount)));
  if (_data == nullptr) return 0;
  memcpy(_data, other->_data, static_cast<size_t>(other->_dataCount));
  _dataCount = _dataCapacity = other->_dataCount;
  return 1;
}

ZetMidiObject* ZetMidiObject::createAndCopy() const {
  ZetMidiObject* copy = createZetMidiObject();
  if (copy != nullptr && !copy->initFromMidiObject(this)) {
    deleteZetMidiObject(copy);
    return nullptr;
  }
  return copy;
}

// Capacity starts at 16 and then grows with zetGrow. When realloc fails, the old buffer and count
// stay intact and 0 is returned.
int ZetMidiObject::addDataByte(unsigned char b) {
  if (_dataCount == _dataCapacity) {
    int grown = _dataCapacity == 0 ? kFirstDataCapacity : zetGrow(_dataCapacity);
    void* block = realloc(_data, static_cast<size_t>(grown));
    if (block == nullptr) return 0;
    _data = static_cast<unsigned char*>(block);
    _dataCapacity = grown;
  }
  _data[_dataCount++] = b;
  return 1;
}

ZetMidiObject* createZetMidiObject() { return new (std::nothrow) ZetMidiObject(); }

void deleteZetMidiObject(ZetMidiObject* object) { delete object; }

// Like the event comparator, a and b point at slots holding object pointers.
int ZetCompareMidiObjectsAscending(const void* a, const void* b) {
  const ZetMidiObject* x = *static_cast<ZetMidiObject* const*>(a);
  const ZetMidiObject* y = *static_cast<ZetMidiObject* const*>(b);
  int order = zetCompareInts(x->getStartQuanta(), y->getStartQuanta());
  if (order == 0) order = zetCompareInts(x->getNoteNumber(), y->getNoteNumber());
  if (order == 0) order = zetCompareInts(x->getSoundID(), y->getSoundID());
  return order;
}
