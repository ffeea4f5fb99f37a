/*
 * Transposes fixed-width values between their interleaved layout and width separate byte streams.
 * split_streams appends the streams; join_streams rebuilds any range of values from them.
 */
#include "platform/parquet/byte_stream_split.h"

namespace platform::parquet {

void split_streams(const std::uint8_t* values, std::size_t count, std::size_t width,
                   std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + count * width);
  auto* p = reinterpret_cast<std::uint8_t*>(out.data() + start);
  // For example, with count 3 and width 2, the bytes a0 a1 b0 b1 c0 c1 become a0 b0 c0 a1 b1 c1.
  for (std::size_t k = 0; k < width; ++k) {
    std::uint8_t* stream = p + k * count;
    for (std::size_t i = 0; i < count; ++i) stream[i] = values[i * width + k];
  }
}

void join_streams(const std::uint8_t* streams, std::size_t total, std::size_t width,
                  std::size_t first, std::size_t count, std::uint8_t* out) {
  for (std::size_t k = 0; k < width; ++k) {
    // Stream k begins k * total bytes in, and value `first` sits at offset `first` within each
    // stream. With total 3 and first 1, byte k of the second value is read from streams[k * 3 +
    // 1].
    const std::uint8_t* stream = streams + k * total + first;
    for (std::size_t i = 0; i < count; ++i) out[i * width + k] = stream[i];
  }
}

}  // namespace platform::parquet
