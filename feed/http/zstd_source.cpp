/*
 * Wraps a body's ByteSource in a zstd streaming decoder: zstd_decompressing creates the decoder
 * context and hands it with the source to ZstdSource, which owns and frees it. Each read refills a
 * buffer of ZSTD_DStreamInSize bytes from the inner source once the decoder has consumed the last
 * one, and calls ZSTD_decompressStream until some output appears. A read returns 0 only after the
 * inner source has ended and the last call finished a frame; an end anywhere else fails with
 * kIncompleteFrame.
 */
#include "feed/http/zstd_source.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <vector>

namespace feed::http {
namespace {

class ZstdSource final : public ByteSource {
 public:
  ZstdSource(std::unique_ptr<ByteSource> inner, ZSTD_DCtx* context)
      : inner_(std::move(inner)), context_(context), input_(ZSTD_DStreamInSize()) {}
  ~ZstdSource() override { ZSTD_freeDCtx(context_); }
  ZstdSource(const ZstdSource&) = delete;
  ZstdSource& operator=(const ZstdSource&) = delete;

  std::expected<std::size_t, std::string> read(std::span<char> out) override {
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    // Looping until output exists keeps a read from returning 0 in mid-body, since 0 means the end
    // to callers.
    while (output.pos == 0) {
      if (in_.pos == in_.size && !inner_eof_) {
        auto got = inner_->read(std::span<char>(input_));
        if (!got) return std::unexpected(std::move(got.error()));
        if (*got == 0) {
          inner_eof_ = true;
        } else {
          in_ = ZSTD_inBuffer{input_.data(), *got, 0};
        }
        continue;
      }
      // At the end of the input a last call still flushes what the decoder holds.
      const bool input_done = in_.pos == in_.size;
      if (input_done && frame_done_) return 0;
      const std::size_t hint = ZSTD_decompressStream(context_, &output, &in_);
      if (ZSTD_isError(hint)) return std::unexpected(std::string(ZSTD_getErrorName(hint)));
      // Every call resets the flag, so a new frame following a finished one clears it again and an
      // end there is caught.
      frame_done_ = hint == 0;
      if (input_done && output.pos == 0 && !frame_done_) {
        return std::unexpected(std::string(kIncompleteFrame));
      }
    }
    return output.pos;
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  ZSTD_DCtx* context_;
  std::vector<char> input_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  bool inner_eof_ = false;
  bool frame_done_ = false;  // the last call ended a frame and flushed all of it
};

}  // namespace

std::expected<std::unique_ptr<ByteSource>, std::string> zstd_decompressing(
    std::unique_ptr<ByteSource> compressed) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) {
    return std::unexpected(std::string(ZSTD_getErrorString(ZSTD_error_memory_allocation)));
  }
  return std::make_unique<ZstdSource>(std::move(compressed), context);
}

}  // namespace feed::http
