// The element section of the matrix file: block positions 0 ... maximalStack in ascending order.
// An occupied position is written as its element record (the first 32, 40 or 48 bytes of the
// element, which are exactly the record's little-endian file form); a maximal run of k empty
// positions is written as the single int32 -k. A record begins with its write count (>= 0), so
// the sign of the first int32 tells the two apart.
//
// Saving, and loading records of a lower level, go through a 1 MiB buffer: a section of millions
// of positions is one long sequential transfer, and per-item stdio calls would cost more than the
// bytes themselves. Loading records of the matrix's own level takes a private copy of the
// section's bytes and uses the records where they lie (readElementSectionInPlace).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "file/matrix_file_internal.h"
#include "storage/internal/element_pool.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

// Element records are memory images; this holds on the little-endian machines the library runs on.
static_assert(std::endian::native == std::endian::little, "element records are copied as little-endian images");
// The in-place load uses records where the file's copy holds them, at 4-byte boundaries.
static_assert(alignof(ZetMatrixBaseElement) == 4, "element records are packed to 4-byte alignment");

namespace zet::file {
namespace {

constexpr size_t kBufferSize = 1 << 20;
// Progress is reported once per this many positions.
constexpr int kProgressStep = 1 << 16;

void reportProgress(const char* format, int current, int total) {
  zetSetProgressText(format, current);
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
  // Pointer to the next size bytes (size <= the buffer), valid until the next call; null when the
  // file ends first. Does not consume them.
  const unsigned char* peek(size_t size) {
    if (_end - _begin < size && !refill(size)) return nullptr;
    return _buffer.data() + _begin;
  }
  void consume(size_t size) {
    _begin += size;
    _consumed += static_cast<long long>(size);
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
  static MatrixFileLimits limits{134217728, 16384, 65536, true, 1 << 20, size_t{8} << 20};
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

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// The private copy of up to size bytes of a file from one offset (the in-place load). It is made
// chunk by chunk ahead of the parse. Two ways: a private mapping of the file whose pages are copied
// by populating them for writing, or anonymous memory read into with pread. Once a byte is copied,
// a later change or truncation of the file does not reach it. Both are mappings, so the pages
// beyond what the parse used can be given back. A large copy is made by a second thread while the
// parse works on what is ready (the copy and the parse take about as long each); a small one by
// the parse itself, a chunk at a time, so that each chunk is parsed while it is still cached.
class FileTailCopy {
 public:
  // Null span() when the system offers neither way (or memory runs out).
  FileTailCopy(int fd, long offset, size_t size, bool pageCopy, size_t backgroundBytes)
      : _fd(fd), _offset(offset), _size(size) {
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) _page = static_cast<size_t>(page);
    // A sixteenth of the copy per chunk, whole pages, at most 1 MiB (a chunk parsed while cached).
    _chunk = (_size / 16 + _page - 1) / _page * _page;
    if (_chunk < _page) _chunk = _page;
    if (_chunk > kMaxChunk) _chunk = kMaxChunk;
    if (!(pageCopy && mapPrivately())) {
      void* base = mmap(nullptr, _size > 0 ? _size : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (base == MAP_FAILED) return;
      _base = _span = static_cast<unsigned char*>(base);
      _baseBytes = _size > 0 ? _size : 1;
    }
    if (_base != nullptr && _size - _ready >= backgroundBytes) {
      _published = _ready;
      try {
        _filler = std::thread([this] { fill(); });
      } catch (...) {
        // No thread: the parse copies as it goes.
      }
    }
  }
  ~FileTailCopy() { finish(); }
  FileTailCopy(const FileTailCopy&) = delete;
  FileTailCopy& operator=(const FileTailCopy&) = delete;

  unsigned char* span() const { return _span; }
  void* base() const { return _base; }
  size_t baseBytes() const { return _baseBytes; }
  // Bytes of the mapping up to the end of the page that holds span()[used - 1].
  size_t bytesInUse(size_t used) const {
    const size_t end = static_cast<size_t>(_span - _base) + used;
    const size_t pages = (end + _page - 1) / _page * _page;
    return pages < _baseBytes ? pages : _baseBytes;
  }
  size_t ready() const { return _ready; }

  // Makes at least span()[0, wanted) copied. False when the file has fewer bytes than wanted or
  // the copy failed.
  bool extend(size_t wanted) {
    if (wanted <= _ready) return true;
    if (wanted > _size) return false;
    if (_filler.joinable()) {
      std::unique_lock<std::mutex> lock(_mutex);
      _changed.wait(lock, [&] { return _published >= wanted || _failed || _published == _size; });
      _ready = _published;
      return _ready >= wanted;
    }
    size_t target = _ready + _chunk > wanted ? _ready + _chunk : wanted;
    if (target > _size) target = _size;
    if (!copy(_ready, target)) return false;
    _ready = target;
    return true;
  }

  // Stops the second thread (if any); afterwards nothing writes into the copy.
  void finish() {
    if (!_filler.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    _filler.join();
  }

 private:
  static constexpr size_t kMaxChunk = size_t{1} << 20;

  // Copies span()[from, to) from the file.
  bool copy(size_t from, size_t to) {
    if (_mapped) {
      // Whole pages: from the page holding byte from.
      const size_t mapDelta = static_cast<size_t>(_span - _base);
      const size_t first = (mapDelta + from) / _page * _page;
      return madvise(_base + first, mapDelta + to - first, MADV_POPULATE_WRITE) == 0;
    }
    while (from < to) {
      const ssize_t got = pread(_fd, _span + from, to - from, _offset + static_cast<long>(from));
      if (got <= 0) return false;
      from += static_cast<size_t>(got);
    }
    return true;
  }

  // The second thread: copies chunk after chunk and publishes each one.
  void fill() {
    size_t done = _ready;
    while (done < _size) {
      {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop) return;
      }
      const size_t to = done + _chunk < _size ? done + _chunk : _size;
      const bool ok = copy(done, to);
      {
        std::lock_guard<std::mutex> lock(_mutex);
        if (ok) _published = to;
        else _failed = true;
      }
      _changed.notify_one();
      if (!ok) return;
      done = to;
    }
  }

  bool mapPrivately() {
    const long page = static_cast<long>(_page);
    const long mapStart = _offset / page * page;
    const size_t bytes = _size + static_cast<size_t>(_offset - mapStart);
    void* base = mmap(nullptr, bytes > 0 ? bytes : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE, _fd, mapStart);
    if (base == MAP_FAILED) return false;
    _base = static_cast<unsigned char*>(base);
    _baseBytes = bytes > 0 ? bytes : 1;
    _span = _base + (_offset - mapStart);
    _mapped = true;
    // A system without the populating copy says so at the first chunk: then anonymous memory and
    // pread are used.
    if (_size == 0 || extend(_size < _chunk ? _size : _chunk)) return true;
    munmap(_base, _baseBytes);
    _base = _span = nullptr;
    _mapped = false;
    return false;
  }

  int _fd;
  long _offset;
  size_t _size;
  size_t _page = 4096;
  size_t _chunk = 4096;
  unsigned char* _base = nullptr;
  size_t _baseBytes = 0;
  unsigned char* _span = nullptr;
  bool _mapped = false;
  size_t _ready = 0;  // copied bytes the parse knows of
  // The second thread and what it has published (guarded by _mutex).
  std::thread _filler;
  std::mutex _mutex;
  std::condition_variable _changed;
  size_t _published = 0;
  bool _failed = false;
  bool _stop = false;
};

// The same peek and consume as the buffered reader, over the copy, which grows ahead of the parse.
class TailCopyReader {
 public:
  explicit TailCopyReader(FileTailCopy& copy) : _copy(copy), _used(0) {}
  unsigned char* peek(size_t size) {
    if (_used + size > _copy.ready() && !_copy.extend(_used + size)) return nullptr;
    return _copy.span() + _used;
  }
  void consume(size_t size) { _used += size; }
  long long consumed() const { return static_cast<long long>(_used); }

 private:
  FileTailCopy& _copy;
  size_t _used;
};

// Walks the section's items from in: runs skip positions, records go to place(position, bytes),
// which returns the element now at that position (null when memory ran out).
template <class Reader, class Place>
SectionResult parseSection(Reader& in, ZetMatrixBaseElement** block, int stack, size_t recordSize,
                           zet::SearchAids* aids, Place place) {
  SectionResult result{SectionStatus::kOk, 0, 0, 0};
  long long position = 0;
  while (position <= stack) {
    const unsigned char* item = in.peek(sizeof(int32_t));
    if (item == nullptr) {
      result.status = SectionStatus::kEndOfFile;
      break;
    }
    int32_t first;
    std::memcpy(&first, item, sizeof first);
    if (first < 0) {
      in.consume(sizeof first);
      // -first computed in 64 bits: INT32_MIN has no 32-bit negation.
      const long long run = -static_cast<long long>(first);
      if (position + run > static_cast<long long>(stack) + 1) {
        result.status = SectionStatus::kRunBeyondStack;
        break;
      }
      position += run;
      continue;
    }
    auto* record = in.peek(recordSize);
    if (record == nullptr) {
      result.status = SectionStatus::kEndOfFile;
      break;
    }
    ZetMatrixBaseElement* element = place(record);
    if (element == nullptr) {
      result.status = SectionStatus::kOutOfMemory;
      break;
    }
    in.consume(recordSize);
    block[position] = element;
    aids->note(position, element);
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

}  // namespace

SectionResult readElementSection(FILE* file, ZetMatrixBaseElement** block, int stack, size_t recordSize,
                                 zet::ElementPool* pool, zet::SearchAids* aids) {
  BufferedReader in(file);
  return parseSection(in, block, stack, recordSize, aids, [&](const unsigned char* record) {
    // Fresh records only: the records of the matrix's current block may lie in a region that is
    // given back when this load takes over. The pool hands out zeroed records: fields beyond a
    // lower-level record stay 0.
    void* element = pool->allocateFresh();
    if (element != nullptr) std::memcpy(element, record, recordSize);
    return static_cast<ZetMatrixBaseElement*>(element);
  });
}

SectionResult readElementSectionInPlace(FILE* file, long sectionStart, ZetMatrixBaseElement** block, int stack,
                                        size_t recordSize, zet::ElementPool* pool, zet::SearchAids* aids,
                                        void** region) {
  *region = nullptr;
  SectionResult unavailable{SectionStatus::kUnavailable, 0, 0, 0};
  // Records are used where they lie: at 4-byte alignment, as their layout needs.
  if (sectionStart < 0 || sectionStart % alignof(ZetMatrixBaseElement) != 0 || recordSize != pool->recordSize())
    return unavailable;
  const int fd = fileno(file);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < sectionStart) return unavailable;
  // The section holds at most one record per position, so a long file after a short section costs
  // no memory.
  const size_t fileTail = static_cast<size_t>(status.st_size - sectionStart);
  const size_t sectionBound = (static_cast<size_t>(stack) + 1) * recordSize;
  FileTailCopy copy(fd, sectionStart, fileTail < sectionBound ? fileTail : sectionBound,
                    matrixFileLimits().privatePageCopy, matrixFileLimits().backgroundCopyBytes);
  if (copy.span() == nullptr) return unavailable;
  if (!pool->adoptRegion(copy.base(), copy.baseBytes())) {
    munmap(copy.base(), copy.baseBytes());
    return unavailable;
  }
  *region = copy.base();
  TailCopyReader in(copy);
  const SectionResult result =
      parseSection(in, block, stack, recordSize, aids,
                   [](unsigned char* record) { return reinterpret_cast<ZetMatrixBaseElement*>(record); });
  // The pages after the last one the section used are given back; they were never copied, and
  // none of the region stays tied to the file.
  copy.finish();
  pool->trimRegion(copy.base(), copy.bytesInUse(static_cast<size_t>(result.bytesConsumed)));
  return result;
}

}  // namespace zet::file
