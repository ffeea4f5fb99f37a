/*
 * Encodes and decodes INT32 values as DELTA_BINARY_PACKED. delta_encode writes a header (block
 * size, miniblock count, value count, zigzag first value). Then, for each block of 128 deltas, it
 * writes the zigzag minimum delta, one width byte per miniblock, and the bit-packed offsets of
 * each miniblock. DeltaDecoder::start parses and checks the header; next then hands out the first
 * value, followed by running sums of the deltas. Deltas are unpacked one miniblock at a time by
 * next_miniblock, which reads a new block header through next_block once a block's miniblocks are
 * used up. The running value is kept as uint32, so sums wrap modulo 2^32 just as the encoder's
 * differences do.
 */
#include "platform/parquet/delta_binary_packed.h"

#include <algorithm>

#include "platform/parquet/bit_packing.h"
#include "platform/parquet/bytes.h"

namespace platform::parquet {

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kMiniblocks = 4;
constexpr std::size_t kPerMiniblock = kBlockSize / kMiniblocks;
// Caps the block size read from a page, which in turn bounds the size of deltas_.
constexpr std::uint64_t kMaxBlockSize = 1u << 20;

}  // namespace

void delta_encode(const std::int32_t* values, std::size_t count, std::string& out) {
  append_uvarint(out, kBlockSize);
  append_uvarint(out, kMiniblocks);
  append_uvarint(out, count);
  append_uvarint(out, zigzag_encode(count > 0 ? values[0] : 0));
  std::uint32_t deltas[kBlockSize];
  // Starts at 1 because the first value goes in the header. With zero or one value, only the
  // header is written.
  for (std::size_t start = 1; start < count; start += kBlockSize) {
    const std::size_t n = std::min(kBlockSize, count - start);
    std::int32_t min_delta = INT32_MAX;
    for (std::size_t i = 0; i < n; ++i) {
      // The subtraction is done in uint32 so it wraps instead of overflowing: INT32_MIN following
      // INT32_MAX gives a delta of 1.
      const auto delta =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(values[start + i]) -
                                    static_cast<std::uint32_t>(values[start + i - 1]));
      deltas[i] = static_cast<std::uint32_t>(delta);
      min_delta = std::min(min_delta, delta);
    }
    append_uvarint(out, zigzag_encode(min_delta));
    // The padding past the last delta is set to min_delta, so it becomes 0 after the subtraction
    // below and does not widen any miniblock.
    std::fill(deltas + n, deltas + kBlockSize, static_cast<std::uint32_t>(min_delta));
    std::uint8_t widths[kMiniblocks];
    for (std::size_t m = 0; m < kMiniblocks; ++m) {
      std::uint32_t spread = 0;
      for (std::size_t i = m * kPerMiniblock; i < (m + 1) * kPerMiniblock; ++i) {
        // Subtracting the minimum makes every offset non-negative: deltas {3, -2, 5} with min -2
        // become {5, 0, 7}.
        deltas[i] -= static_cast<std::uint32_t>(min_delta);
        spread |= deltas[i];
      }
      widths[m] = static_cast<std::uint8_t>(bit_width_of(spread));
    }
    out.append(reinterpret_cast<const char*>(widths), kMiniblocks);
    // Miniblocks past the last value are left out; their widths stay (as zero).
    const std::size_t used = (n + kPerMiniblock - 1) / kPerMiniblock;
    for (std::size_t m = 0; m < used; ++m) {
      pack_bits(deltas + m * kPerMiniblock, kPerMiniblock, widths[m], out);
    }
  }
}

