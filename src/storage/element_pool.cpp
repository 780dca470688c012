#include "storage/element_pool.h"

#include <cstdlib>
#include <cstring>

namespace zet {

namespace {
constexpr size_t kMaxChunkRecords = 65536;
}

ElementPool::ElementPool(size_t recordSize)
    : recordSize_(recordSize < sizeof(FreeRecord) ? sizeof(FreeRecord) : recordSize) {}

ElementPool::~ElementPool() { clearAll(); }

void ElementPool::clear(void* record) { std::memset(record, 0, recordSize_); }

bool ElementPool::addChunk() {
  const size_t bytes = nextChunkRecords_ * recordSize_;
  char* chunk = static_cast<char*>(std::malloc(bytes));
  if (chunk == nullptr) return false;
  try {
    chunks_.push_back(chunk);
  } catch (...) {
    std::free(chunk);
    return false;
  }
  reservedBytes_ += bytes;
  bumpNext_ = chunk;
  bumpEnd_ = chunk + bytes;
  if (nextChunkRecords_ < kMaxChunkRecords) nextChunkRecords_ *= 2;
  return true;
}

void ElementPool::clearAll() {
  for (char* chunk : chunks_) std::free(chunk);
  chunks_.clear();
  bumpNext_ = bumpEnd_ = nullptr;
  freeList_ = nullptr;
  reservedBytes_ = 0;
  nextChunkRecords_ = 256;
}

}  // namespace zet
