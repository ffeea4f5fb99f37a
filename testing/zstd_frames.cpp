#include "testing/zstd_frames.h"

#include <zstd.h>

#include <algorithm>
#include <stdexcept>

namespace testing_support {

std::string zstd_frames(std::string_view text, std::size_t frame_bytes, int level) {
  std::string out;
  std::size_t from = 0;
  do {
    const std::string_view piece = text.substr(from, std::min(frame_bytes, text.size() - from));
    const std::size_t start = out.size();
    out.resize(start + ZSTD_compressBound(piece.size()));
    const std::size_t written =
        ZSTD_compress(out.data() + start, out.size() - start, piece.data(), piece.size(), level);
    if (ZSTD_isError(written)) throw std::runtime_error(ZSTD_getErrorName(written));
    out.resize(start + written);
    from += piece.size();
  } while (from < text.size());
  return out;
}

std::string zstd_run(char byte, std::uint64_t count) {
  std::string out = "\x28\xb5\x2f\xfd";  // the frame's magic number
  // No content size, and a window of 128 KiB (a declared size of gigabytes in one segment
  // would make a streaming decoder refuse the frame before it expands anything).
  out.push_back('\x00');
  out.push_back('\x38');
  constexpr std::uint64_t kBlock = 128 << 10;
  for (std::uint64_t left = count; left > 0;) {
    const std::uint64_t n = std::min(left, kBlock);
    left -= n;
    // Block header, 3 bytes little-endian: last-block bit, type 1 (a run), content size.
    const std::uint64_t header = (left == 0 ? 1 : 0) | (1 << 1) | (n << 3);
    for (int shift = 0; shift < 24; shift += 8) out.push_back(static_cast<char>(header >> shift));
    out.push_back(byte);
  }
  return out;
}

}  // namespace testing_support
