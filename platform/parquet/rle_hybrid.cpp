/*
 * Encodes and decodes the RLE/bit-packed hybrid. The encoder emits each run of at least eight
 * equal values as a repeat run and packs the values between runs in groups of eight. A packed
 * stretch ends at a group boundary where a run of eight begins. The decoder holds one current run,
 * repeat or packed, and reads the next header through next_run when both counts reach zero.
 * Callers may ask for any count per call, so a packed run can stop mid-group and resume on the
 * next call.
 */
#include "platform/parquet/rle_hybrid.h"

#include <algorithm>

#include "platform/parquet/bit_packing.h"
#include "platform/parquet/bytes.h"

namespace platform::parquet {

namespace {

// The length of the run of equal values starting at values[i], counting at most `limit`.
std::size_t run_length(const std::uint32_t* values, std::size_t count, std::size_t i,
                       std::size_t limit) {
  // The run always counts values[i] itself, so the result is at least 1.
  std::size_t j = i + 1;
  const std::size_t end = std::min(count, i + limit);
  while (j < end && values[j] == values[i]) ++j;
  return j - i;
}

void append_repeat(std::uint32_t value, std::size_t count, int bit_width, std::string& out) {
  // The low bit 0 marks a repeat run. The value follows in ceil(bit_width / 8) little-endian
  // bytes: 2 for width 10, none for width 0.
  append_uvarint(out, static_cast<std::uint64_t>(count) << 1);
  for (int b = 0; b < (bit_width + 7) / 8; ++b) out.push_back(static_cast<char>(value >> (8 * b)));
}

}  // namespace

void rle_encode(const std::uint32_t* values, std::size_t count, int bit_width, std::string& out) {
  std::size_t i = 0;
  while (i < count) {
    const std::size_t run = run_length(values, count, i, count);
    if (run >= 8) {
      append_repeat(values[i], run, bit_width, out);
      i += run;
      continue;
    }
    // Bit-packed groups of eight until a run of eight begins at a group's start.
    std::size_t end = i;
    // The stretch grows eight values at a time and stops at the end or at a boundary where eight
    // equal values start. A run starting mid-group is packed with its group. If a run of eight
    // starts at index 16, the stretch ends at 16 with 2 groups.
    do {
      end = std::min(count, end + 8);
    } while (end < count && run_length(values, count, end, 8) < 8);
    // The last partial group is padded with zeros. For 13 values: 2 groups, 8 packed directly, and
    // 5 copied into padded.
    const std::size_t groups = (end - i + 7) / 8;
    append_uvarint(out, (static_cast<std::uint64_t>(groups) << 1) | 1);
    std::uint32_t padded[8] = {};
    const std::size_t whole = (end - i) / 8 * 8;
    pack_bits(values + i, whole, bit_width, out);
    if (whole < end - i) {
      std::copy(values + i + whole, values + end, padded);
      pack_bits(padded, 8, bit_width, out);
    }
    i = end;
  }
}

bool RleDecoder::next_run() {
  ByteCursor in(p_, static_cast<std::size_t>(end_ - p_));
  std::uint64_t header;
  if (!in.read_uvarint(header)) return false;
  if ((header & 1) == 0) {
    repeat_left_ = header >> 1;
    const int value_bytes = (bit_width_ + 7) / 8;
    const std::uint8_t* bytes;
    if (!in.read_bytes(value_bytes, bytes)) return false;
    std::uint32_t value = 0;
    for (int b = 0; b < value_bytes; ++b) value |= static_cast<std::uint32_t>(bytes[b]) << (8 * b);
    // A repeat value with bits above the width is refused rather than passed on.
    if (bit_width_ < 32 && (value >> bit_width_) != 0) return false;
    repeat_value_ = value;
    p_ = in.position();
    return true;
  }
  const std::uint64_t groups = header >> 1;
  // The cap keeps groups * 8 and groups * bit_width (at most 2^45) far from overflow.
  if (groups > (std::uint64_t{1} << 40)) return false;  // more values than any page holds
  packed_left_ = groups * 8;
  packed_pos_ = 0;
  packed_ = in.position();
  // Eight values of w bits fill exactly w bytes.
  const std::uint64_t full = groups * static_cast<std::uint64_t>(bit_width_);  // = bytes
  // Clamped to the bytes that remain, so a cut-short last run is accepted here. next() refuses
  // only values that are actually missing.
  packed_bytes_ = static_cast<std::size_t>(std::min<std::uint64_t>(full, in.remaining()));
  p_ = packed_ + packed_bytes_;
  return true;
}

bool RleDecoder::next(std::uint32_t* out, std::size_t count) {
  while (count > 0) {
    if (repeat_left_ > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(repeat_left_, count));
      std::fill_n(out, n, repeat_value_);
      out += n;
      count -= n;
      repeat_left_ -= n;
    } else if (packed_left_ > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(packed_left_, count));
      // Values whose bits lie beyond a cut-short run are not there.
      const std::uint64_t available =
          bit_width_ == 0
              ? packed_left_
              : packed_bytes_ * 8 / static_cast<std::uint64_t>(bit_width_) - packed_pos_;
      if (available < n) return false;
      const std::uint64_t first_bit = packed_pos_ * static_cast<std::uint64_t>(bit_width_);
      const std::size_t skip = static_cast<std::size_t>(first_bit / 8);
      // Runs start on a byte, and eight values fill whole bytes, so only a position that is
      // not a multiple of eight starts inside a byte: unpack from the group's start then.
      const std::size_t lead = static_cast<std::size_t>(packed_pos_ % 8);
      // Otherwise the whole group is unpacked from its start and only the values from lead on are
      // copied. take stops at the group's end, so the next pass starts on a boundary. For example,
      // with packed_pos_ 3 and n 10, 5 values are copied, then the next pass starts at position 8.
      if (lead == 0) {
        unpack_bits(packed_ + skip, packed_bytes_ - skip, bit_width_, n, out);
      } else {
        std::uint32_t group[8];
        const std::size_t group_start = static_cast<std::size_t>(
            (packed_pos_ - lead) * static_cast<std::uint64_t>(bit_width_) / 8);
        const std::size_t take = std::min<std::size_t>(n, 8 - lead);
        unpack_bits(packed_ + group_start, packed_bytes_ - group_start, bit_width_, lead + take,
                    group);
        std::copy(group + lead, group + lead + take, out);
        n = take;
      }
      out += n;
      count -= n;
      packed_left_ -= n;
      packed_pos_ += n;
    } else if (!next_run()) {
      return false;
    }
  }
  return true;
}

}  // namespace platform::parquet
