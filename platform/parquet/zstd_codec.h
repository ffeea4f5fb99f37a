// ZSTD compression of pages (libzstd, no dictionaries).
//
// Frames carry their content size and a content checksum, so that damage inside a
// compressed page is found when it is decompressed instead of being read as values.
// libzstd running out of memory (a context it cannot allocate, ZSTD_error_memory_allocation)
// is a Memory error, never taken for damage or for the caller's fault.
//
// Thread safety: a ZstdCompressor or ZstdDecompressor is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/parquet/error.h"

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace platform::parquet {

// The error for libzstd's failure code `code` (one ZSTD_isError accepts) met while doing
// `what` ("zstd page"): Memory when libzstd ran out of memory, else `otherwise`; the
// message is `what`, ": " and libzstd's name for the failure.
Error zstd_failure(std::size_t code, std::string_view what, ErrorKind otherwise);

class ZstdCompressor {
 public:
  explicit ZstdCompressor(int level);
  // Appends the compressed form of `input`. Fails only when libzstd refuses the level
  // (Invalid) or runs out of memory (Memory).
  Result<void> compress(std::string_view input, std::string& out);

 private:
  struct Free {
    void operator()(ZSTD_CCtx_s* ctx) const;
  };
  std::unique_ptr<ZSTD_CCtx_s, Free> ctx_;
  std::size_t setup_ = 0;  // libzstd's answer to the parameters
};

class ZstdDecompressor {
 public:
  ZstdDecompressor();
  // Decompresses outside input into exactly `size` bytes at `out`. A Format error when
  // the input is not ZSTD frames, is damaged, or does not decompress to exactly `size`;
  // Memory when libzstd runs out of memory.
  Result<void> decompress(std::string_view input, std::uint8_t* out, std::size_t size);

 private:
  struct Free {
    void operator()(ZSTD_DCtx_s* ctx) const;
  };
  std::unique_ptr<ZSTD_DCtx_s, Free> ctx_;
};

}  // namespace platform::parquet
