// BYTE_STREAM_SPLIT: the values' first bytes, then all their second bytes, and so on. It
// stores nothing smaller than PLAIN but lets the compressor see the slowly changing high
// bytes of floating-point prices side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::parquet {

// Appends `count` values of `width` bytes each, split into `width` streams.
void split_streams(const std::uint8_t* values, std::size_t count, std::size_t width,
                   std::string& out);

// Writes values [first, first + count) of the `total` values whose streams start at
// `streams`. REQUIRES: first + count <= total and total * width bytes at `streams`.
void join_streams(const std::uint8_t* streams, std::size_t total, std::size_t width,
                  std::size_t first, std::size_t count, std::uint8_t* out);

}  // namespace platform::parquet
