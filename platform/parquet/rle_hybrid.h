// Parquet's RLE/bit-packed hybrid encoding: runs of one repeated value and groups of
// eight bit-packed values, each behind a varint header. Dictionary indices, definition
// levels and RLE booleans use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::parquet {

// Appends the encoding of `count` values of `bit_width` bits (no length prefix). Runs of
// eight or more equal values become RLE runs, the rest bit-packed groups.
// REQUIRES: 0 <= bit_width <= 32 and every value fits in bit_width bits.
void rle_encode(const std::uint32_t* values, std::size_t count, int bit_width, std::string& out);

// Decodes borrowed bytes of outside input, run by run.
class RleDecoder {
 public:
  RleDecoder() = default;
  // REQUIRES: 0 <= bit_width <= 32 (the caller checks a width read from a file).
  RleDecoder(const std::uint8_t* data, std::size_t size, int bit_width)
      : p_(data), end_(data + size), bit_width_(bit_width) {}

  // Reads the next `count` values. Answers false when the bytes end first or a run header
  // is malformed; `out` is then partly written. The last bit-packed run may be cut short
  // after its last needed value, as some writers do.
  bool next(std::uint32_t* out, std::size_t count);

 private:
  bool next_run();

  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  int bit_width_ = 0;
  std::uint64_t repeat_left_ = 0;  // values left in the current RLE run
  std::uint32_t repeat_value_ = 0;
  std::uint64_t packed_left_ = 0;  // values left in the current bit-packed run
  const std::uint8_t* packed_ = nullptr;
  std::size_t packed_bytes_ = 0;  // bytes of the run present from packed_ on
  std::uint64_t packed_pos_ = 0;  // values of the run already read
};

}  // namespace platform::parquet
