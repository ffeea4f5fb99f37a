// DELTA_BINARY_PACKED for 32-bit integers: a header, then blocks of 128 deltas in four
// miniblocks of 32, each miniblock bit-packed at its own width after subtracting the
// block's smallest delta. Deltas are taken in 32-bit two's-complement arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::parquet {

// Appends the encoding of `count` values.
void delta_encode(const std::int32_t* values, std::size_t count, std::string& out);

// Decodes borrowed bytes of outside input, miniblock by miniblock, so that a page of
// many values never needs them all in memory at once.
class DeltaDecoder {
 public:
  DeltaDecoder() = default;

  // Reads the header. Answers false when it is malformed: a block size that is not a
  // positive multiple of 128 (at most 2^20), a miniblock count that does not split the
  // block into multiples of 32 values, or a value count other than `expected_count`.
  bool start(const std::uint8_t* data, std::size_t size, std::size_t expected_count);

  // Reads the next `count` values. Answers false when the bytes end first or a miniblock
  // is wider than 32 bits; `out` is then partly written.
  bool next(std::int32_t* out, std::size_t count);

 private:
  bool next_block();
  bool next_miniblock();

  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t values_left_ = 0;  // values not yet handed out, the first one included
  bool first_pending_ = false;
  std::uint32_t last_ = 0;
  std::uint32_t min_delta_ = 0;
  std::size_t values_per_miniblock_ = 0;
  std::size_t miniblocks_per_block_ = 0;
  std::vector<std::uint8_t> widths_;   // of the current block
  std::size_t miniblock_ = 0;          // index of the next miniblock in the block
  std::vector<std::uint32_t> deltas_;  // of the current miniblock
  std::size_t delta_pos_ = 0;
};

}  // namespace platform::parquet
