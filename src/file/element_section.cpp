// The element section of the matrix file: block positions 0 ... maximalStack in ascending order.
// An occupied position is written as its element record (the first 32, 40 or 48 bytes of the
// element, which are exactly the record's little-endian file form); a maximal run of k empty
// positions is written as the single int32 -k. A record begins with its write count (>= 0), so
// the sign of the first int32 tells the two apart.
//
// Both directions go through a 1 MiB buffer: a section of millions of positions is one long
// sequential transfer, and per-item stdio calls would cost more than the bytes themselves.
#include <bit>
#include <cstring>
#include <vector>

#include "file/matrix_file_internal.h"
#include "storage/element_pool.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

// Element records are memory images; this holds on the little-endian machines the library runs on.
static_assert(std::endian::native == std::endian::little, "element records are copied as little-endian images");

namespace zet_file {
namespace {

constexpr size_t kBufferSize = 1 << 20;
// Progress is reported once per this many positions.
constexpr int kProgressStep = 1 << 16;

void reportProgress(const char* format, int current, int total) {
  snprintf(globalProgressData.text, sizeof globalProgressData.text, format, current);
  matrixProgressDisplay(current, total);
}

class BufferedWriter {
 public:
  explicit BufferedWriter(FILE* file) : _file(file), _buffer(kBufferSize), _used(0), _ok(true) {}
  void append(const void* data, size_t size) {
    if (_used + size > _buffer.size()) flush();
    std::memcpy(_buffer.data() + _used, data, size);
    _used += size;
  }
  void appendInt(int32_t value) { append(&value, sizeof value); }
  bool flush() {
    if (_ok && _used > 0 && fwrite(_buffer.data(), 1, _used, _file) != _used) _ok = false;
    _used = 0;
    return _ok;
  }

 private:
  FILE* _file;
  std::vector<unsigned char> _buffer;
  size_t _used;
  bool _ok;
};

class BufferedReader {
 public:
  explicit BufferedReader(FILE* file) : _file(file), _buffer(kBufferSize), _begin(0), _end(0), _consumed(0) {}
  // Copies size bytes (size <= the buffer) into destination; false when the file ends first.
  bool read(void* destination, size_t size) {
    if (_end - _begin < size && !refill(size)) return false;
    std::memcpy(destination, _buffer.data() + _begin, size);
    _begin += size;
    _consumed += static_cast<long long>(size);
    return true;
  }
  long long consumed() const { return _consumed; }

 private:
  bool refill(size_t wanted) {
    const size_t left = _end - _begin;
    std::memmove(_buffer.data(), _buffer.data() + _begin, left);
    _begin = 0;
    _end = left;
    while (_end < wanted) {
      const size_t got = fread(_buffer.data() + _end, 1, _buffer.size() - _end, _file);
      if (got == 0) return false;
      _end += got;
    }
    return true;
  }

  FILE* _file;
  std::vector<unsigned char> _buffer;
  size_t _begin;
  size_t _end;
  long long _consumed;
};

}  // namespace

int levelOfElementSize(size_t elementSize) {
  for (int level = 0; level <= 2; ++level)
    if (elementSize == recordSizeOfLevel(level)) return level;
  return -1;
}

MatrixFileLimits& matrixFileLimits() {
  // 16384 submatrices of the largest records stay well below a gigabyte of information records.
  static MatrixFileLimits limits{134217728, 16384, 65536};
  return limits;
}

bool writeElementSection(FILE* file, ZetMatrixBaseElement* const* block, int stack, size_t recordSize,
                         long long* elementCount) {
  BufferedWriter out(file);
  long long count = 0;
  int run = 0;  // empty positions seen since the last record
  for (int position = 0; position <= stack; ++position) {
    const ZetMatrixBaseElement* element = block[position];
    if (element == nullptr) {
      ++run;
      continue;
    }
    if (run > 0) {
      out.appendInt(-run);
      run = 0;
    }
    if (element->_writeCount >= 0) {
      out.append(element, recordSize);
    } else {
      // A negative write count would read back as a run and shift every later position; the
      // element is kept with a count of 0 instead.
      dbPrintf(0, "saveMatrixToDisk: element on position %d has write count %d, saved with 0\n", position,
               element->_writeCount);
      unsigned char record[48];
      std::memcpy(record, element, recordSize);
      std::memset(record, 0, sizeof(int32_t));
      out.append(record, recordSize);
    }
    ++count;
    if ((position & (kProgressStep - 1)) == 0) reportProgress("saveMatrixToDisk: (%d) items", position, stack);
  }
  if (run > 0) out.appendInt(-run);
  reportProgress("saveMatrixToDisk: (%d) items", stack, stack);
  *elementCount = count;
  return out.flush();
}

SectionResult readElementSection(FILE* file, ZetMatrixBaseElement** block, int stack, size_t recordSize,
                                 zet::ElementPool* pool) {
  BufferedReader in(file);
  SectionResult result{SectionStatus::kOk, 0, 0, 0};
  long long position = 0;
  unsigned char record[48];
  while (position <= stack) {
    int32_t first = 0;
    if (!in.read(&first, sizeof first)) {
      result.status = SectionStatus::kEndOfFile;
      break;
    }
    if (first < 0) {
      // -first computed in 64 bits: INT32_MIN has no 32-bit negation.
      const long long run = -static_cast<long long>(first);
      if (position + run > static_cast<long long>(stack) + 1) {
        result.status = SectionStatus::kRunBeyondStack;
        break;
      }
      position += run;
      continue;
    }
    std::memcpy(record, &first, sizeof first);
    if (!in.read(record + sizeof first, recordSize - sizeof first)) {
      result.status = SectionStatus::kEndOfFile;
      break;
    }
    void* element = pool->allocate();
    if (element == nullptr) {
      result.status = SectionStatus::kOutOfMemory;
      break;
    }
    // The pool hands out zeroed records: fields beyond a lower-level record stay 0.
    std::memcpy(element, record, recordSize);
    block[position] = static_cast<ZetMatrixBaseElement*>(element);
    ++result.elementCount;
    if ((position & (kProgressStep - 1)) == 0)
      reportProgress("reading matrix from disk: %d items...", static_cast<int>(position), stack);
    ++position;
  }
  result.position = static_cast<int>(position);
  result.bytesConsumed = in.consumed();
  if (result.status == SectionStatus::kOk)
    reportProgress("reading matrix from disk: %d items...", stack, stack);
  return result;
}

}  // namespace zet_file
