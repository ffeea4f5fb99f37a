/*
 * Wraps libzstd contexts for compressing and decompressing pages and maps libzstd failures to
 * Error kinds. The compressor sets the level, checksum and content-size parameters once at
 * construction and keeps the first refusal in setup_, which every compress call then reports. A
 * context that could not be created shows up as a Memory error at first use. Decompression must
 * yield exactly the stated size.
 */
#include "platform/parquet/zstd_codec.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <string>

namespace platform::parquet {

namespace {

constexpr const char* kNoContext = "zstd: out of memory";

}  // namespace

Error zstd_failure(std::size_t code, std::string_view what, ErrorKind otherwise) {
  std::string message = std::string(what) + ": " + ZSTD_getErrorName(code);
  // Only an allocation failure becomes Memory; every other code takes the caller's kind.
  if (ZSTD_getErrorCode(code) == ZSTD_error_memory_allocation) {
    return Error::memory(std::move(message));
  }
  return Error{otherwise, 0, std::move(message)};
}

void ZstdCompressor::Free::operator()(ZSTD_CCtx_s* ctx) const { ZSTD_freeCCtx(ctx); }
void ZstdDecompressor::Free::operator()(ZSTD_DCtx_s* ctx) const { ZSTD_freeDCtx(ctx); }

ZstdCompressor::ZstdCompressor(int level) : ctx_(ZSTD_createCCtx()) {
  if (!ctx_) return;
  // The parameters stay set for every frame the context compresses.
  setup_ = ZSTD_CCtx_setParameter(ctx_.get(), ZSTD_c_compressionLevel, level);
  // Each parameter is set only if the one before it succeeded, so setup_ keeps the first failure.
  if (!ZSTD_isError(setup_)) setup_ = ZSTD_CCtx_setParameter(ctx_.get(), ZSTD_c_checksumFlag, 1);
  if (!ZSTD_isError(setup_)) {
    setup_ = ZSTD_CCtx_setParameter(ctx_.get(), ZSTD_c_contentSizeFlag, 1);
  }
}

Result<void> ZstdCompressor::compress(std::string_view input, std::string& out) {
  if (!ctx_) return std::unexpected(Error::memory(kNoContext));
  if (ZSTD_isError(setup_)) {
    return std::unexpected(zstd_failure(setup_, "zstd", ErrorKind::Invalid));
  }
  const std::size_t start = out.size();
  // This makes room for the worst case, so ZSTD_compress2 never runs short; the string is cut back
  // to the real size afterwards.
  out.resize(start + ZSTD_compressBound(input.size()));
  const std::size_t rc = ZSTD_compress2(ctx_.get(), out.data() + start, out.size() - start,
                                        input.data(), input.size());
  if (ZSTD_isError(rc)) {
    // Restores out to its earlier length, so bytes appended before this call stay intact.
    out.resize(start);
    return std::unexpected(zstd_failure(rc, "zstd", ErrorKind::Invalid));
  }
  out.resize(start + rc);
  return {};
}

ZstdDecompressor::ZstdDecompressor() : ctx_(ZSTD_createDCtx()) {}

Result<void> ZstdDecompressor::decompress(std::string_view input, std::uint8_t* out,
                                          std::size_t size) {
  if (!ctx_) return std::unexpected(Error::memory(kNoContext));
  const std::size_t rc = ZSTD_decompressDCtx(ctx_.get(), out, size, input.data(), input.size());
  if (ZSTD_isError(rc)) return std::unexpected(zstd_failure(rc, "zstd page", ErrorKind::Format));
  // rc is the decompressed length, so a shorter result fails here, while output that would exceed
  // size fails inside libzstd.
  if (rc != size) {
    return std::unexpected(Error::format("zstd page decompresses to another size than stated"));
  }
  return {};
}

}  // namespace platform::parquet
