/*
 * Implements the slow paths behind the pool's inline allocate and release: growing the bump range,
 * tracking caller-supplied regions, and releasing everything. addChunk gets each new bump range
 * from malloc, or on Linux from a pre-populated anonymous mapping once chunks reach the size cap,
 * and records it so clearAll can free or unmap it. Adopted regions are memory handed in from
 * outside; the pool counts their bytes and unmaps them when they are dropped, trimmed or cleared.
 * Dropping regions first relinks the free list so that it no longer reaches into memory about to
 * be unmapped. reservedBytes_ sums chunks and regions together.
 */
#include "storage/internal/element_pool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace zet {

namespace {
// Upper bound on chunk growth: chunk sizes go 256, 512, 1024, ... and stop at this many records.
constexpr size_t kMaxChunkRecords = 65536;
}

// A free record stores the next-free pointer in its own first bytes, so records are at least
// pointer-sized; on a 64-bit build a requested size of 4 becomes 8.
ElementPool::ElementPool(size_t recordSize)
    : recordSize_(recordSize < sizeof(void*) ? sizeof(void*) : recordSize) {}

ElementPool::~ElementPool() { clearAll(); }

void ElementPool::clear(void* record) { std::memset(record, 0, recordSize_); }

bool ElementPool::addChunk() {
  // Example: the first chunk of 32-byte records is 256 * 32 = 8192 bytes.
  const size_t bytes = nextChunkRecords_ * recordSize_;
  char* chunk = nullptr;
#if defined(__linux__) && defined(MAP_POPULATE)
  // Only chunks at the cap size are mapped; smaller ones always come from malloc.
  if (nextChunkRecords_ >= kMaxChunkRecords) {
    // A large chunk is filled record by record soon after: map its pages in one call instead of
    // taking one page fault each.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    // If the mapping fails, chunk stays null and the malloc path below is tried instead.
    if (mapped != MAP_FAILED) {
      chunk = static_cast<char*>(mapped);
      try {
        // Recording the chunk can throw; the mapping is undone so it is not lost, and failure is
        // reported.
        mappedChunks_.emplace_back(chunk, bytes);
      } catch (...) {
        munmap(chunk, bytes);
        return false;
      }
    }
  }
#endif
  if (chunk == nullptr) {
    chunk = static_cast<char*>(std::malloc(bytes));
    if (chunk == nullptr) return false;
    // The malloc'd chunk must be recorded for clearAll to free it; if recording throws, it is
    // freed here.
    try {
      chunks_.push_back(chunk);
    } catch (...) {
      std::free(chunk);
      return false;
    }
  }
  reservedBytes_ += bytes;
  // Anonymous mappings arrive zero-filled and malloc memory does not, so this is true only when
  // the chunk just added is the newest mapped one.
  bumpZeroed_ = !mappedChunks_.empty() && mappedChunks_.back().first == chunk;
  bumpNext_ = chunk;
  bumpEnd_ = chunk + bytes;
  // Because 256 doubles exactly to 65536, the size never passes the cap; once there it stays.
  if (nextChunkRecords_ < kMaxChunkRecords) nextChunkRecords_ *= 2;
  return true;
}

// Only records the region and counts its bytes; none of its memory is put on the free list here.
// From now on the pool unmaps it when it is dropped or cleared.
bool ElementPool::adoptRegion(void* base, size_t bytes) {
  try {
    regions_.push_back({static_cast<char*>(base), bytes});
  } catch (...) {
    return false;
  }
  reservedBytes_ += bytes;
  return true;
}

// On non-Unix builds a dropped region is only forgotten, not released.
void ElementPool::releaseRegion(const Region& region) {
#if defined(__unix__)
  munmap(region.base, region.bytes);
#endif
}

// Drops every region whose base differs from keep.
void ElementPool::dropRegions(const void* keep) {
  dropRegionsWhere([keep](const Region& region) { return region.base != keep; });
}

void ElementPool::dropRegion(const void* base) {
  dropRegionsWhere([base](const Region& region) { return region.base == base; });
}

template <class Predicate>
void ElementPool::dropRegionsWhere(Predicate drop) {
  std::vector<Region> kept;
  std::vector<Region> dropped;
  // Splits the regions into kept and dropped while keeping their order.
  for (const Region& region : regions_) (drop(region) ? dropped : kept).push_back(region);
  if (dropped.empty()) return;
  auto isDropped = [&](const void* record) {
    const char* p = static_cast<const char*>(record);
    for (const Region& region : dropped)
      if (p >= region.base && p < region.base + region.bytes) return true;
    return false;
  };
  // Relink the free list without the records that lie in the dropped regions.
  void* head = nullptr;
  void* tail = nullptr;
  // Walks the free list in order and links each surviving record to the next survivor by writing
  // its address into the survivor's first bytes.
  for (void* record = freeList_; record != nullptr;) {
    void* next = nextFree(record);
    if (!isDropped(record)) {
      if (tail == nullptr) head = record;
      else std::memcpy(tail, &record, sizeof record);
      tail = record;
    }
    record = next;
  }
  // The last survivor gets a null link; if none survive, freeList_ becomes null.
  if (tail != nullptr) std::memset(tail, 0, sizeof(void*));
  freeList_ = head;
  // Unmapping comes after the relink, because the walk above still reads the links stored inside
  // records of the dropped regions.
  for (const Region& region : dropped) {
    releaseRegion(region);
    reservedBytes_ -= region.bytes;
  }
  regions_.swap(kept);
}

// Shrinks the region starting at base to its first bytes bytes; does nothing when no region starts
// there or bytes is not smaller than its current size.
void ElementPool::trimRegion(const void* base, size_t bytes) {
  for (Region& region : regions_) {
    if (region.base != base || bytes >= region.bytes) continue;
#if defined(__unix__)
    // A mapping keeps at least one page.
    if (bytes == 0 || munmap(region.base + bytes, region.bytes - bytes) != 0) return;
    // Accounting changes only after munmap succeeds; for example, trimming 16384 bytes to 4096
    // subtracts 12288.
    reservedBytes_ -= region.bytes - bytes;
    region.bytes = bytes;
#endif
    return;
  }
}

bool ElementPool::inRegion(const void* record) const {
  const char* p = static_cast<const char*>(record);
  for (const Region& region : regions_)
    if (p >= region.base && p < region.base + region.bytes) return true;
  return false;
}

// Frees malloc'd chunks, unmaps mapped chunks and regions, and resets every cursor and count. The
// chunk size goes back to 256, so growth starts over on the next allocation.
void ElementPool::clearAll() {
  for (char* chunk : chunks_) std::free(chunk);
  chunks_.clear();
#if defined(__unix__)
  for (const auto& [chunk, bytes] : mappedChunks_) munmap(chunk, bytes);
#endif
  mappedChunks_.clear();
  for (const Region& region : regions_) releaseRegion(region);
  regions_.clear();
  bumpNext_ = bumpEnd_ = nullptr;
  bumpZeroed_ = false;
  freeList_ = nullptr;
  reservedBytes_ = 0;
  nextChunkRecords_ = 256;
}

}  // namespace zet