bool DeltaDecoder::start(const std::uint8_t* data, std::size_t size, std::size_t expected_count) {
  ByteCursor in(data, size);
  std::uint64_t block_size, miniblocks, count;
  std::int64_t first;
  if (!in.read_uvarint(block_size) || !in.read_uvarint(miniblocks) || !in.read_uvarint(count) ||
      !in.read_zigzag(first)) {
    return false;
  }
  // Block size must be a multiple of 128, and miniblock size a multiple of 32. The count must
  // equal the page's count, so the decoder can never return more or fewer values than the page
  // claims.
  if (block_size == 0 || block_size % 128 != 0 || block_size > kMaxBlockSize || miniblocks == 0 ||
      block_size % miniblocks != 0 || (block_size / miniblocks) % 32 != 0 ||
      count != expected_count) {
    return false;
  }
  values_per_miniblock_ = static_cast<std::size_t>(block_size / miniblocks);
  miniblocks_per_block_ = static_cast<std::size_t>(miniblocks);
  widths_.assign(miniblocks_per_block_, 0);
  deltas_.assign(values_per_miniblock_, 0);
  // Both positions start as used up, so the first delta that is needed triggers next_miniblock,
  // which reads the first block header.
  delta_pos_ = values_per_miniblock_;
  miniblock_ = miniblocks_per_block_;
  values_left_ = count;
  first_pending_ = count > 0;
  last_ = static_cast<std::uint32_t>(first);  // a 32-bit value, whatever width it was written in
  p_ = in.position();
  end_ = data + size;
  return true;
}

bool DeltaDecoder::next_block() {
  ByteCursor in(p_, static_cast<std::size_t>(end_ - p_));
  std::int64_t min_delta;
  const std::uint8_t* widths;
  if (!in.read_zigzag(min_delta) || !in.read_bytes(miniblocks_per_block_, widths)) return false;
  // Truncated to 32 bits. Adding it in uint32 gives the same result modulo 2^32 as the encoder's
  // subtraction.
  min_delta_ = static_cast<std::uint32_t>(min_delta);
  widths_.assign(widths, widths + miniblocks_per_block_);
  miniblock_ = 0;
  p_ = in.position();
  return true;
}

bool DeltaDecoder::next_miniblock() {
  // A new block header is read only after all of the current block's miniblocks are used.
  if (miniblock_ == miniblocks_per_block_ && !next_block()) return false;
  const int width = widths_[miniblock_++];
  if (width > 32) return false;
  // The size of a full miniblock, which is the step to the next one.
  const std::size_t bytes = packed_size(values_per_miniblock_, width);
  // The last miniblock of the data may stop after its last needed value.
  const std::size_t needed = std::min<std::uint64_t>(values_left_, values_per_miniblock_);
  const std::size_t present = static_cast<std::size_t>(end_ - p_);
  // Only the bits for the values still owed must be present: 10 values of width 5 need 50 bits,
  // even when the full miniblock of 32 would take more.
  if (packed_size(needed, width) > present) return false;
  unpack_bits(p_, std::min(bytes, present), width, needed, deltas_.data());
  p_ += std::min(bytes, present);
  delta_pos_ = 0;
  return true;
}

bool DeltaDecoder::next(std::int32_t* out, std::size_t count) {
  if (count > values_left_) return false;
  // The header's first value is handed out before any delta is read.
  if (count > 0 && first_pending_) {
    *out++ = static_cast<std::int32_t>(last_);
    first_pending_ = false;
    --values_left_;
    --count;
  }
  while (count > 0) {
    if (delta_pos_ == values_per_miniblock_ && !next_miniblock()) return false;
    const std::size_t n = std::min(count, values_per_miniblock_ - delta_pos_);
    std::uint32_t last = last_;
    const std::uint32_t min_delta = min_delta_;
    const std::uint32_t* deltas = deltas_.data() + delta_pos_;
    for (std::size_t i = 0; i < n; ++i) {
      // Each value equals the previous value plus min_delta plus its offset, wrapped to 32 bits.
      last += min_delta + deltas[i];
      out[i] = static_cast<std::int32_t>(last);
    }
    last_ = last;
    out += n;
    count -= n;
    delta_pos_ += n;
    values_left_ -= n;
  }
  return true;
}

}  // namespace platform::parquet
