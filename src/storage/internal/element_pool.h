// ZetElementPool: fixed-size element records for one matrix, carved from large chunks.
//
// The element block holds one pointer per position; the records behind those pointers come from
// here instead of one heap allocation each. Freed records go onto a free list threaded through
// their own bytes and are handed out again first, so a matrix that writes and deletes in turn does
// not grow. Records never move while allocated (the block's pointers stay valid); all chunks are
// released together when the pool is destroyed or cleared.
//
// A loaded file's element section can be adopted whole as a region: its records are used in place.
//
// Cost: allocate and release are O(1) without system calls except when a new chunk is needed;
// chunks double from 256 records up to 65536 records (2 MiB for 32-byte records).
// Not thread-safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace zet {

class ElementPool {
 public:
  explicit ElementPool(size_t recordSize);
  ~ElementPool();
  ElementPool(const ElementPool&) = delete;
  ElementPool& operator=(const ElementPool&) = delete;

  // A zero-filled record, or null when memory runs out.
  void* allocate() {
    if (freeList_ != nullptr) {
      void* record = freeList_;
      freeList_ = nextFree(record);
      clear(record);
      return record;
    }
    return allocateFresh();
  }

  // A zero-filled record from the chunks, never a recycled one (a load that replaces every record
  // takes these: the records it frees may lie in a region that is given back afterwards).
  void* allocateFresh() {
    if (bumpNext_ == bumpEnd_ && !addChunk()) return nullptr;
    void* record = bumpNext_;
    bumpNext_ += recordSize_;
    if (!bumpZeroed_) clear(record);
    return record;
  }

  // REQUIRES: record came from this pool's allocate() and is not in use. Null is ignored.
  void release(void* record) {
    if (record == nullptr) return;
    std::memcpy(record, &freeList_, sizeof freeList_);
    freeList_ = record;
  }

  // Takes over a memory mapping that already holds records (a loaded file section): the records
  // in it are used where they lie, at 4-byte alignment, and released like any other. The mapping
  // is unmapped with the pool, or earlier through dropRegion when none of its records is in use.
  bool adoptRegion(void* base, size_t bytes);
  // Gives back every adopted region but keep (null: all); their records on the free list are
  // unlinked first. REQUIRES: no record inside those regions is in use.
  void dropRegions(const void* keep);
  // Gives the pages of a region beyond its first bytes back (bytes: a multiple of the page
  // size, or the region's size). REQUIRES: no record lies beyond bytes.
  void trimRegion(const void* base, size_t bytes);
  // Gives back the one region at base (see dropRegions).
  void dropRegion(const void* base);
  // True when record lies inside an adopted region.
  bool inRegion(const void* record) const;

  // Releases every record at once (and all chunks but none of the memory accounting is kept).
  void clearAll();

  size_t recordSize() const { return recordSize_; }
  // Bytes obtained from the system for records.
  size_t reservedBytes() const { return reservedBytes_; }

 private:
  struct Region {
    char* base;
    size_t bytes;
  };
  // Free records may lie at 4-byte alignment inside a region: the link is copied, not loaded.
  static void* nextFree(const void* record) {
    void* next;
    std::memcpy(&next, record, sizeof next);
    return next;
  }
  void clear(void* record);
  bool addChunk();
  static void releaseRegion(const Region& region);
  template <class Predicate>
  void dropRegionsWhere(Predicate drop);

  size_t recordSize_;
  size_t nextChunkRecords_ = 256;
  std::vector<char*> chunks_;
  // Chunks mapped whole from the system (the large ones), released with munmap.
  std::vector<std::pair<char*, size_t>> mappedChunks_;
  std::vector<Region> regions_;
  char* bumpNext_ = nullptr;
  char* bumpEnd_ = nullptr;
  // The current chunk is a fresh mapping, whose pages the system hands out zero-filled: its
  // records need no clearing.
  bool bumpZeroed_ = false;
  void* freeList_ = nullptr;
  size_t reservedBytes_ = 0;
};

}  // namespace zet
