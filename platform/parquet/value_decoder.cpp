/*
 * Builds a decoder for one data page's values section that matches the page's encoding and the
 * physical type P. make_value_decoder first checks that the section's size or header can hold the
 * stated count, then returns one of the decoder classes below. Each decoder walks its borrowed
 * bytes with its own cursor and hands out values in batches through next(). The plain and split
 * decoders rely on that one size check and never fail, while the RLE and delta decoders can still
 * answer false partway through a page. Only the int32, double and byte instantiations exist.
 */
#include "platform/parquet/value_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/parquet/bit_packing.h"
#include "platform/parquet/byte_stream_split.h"
#include "platform/parquet/bytes.h"
#include "platform/parquet/delta_binary_packed.h"
#include "platform/parquet/rle_hybrid.h"

namespace platform::parquet {

namespace {

using format::PageEncoding;

// std::uint8_t is the physical type of BOOLEAN alone, so this flag selects the Boolean branches
// below.
template <class P>
constexpr bool kIsBoolean = std::is_same_v<P, std::uint8_t>;

template <class P>
class PlainDecoder final : public ValueDecoder<P> {
 public:
  explicit PlainDecoder(const std::uint8_t* data) : p_(data) {}
  // p_ moves past each batch, so successive calls read consecutive values; two calls of 3 doubles
  // read bytes 0 to 23, then 24 to 47.
  bool next(P* out, std::size_t count) override {
    std::memcpy(out, p_, count * sizeof(P));
    p_ += count * sizeof(P);
    return true;  // the section was checked to hold every value
  }

 private:
  const std::uint8_t* p_;
};

class PlainBooleanDecoder final : public ValueDecoder<std::uint8_t> {
 public:
  explicit PlainBooleanDecoder(const std::uint8_t* data) : p_(data) {}
  bool next(std::uint8_t* out, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i, ++bit_) {
      // Bits are read least significant first, so value 10 is bit 2 of byte 1; bit_ carries over
      // between calls, so a batch may start mid-byte.
      out[i] = (p_[bit_ >> 3] >> (bit_ & 7)) & 1;
    }
    return true;
  }

 private:
  const std::uint8_t* p_;
  std::size_t bit_ = 0;
};

template <class P>
class SplitDecoder final : public ValueDecoder<P> {
 public:
  SplitDecoder(const std::uint8_t* data, std::size_t total) : p_(data), total_(total) {}
  bool next(P* out, std::size_t count) override {
    // pos_ is the index of the first value not yet handed out, and total_ is the page's value
    // count; join_streams gets both, along with the value width and the batch size.
    join_streams(p_, total_, sizeof(P), pos_, count, reinterpret_cast<std::uint8_t*>(out));
    pos_ += count;
    return true;
  }

 private:
  const std::uint8_t* p_;
  std::size_t total_;
  std::size_t pos_ = 0;
};

class DeltaValueDecoder final : public ValueDecoder<std::int32_t> {
 public:
  explicit DeltaValueDecoder(DeltaDecoder decoder) : decoder_(std::move(decoder)) {}
  // The header was already checked by start() in make_value_decoder, and a false from the body
  // passes straight through.
  bool next(std::int32_t* out, std::size_t count) override { return decoder_.next(out, count); }

