// ZetElementPool: fixed-size element records for one matrix, carved from large chunks.
//
// The element block holds one pointer per position; the records behind those pointers come from
// here instead of one heap allocation each. Freed records go onto a free list threaded through
// their own bytes and are handed out again first, so a matrix that writes and deletes in turn does
// not grow. Records never move while allocated (the block's pointers stay valid); all chunks are
// released together when the pool is destroyed or cleared.
//
// Cost: allocate and release are O(1) without system calls except when a new chunk is needed;
// chunks double from 256 records up to 65536 records (2 MiB for 32-byte records).
// Not thread-safe.
#pragma once

#include <cstddef>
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
      FreeRecord* record = freeList_;
      freeList_ = record->next;
      clear(record);
      return record;
    }
    if (bumpNext_ == bumpEnd_ && !addChunk()) return nullptr;
    void* record = bumpNext_;
    bumpNext_ += recordSize_;
    clear(record);
    return record;
  }

  // REQUIRES: record came from this pool's allocate() and is not in use. Null is ignored.
  void release(void* record) {
    if (record == nullptr) return;
    auto* free = static_cast<FreeRecord*>(record);
    free->next = freeList_;
    freeList_ = free;
  }

  // Releases every record at once (and all chunks but none of the memory accounting is kept).
  void clearAll();

  size_t recordSize() const { return recordSize_; }
  // Bytes obtained from the system for records.
  size_t reservedBytes() const { return reservedBytes_; }

 private:
  struct FreeRecord {
    FreeRecord* next;
  };
  void clear(void* record);
  bool addChunk();

  size_t recordSize_;
  size_t nextChunkRecords_ = 256;
  std::vector<char*> chunks_;
  char* bumpNext_ = nullptr;
  char* bumpEnd_ = nullptr;
  FreeRecord* freeList_ = nullptr;
  size_t reservedBytes_ = 0;
};

}  // namespace zet
