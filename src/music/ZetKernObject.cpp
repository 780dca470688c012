/*
 * Kern objects carry note and event fields plus a text, held in an inline array when short and in
 * a malloc'd copy when long. setBuffer and freeText keep _buffer pointing at exactly one of the
 * two. initFromKernObject and createAndCopy build copies through setBuffer, and the comparator
 * orders object pointers by time, then note number, then channel.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "music/compare.h"
#include "zetmatrix/music/ZetKern.h"

ZetKernObject::~ZetKernObject() { freeText(); }

// Only a heap buffer is freed; afterwards _buffer points back at the emptied inline text.
void ZetKernObject::freeText() {
  if (_buffer != _inlineText) free(_buffer);
  _buffer = _inlineText;
  _inlineText[0] = 0;
  _byteCount = 0;
}

// Texts shorter than the inline array are copied into it, and longer ones into a new heap block. A
// null text leaves the text empty and returns 1; a failed allocation also leaves it empty but
// returns 0.
int ZetKernObject::setBuffer(const char* text) {
  freeText();
  if (text == nullptr) return 1;
  const size_t length = strlen(text);
  if (length >= sizeof _inlineText) {
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) return 0;
    _buffer = copy;
  }
  memcpy(_buffer, text, length + 1);
  _byteCount = static_cast<int>(length);
  return 1;
}

// Copying from null or from itself returns 0 and changes nothing.
int ZetKernObject::initFromKernObject(const ZetKernObject* other) {
  if (other == nullptr || other == this) return 0;
  _type = other->_type;
  _timeQuanta = other->_timeQuanta;
  _duration = other->_duration;
  _noteNumber = other->_noteNumber;
  _channel = other->_channel;
  _phraseBegin = other->_phraseBegin;
  _phraseEnd = other->_phraseEnd;
  _nomOrKey = other->_nomOrKey;
  _denomOrMode = other->_denomOrMode;
  _tempo = other->_tempo;
  return setBuffer(other->_buffer);
}

ZetKernObject* ZetKernObject::createAndCopy() const {
  ZetKernObject* copy = createZetKernObject();
  if (copy != nullptr && !copy->initFromKernObject(this)) {
    deleteZetKernObject(copy);
    return nullptr;
  }
  return copy;
}

ZetKernObject* createZetKernObject() { return new (std::nothrow) ZetKernObject(); }

ZetKernObject* createAndInitZetKernObjectOfType(int type, int timeQuanta) {
  ZetKernObject* o = createZetKernObject();
  if (o != nullptr) {
    o->setType(static_cast<unsigned char>(type));
    o->setTimeQuanta(timeQuanta);
  }
  return o;
}

void deleteZetKernObject(ZetKernObject* object) { delete object; }

// Meant for qsort-style sorting of arrays of object pointers, so each argument points at a
// pointer.
int ZetCompareKernObjectsAscending(const void* a, const void* b) {
  const ZetKernObject* x = *static_cast<ZetKernObject* const*>(a);
  const ZetKernObject* y = *static_cast<ZetKernObject* const*>(b);
  int order = zetCompareInts(x->getTimeQuanta(), y->getTimeQuanta());
  if (order == 0) order = zetCompareInts(x->getNoteNumber(), y->getNoteNumber());
  if (order == 0) order = zetCompareInts(x->getChannel(), y->getChannel());
  return order;
}