 private:
  DeltaDecoder decoder_;
};

class RleBooleanDecoder final : public ValueDecoder<std::uint8_t> {
 public:
  explicit RleBooleanDecoder(RleDecoder decoder) : decoder_(decoder) {}
  bool next(std::uint8_t* out, std::size_t count) override {
    // RleDecoder yields 32-bit values, so at most kChunk of them go through bits_ at a time and
    // are narrowed to bytes; 2500 values go as 1024, 1024 and 452.
    while (count > 0) {
      const std::size_t n = std::min(count, kChunk);
      if (!decoder_.next(bits_, n)) return false;
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(bits_[i]);
      out += n;
      count -= n;
    }
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 1024;
  RleDecoder decoder_;
  std::uint32_t bits_[kChunk];
};

template <class P>
class DictionaryDecoder final : public ValueDecoder<P> {
 public:
  DictionaryDecoder(RleDecoder indices, std::span<const P> dictionary)
      : indices_(indices), dictionary_(dictionary) {}
  // Indices come in chunks of kChunk, and the largest index in a chunk is checked against the
  // dictionary size before any of that chunk's values is copied. An index of 5 into a 5-entry
  // dictionary fails, an empty dictionary fails on any index, and chunks copied earlier stay
  // written in out.
  bool next(P* out, std::size_t count) override {
    const std::size_t size = dictionary_.size();
    while (count > 0) {
      const std::size_t n = std::min(count, kChunk);
      if (!indices_.next(indices_buffer_, n)) return false;
      std::uint32_t largest = 0;
      for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, indices_buffer_[i]);
      if (largest >= size) return false;
      for (std::size_t i = 0; i < n; ++i) out[i] = dictionary_[indices_buffer_[i]];
      out += n;
      count -= n;
    }
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 1024;
  RleDecoder indices_;
  std::span<const P> dictionary_;
  std::uint32_t indices_buffer_[kChunk];
};

// Wraps a message as a Format error for a page that cannot be read as stated.
std::unexpected<Error> damaged(const std::string& what) {
  return std::unexpected(Error::format(what));
}

}  // namespace

template <class P>
Result<std::unique_ptr<ValueDecoder<P>>> make_value_decoder(PageEncoding encoding,
                                                            std::span<const std::uint8_t> bytes,
                                                            std::size_t count,
                                                            std::span<const P> dictionary,
                                                            bool has_dictionary) {
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  // Each case whose if constexpr drops out for this P breaks to the unsupported-encoding error at
  // the end, such as RLE for double or a dictionary encoding for a Boolean.
  switch (encoding) {
    case PageEncoding::Plain:
      if constexpr (kIsBoolean<P>) {
        if (packed_size(count, 1) > size) return damaged("page holds fewer values than stated");
        return std::make_unique<PlainBooleanDecoder>(data);
      } else {
        // Dividing the size, rather than multiplying the count, keeps a huge stated count from
        // overflowing; a 20-byte section holds 2 doubles, so a count of 3 fails.
        if (count > size / sizeof(P)) return damaged("page holds fewer values than stated");
        return std::make_unique<PlainDecoder<P>>(data);
      }
    case PageEncoding::PlainDictionary:
    case PageEncoding::RleDictionary:
      if constexpr (!kIsBoolean<P>) {
        if (!has_dictionary) return damaged("dictionary-encoded page without a dictionary");
        // The first byte is the bit width of the indices, at most 32, and the RLE runs follow it.
        if (size < 1 || data[0] > 32) return damaged("dictionary index width out of range");
        return std::make_unique<DictionaryDecoder<P>>(RleDecoder(data + 1, size - 1, data[0]),
                                                      dictionary);
      }
      break;
    case PageEncoding::DeltaBinaryPacked:
      if constexpr (std::is_same_v<P, std::int32_t>) {
        DeltaDecoder decoder;
        if (!decoder.start(data, size, count))
          return damaged("malformed DELTA_BINARY_PACKED header");
        return std::make_unique<DeltaValueDecoder>(std::move(decoder));
      }
      break;
    case PageEncoding::ByteStreamSplit:
      if constexpr (!kIsBoolean<P>) {
        // The section must be exactly count values long: 3 doubles need exactly 24 bytes, so 23 or
        // 25 fail. The division test comes first so that count * sizeof(P) cannot overflow.
        if (count > size / sizeof(P) || count * sizeof(P) != size) {
          return damaged("BYTE_STREAM_SPLIT page holds another number of values than stated");
        }
        return std::make_unique<SplitDecoder<P>>(data, count);
      }
      break;
    case PageEncoding::Rle:
      if constexpr (kIsBoolean<P>) {
        // Booleans in RLE carry a 4-byte length of the runs that follow.
        if (size < 4) return damaged("RLE page too short");
        const std::uint32_t length = load_le<std::uint32_t>(data);
        // size is at least 4 here, so size - 4 cannot wrap.
        if (length > size - 4) return damaged("RLE length out of range");
        // The runs are read at a bit width of 1 and only within the stated length.
        return std::make_unique<RleBooleanDecoder>(RleDecoder(data + 4, length, 1));
      }
      break;
    default:
      break;
  }
  return damaged("unsupported encoding " + std::to_string(static_cast<int>(encoding)) +
                 " for the column's type");
}

// The template body lives only in this file, so these three instantiations are the only types the
// reader can link against.
template Result<std::unique_ptr<ValueDecoder<std::int32_t>>> make_value_decoder(
    PageEncoding, std::span<const std::uint8_t>, std::size_t, std::span<const std::int32_t>, bool);
template Result<std::unique_ptr<ValueDecoder<double>>> make_value_decoder(
    PageEncoding, std::span<const std::uint8_t>, std::size_t, std::span<const double>, bool);
template Result<std::unique_ptr<ValueDecoder<std::uint8_t>>> make_value_decoder(
    PageEncoding, std::span<const std::uint8_t>, std::size_t, std::span<const std::uint8_t>, bool);

}  // namespace platform::parquet
