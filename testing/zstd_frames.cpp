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

}  // namespace testing_support
