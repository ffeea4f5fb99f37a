#include "platform/parquet/scratch_buffer.h"

#include <algorithm>
#include <vector>

namespace platform::parquet {

namespace {

// Set when the thread's store has been destroyed at thread exit: a buffer destroyed
// after it (by another thread-local object) frees its memory instead.
thread_local bool store_gone = false;

struct Store {
  std::vector<ScratchBuffer::Storage> kept;
  std::size_t bytes = 0;
  ~Store() { store_gone = true; }
};

Store* store() {
  if (store_gone) return nullptr;
  thread_local Store s;
  return &s;
}

void give_back(ScratchBuffer::Storage storage) {
  Store* s = store();
  if (s == nullptr || !storage.data || storage.capacity > ScratchBuffer::kMaxKeptBytes ||
      s->kept.size() >= ScratchBuffer::kKeptBuffers ||
      s->bytes + storage.capacity > ScratchBuffer::kMaxKeptTotal) {
    return;
  }
  s->bytes += storage.capacity;
  s->kept.push_back(std::move(storage));
}

// The smallest kept storage of at least `size` bytes, if any.
ScratchBuffer::Storage take(std::size_t size) {
  Store* s = store();
  if (s == nullptr) return {};
  auto best = s->kept.end();
  for (auto it = s->kept.begin(); it != s->kept.end(); ++it) {
    if (it->capacity >= size && (best == s->kept.end() || it->capacity < best->capacity)) {
      best = it;
    }
  }
  if (best == s->kept.end()) return {};
  ScratchBuffer::Storage found = std::move(*best);
  s->kept.erase(best);
  s->bytes -= found.capacity;
  return found;
}

}  // namespace

ScratchBuffer::~ScratchBuffer() { give_back(std::move(storage_)); }

std::uint8_t* ScratchBuffer::reserve(std::size_t size) {
  if (size <= storage_.capacity && storage_.data) return storage_.data.get();
  give_back(std::move(storage_));
  storage_ = take(size);
  if (!storage_.data) {
    const std::size_t capacity = std::max<std::size_t>(size, 1);
    storage_.data.reset(new std::uint8_t[capacity]);
    storage_.capacity = capacity;
  }
  return storage_.data.get();
}

}  // namespace platform::parquet
