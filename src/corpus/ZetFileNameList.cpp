// The list itself: growth, entries, sorting and the free functions.
#include "zetmatrix/corpus/ZetFileNameList.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr int kInitialCapacity = 32;
}

ZetFileNameList::ZetFileNameList() : _numberOfFileNames(0), _internalNumberOfFileNames(0), _fileNameList(nullptr) {}

ZetFileNameList::~ZetFileNameList() {
  deleteAllFileNames();
  std::free(_fileNameList);
}

int ZetFileNameList::init() {
  if (_fileNameList == nullptr || _internalNumberOfFileNames != kInitialCapacity) {
    auto* slots = static_cast<char**>(std::realloc(_fileNameList, sizeof(char*) * kInitialCapacity));
    if (slots == nullptr) return 0;
    _fileNameList = slots;
    _internalNumberOfFileNames = kInitialCapacity;
  }
  for (int i = 0; i < kInitialCapacity; ++i) _fileNameList[i] = nullptr;
  _numberOfFileNames = 0;
  return 1;
}

bool ZetFileNameList::grow() {
  // The capacity grows by the golden ratio, the product truncated (32, 51, 82, ...).
  const long long wanted = static_cast<long long>(_internalNumberOfFileNames * 1.618);
  if (wanted <= _internalNumberOfFileNames || wanted > 0x7fffffff / static_cast<long long>(sizeof(char*))) return false;
  auto* slots = static_cast<char**>(std::realloc(_fileNameList, sizeof(char*) * static_cast<size_t>(wanted)));
  if (slots == nullptr) return false;
  for (long long i = _internalNumberOfFileNames; i < wanted; ++i) slots[i] = nullptr;
  _fileNameList = slots;
  _internalNumberOfFileNames = static_cast<int>(wanted);
  return true;
}

int ZetFileNameList::addFileName(char* path) {
  if (path == nullptr) return 0;
  if ((_fileNameList == nullptr && !init()) || (_numberOfFileNames >= _internalNumberOfFileNames && !grow())) {
    std::free(path);  // the list owned it from the call on; dropped like a failed copy
    return 0;
  }
  _fileNameList[_numberOfFileNames++] = path;
  return 1;
}

void ZetFileNameList::deleteFileNameAtIndex(int index) {
  if (index < 0 || index >= _numberOfFileNames) return;
  std::free(_fileNameList[index]);
  for (int i = index; i + 1 < _numberOfFileNames; ++i) _fileNameList[i] = _fileNameList[i + 1];
  _fileNameList[--_numberOfFileNames] = nullptr;
}

char* ZetFileNameList::getFileNameAtIndex(int index) const {
  if (index < 0 || index >= _numberOfFileNames) return nullptr;
  return _fileNameList[index];
}

void ZetFileNameList::deleteAllFileNames() {
  for (int i = 0; i < _numberOfFileNames; ++i) {
    std::free(_fileNameList[i]);
    _fileNameList[i] = nullptr;
  }
  _numberOfFileNames = 0;
}

void ZetFileNameList::sortByFunction(int (*compare)(const void*, const void*)) {
  if (compare == nullptr || _fileNameList == nullptr) return;
  // An ordered list is left as it is: qsort is not stable, and the host may rely on the order of
  // entries that compare equal.
  for (int i = 0; i + 1 < _numberOfFileNames; ++i) {
    if (compare(&_fileNameList[i], &_fileNameList[i + 1]) > 0) {
      std::qsort(_fileNameList, static_cast<size_t>(_numberOfFileNames), sizeof(char*), compare);
      return;
    }
  }
}

ZetFileNameList* createZetFileNameList() {
  auto* list = new (std::nothrow) ZetFileNameList();
  if (list != nullptr && !list->init()) {
    delete list;
    return nullptr;
  }
  return list;
}

void deleteZetFileNameList(ZetFileNameList* list) { delete list; }

void deleteZetFileNameListOnlyReferences(ZetFileNameList* list) {
  if (list == nullptr) return;
  list->setNumberOfFileNames(0);  // the strings belong to someone else
  delete list;
}

int ZetCompareFileNames(const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return 0;
  const char* x = *static_cast<const char* const*>(a);
  const char* y = *static_cast<const char* const*>(b);
  if (x == nullptr || y == nullptr) return 0;
  return std::strncmp(x, y, 256);
}

char* getFileSuffix(char* path) {
  // The returned text lives until this thread's next call (one buffer per thread).
  thread_local char suffix[10];
  suffix[0] = '\0';
  if (path == nullptr) return suffix;
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return suffix;
  std::strncpy(suffix, dot, 9);
  suffix[9] = '\0';
  return suffix;
}
