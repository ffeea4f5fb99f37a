// A byte buffer for the reader's column chunks and decompressed pages: it grows but never
// shrinks or zero-fills, and its memory comes from and goes back to a small store of the
// calling thread. Reading a file allocates a few buffers of about a page or a chunk each;
// taking them from the last file read on the same thread finds memory that is already
// mapped, where fresh memory would be faulted in page by page for every file. Internal
// to the reader.
//
// The store keeps at most kKeptBuffers buffers of at most kMaxKeptBytes each and
// kMaxKeptTotal bytes in all; larger buffers (a file with huge pages) are freed as usual,
// so what a thread keeps stays small whatever the files claim.
//
// Thread safety: a ScratchBuffer is used by one thread at a time; it may be destroyed on
// another thread than the one that filled it (its memory then joins that thread's store).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::parquet {

class ScratchBuffer {
 public:
  static constexpr std::size_t kKeptBuffers = 16;
  static constexpr std::size_t kMaxKeptBytes = std::size_t{8} << 20;
  static constexpr std::size_t kMaxKeptTotal = std::size_t{32} << 20;

  ScratchBuffer() = default;
  ScratchBuffer(ScratchBuffer&&) noexcept = default;
  ScratchBuffer& operator=(ScratchBuffer&&) = delete;
  ~ScratchBuffer();

  // Room for `size` bytes, whose content is unspecified (the caller overwrites it).
  // Earlier content is not kept when the buffer has to grow.
  std::uint8_t* reserve(std::size_t size);

  // The bytes that reserve last handed out.
  const std::uint8_t* data() const { return storage_.data.get(); }

  struct Storage {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t capacity = 0;
  };

 private:
  Storage storage_;
};

}  // namespace platform::parquet
