/*
 * Reads one column chunk, loaded whole into memory by open, and hands out its values in order.
 * read asks read_physical for values; read_physical runs the current page's ValueDecoder and calls
 * next_page when the page is used up. next_page walks the page headers from pos_: it keeps at most
 * one dictionary page, which must come before any data page, skips index pages, and sets up a
 * decoder for each data page. Every page's count is checked against values_left_, and its stated
 * size against its value count, before anything is decompressed. Nulls make the read fail, so the
 * row group's row count is also its value count.
 */
#include "platform/parquet/column_chunk_reader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/parquet/bytes.h"
#include "platform/parquet/page_header_codec.h"
#include "platform/parquet/rle_hybrid.h"
#include "platform/parquet/scratch_buffer.h"
#include "platform/parquet/value_decoder.h"
#include "platform/parquet/zstd_codec.h"

namespace platform::parquet {

namespace {

using format::Codec;
using format::PageEncoding;
using format::PageHeader;
using format::PageType;

// The largest stated uncompressed size any page may have, 256 MiB, checked before the tighter
// bound from its values.
constexpr std::size_t kMaxPageSize = std::size_t{256} << 20;
// What a page may take beyond its values (headers of encodings, the padding of a delta
// block): a page's claimed size is checked against its values before it is decompressed.
constexpr std::uint64_t kPageSlack = std::uint64_t{64} << 10;
// ZSTD writes at most 128 KiB of content per block of at least 3 bytes, so a page that
// claims more than this many times its compressed size is damaged: refusing it keeps the
// buffer for a page in proportion to the bytes of the file.
constexpr std::uint64_t kMaxZstdRatio = std::uint64_t{1} << 16;
// Definition levels are decoded this many at a time into a stack buffer of 4 KiB.
constexpr std::size_t kLevelChunk = 1024;

// P is the physical value open picks: std::int32_t for UInt16 and Int32, double for Float64,
// std::uint8_t for Boolean.
template <class P>
class TypedChunkReader final : public ColumnChunkReader {
 public:
  // Takes ownership of the chunk's bytes; `values` is the row group's row count, the number of
  // values the chunk must still yield.
  TypedChunkReader(std::string name, ColumnType type, bool optional, Codec codec,
                   ScratchBuffer chunk, std::size_t chunk_size, std::uint64_t values)
      : name_(std::move(name)),
        type_(type),
        optional_(optional),
        codec_(codec),
        chunk_(std::move(chunk)),
        chunk_size_(chunk_size),
        values_left_(values) {}

  Result<void> read(std::size_t count, ColumnValues& out, std::size_t at) override {
    // Checked first, so the UInt16 path cannot run past the chunk between blocks; read_physical
    // then counts values_left_ down.
    if (count > values_left_) return damaged("holds fewer values than its row group");
    if constexpr (std::is_same_v<P, std::int32_t>) {
      if (type_ == ColumnType::UInt16) {
        std::uint16_t* target = std::get<std::vector<std::uint16_t>>(out).data() + at;
        // The physical values pass through a small buffer, checked a block at a time.
        while (count > 0) {
          // UInt16 values are stored as INT32, so each block goes through wide_ and is
          // range-checked before any of it is written to the output.
          const std::size_t n = std::min(count, kWideBlock);
          if (auto ok = read_physical(n, wide_); !ok) return ok;
          std::uint32_t high = 0;
          // OR-ing the block finds any value out of range in one test: -1 becomes 0xffffffff and
          // 70000 becomes 0x11170, and both exceed 0xffff.
          for (std::size_t i = 0; i < n; ++i) high |= static_cast<std::uint32_t>(wide_[i]);
          if (high > 0xffff) return damaged("holds a value out of the unsigned 16-bit range");
          for (std::size_t i = 0; i < n; ++i) target[i] = static_cast<std::uint16_t>(wide_[i]);
          target += n;
          count -= n;
        }
        return {};
      }
    }
    // Every other type decodes straight into the caller's vector, with no copy.
    return read_physical(count, std::get<std::vector<P>>(out).data() + at);
  }

 private:
  std::unexpected<Error> damaged(const std::string& what) const {
    return std::unexpected(Error::format("column " + name_ + " " + what));
  }

  // A page may hold zero values, so after next_page the loop tests page_left_ again rather than
  // decoding at once.
  Result<void> read_physical(std::size_t count, P* out) {
    while (count > 0) {
      if (page_left_ == 0) {
        if (auto ok = next_page(); !ok) return ok;
        continue;
      }
      // n never exceeds what is left of the page, so a decoder is never asked for more than the
      // num_values it was started with.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, page_left_));
      if (!values_->next(out, n)) return damaged("has a damaged data page");
      out += n;
      count -= n;
      page_left_ -= n;
      values_left_ -= n;
    }
    return {};
  }

  // The most bytes `values` values of this column take in a page, in any encoding: a
  // value's width (an RLE run of one value or a dictionary index adds a byte) and two bytes
  // of definition levels at worst, plus the slack.
  static std::uint64_t page_limit(std::uint64_t values) {
    // For double, each value allows 11 bytes: 8 for the value and 3 more.
    return bytes_for(values, sizeof(P) + 3, kPageSlack);
  }

  // The page's bytes, decompressed when the chunk is compressed and `compressed` holds.
  // `values` is the most values the page may hold, which bounds its size.
  Result<std::span<const std::uint8_t>> page_bytes(std::span<const std::uint8_t> stored,
                                                   std::int64_t size, bool compressed,
                                                   std::uint64_t values, ScratchBuffer& buffer) {
    // A negative size is refused here, before any cast to an unsigned type.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxPageSize) {
      return damaged("has a page size out of range");
    }
    if (static_cast<std::uint64_t>(size) > page_limit(values)) {
      return damaged("has a page larger than its values can take");
    }
    // Stored bytes are used in place, with no copy, both for an uncompressed chunk and for a V2
    // page marked as not compressed. Their length must then equal the stated size exactly.
    if (codec_ == Codec::Uncompressed || !compressed) {
      if (stored.size() != static_cast<std::size_t>(size)) {
        return damaged("has an uncompressed page of another size than stated");
      }
      return stored;
    }
    // With 100 compressed bytes, the most a page may claim is (100 + 64) * 65536 = 10,747,904
    // bytes. The 64 lets a very small frame pass.
    if (static_cast<std::uint64_t>(size) > (stored.size() + 64) * kMaxZstdRatio) {
      return damaged("has a page that claims more than its compressed bytes can hold");
    }
    // The returned span points into `buffer`. For data pages this is page_buffer_, so it stays
    // valid only until the next page is read.
    std::uint8_t* out = buffer.reserve(static_cast<std::size_t>(size));
    auto ok = zstd_.decompress(
        std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()), out,
        static_cast<std::size_t>(size));
    if (!ok) {
      // Memory running short says nothing of the page: only damage is Format.
      if (ok.error().kind == ErrorKind::Memory) {
        // Keeps the Memory kind and adds the column's name, so the caller can tell a shortage
        // apart from a damaged file.
        return std::unexpected(Error::memory("column " + name_ + " " + ok.error().message));
      }
      return damaged(ok.error().message);
    }
    return std::span<const std::uint8_t>(out, static_cast<std::size_t>(size));
  }

  Result<void> next_page() {
    while (true) {
      // Reaching the chunk's end here means values are still owed, since read_physical calls this
      // only when it needs more values.
      if (pos_ >= chunk_size_) return damaged("ends before its row group's values");
      ByteCursor in(chunk_.data() + pos_, chunk_size_ - pos_);
      auto header = format::decode_page_header(in);
      if (!header) return damaged(header.error().message);
      // The compressed size is checked against the bytes left after the header, so `stored` never
      // reaches past the chunk.
      if (header->compressed_page_size < 0 ||
          static_cast<std::uint64_t>(header->compressed_page_size) > in.remaining()) {
        return damaged("has a page beyond its chunk");
      }
      const std::span<const std::uint8_t> stored(
          in.position(), static_cast<std::size_t>(header->compressed_page_size));
      // pos_ moves past the page before it is handled, so dictionary and index pages are consumed
      // and the loop goes on to the next header.
      pos_ = static_cast<std::size_t>(in.position() - chunk_.data()) + stored.size();
      switch (header->type) {
        case PageType::DictionaryPage:
          if (auto ok = read_dictionary(*header, stored); !ok) return ok;
          continue;
        case PageType::DataPage:
          return start_data_page(*header, stored);
        case PageType::DataPageV2:
          return start_data_page_v2(*header, stored);
        case PageType::IndexPage:
          continue;  // carries no values
      }
      // Reached only when the type matches no case.
      return damaged("has a page of unknown type");
    }
  }

  Result<void> read_dictionary(const PageHeader& header, std::span<const std::uint8_t> stored) {
    // Chosen at compile time: booleans never take the dictionary path.
    if constexpr (std::is_same_v<P, std::uint8_t>) {
      return damaged("has a dictionary, which booleans cannot have");
    } else {
      const format::DictionaryPageHeader& d = *header.dictionary_page;
      // Only one dictionary is accepted, and only before the first data page, because every data
      // page decoder is made with the dictionary as it stands.
      if (has_dictionary_ || data_pages_seen_) return damaged("has a dictionary page out of place");
      if (d.encoding != PageEncoding::Plain && d.encoding != PageEncoding::PlainDictionary) {
        return damaged("has a dictionary in an unsupported encoding");
      }
      // A dictionary holds distinct values of its chunk, so no more than the chunk has.
      if (d.num_values < 0 || static_cast<std::uint64_t>(d.num_values) > values_left_) {
        return damaged("has a dictionary of more values than its row group");
      }
      ScratchBuffer buffer;
      // A dictionary page is always passed as compressed, as in a V1 page. The decompressed bytes
      // live in a local buffer and are copied out before it is freed.
      auto bytes = page_bytes(stored, header.uncompressed_page_size, true,
                              static_cast<std::uint64_t>(d.num_values), buffer);
      if (!bytes) return std::unexpected(bytes.error());
      // 10 double entries need 80 bytes. Bytes past the entries are ignored.
      if (static_cast<std::size_t>(d.num_values) > bytes->size() / sizeof(P)) {
        return damaged("has a dictionary of more values than its page holds");
      }
      dictionary_.resize(static_cast<std::size_t>(d.num_values));
      // An empty dictionary has no storage (and memcpy takes no null pointer).
      if (!dictionary_.empty()) {
        std::memcpy(dictionary_.data(), bytes->data(), dictionary_.size() * sizeof(P));
      }
      has_dictionary_ = true;
      return {};
    }
  }

  // Counts data pages so that a later dictionary page is refused.
  Result<void> check_count(std::int32_t num_values) {
    if (num_values < 0 || static_cast<std::uint64_t>(num_values) > values_left_) {
      return damaged("has a page of more values than its row group");
    }
    ++data_pages_seen_;
    return {};
  }

  // A flat OPTIONAL column has definition levels of 1 bit: 1 for a value, 0 for a null.
  // They are checked for the whole page before its values, which hold no entry for a null.
  Result<void> check_levels(RleDecoder levels, std::int32_t num_values) {
    // The decoder is taken by value, and its bit width of 1 gives levels of 0 or 1. A num_values
    // of zero reads nothing.
    std::uint32_t buffer[kLevelChunk];
    for (std::size_t done = 0; done < static_cast<std::size_t>(num_values);) {
      const std::size_t m = std::min(static_cast<std::size_t>(num_values) - done, kLevelChunk);
      if (!levels.next(buffer, m)) return damaged("has damaged definition levels");
      for (std::size_t i = 0; i < m; ++i) {
        if (buffer[i] != 1) return damaged("holds a null");
      }
      done += m;
    }
    return {};
  }

  Result<void> start_values(PageEncoding encoding, std::span<const std::uint8_t> bytes,
                            std::int32_t num_values) {
    // The decoder gets the dictionary and whether one was read, together with the exact value
    // count taken from the page header.
    auto decoder = make_value_decoder<P>(encoding, bytes, static_cast<std::size_t>(num_values),
                                         std::span<const P>(dictionary_), has_dictionary_);
    if (!decoder) return damaged(decoder.error().message);
    // Replaces the previous page's decoder, which may have read from page_buffer_ before it was
    // reused.
    values_ = std::move(*decoder);
    page_left_ = static_cast<std::uint64_t>(num_values);
    return {};
  }

  Result<void> start_data_page(const PageHeader& header, std::span<const std::uint8_t> stored) {
    const format::DataPageHeader& d = *header.data_page;
    if (auto ok = check_count(d.num_values); !ok) return ok;
    // In a V1 page, the levels and the values are compressed together, so the whole page is
    // decompressed before the levels can be read.
    auto bytes = page_bytes(stored, header.uncompressed_page_size, true,
                            static_cast<std::uint64_t>(d.num_values), page_buffer_);
    if (!bytes) return std::unexpected(bytes.error());
    ByteCursor body(bytes->data(), bytes->size());
    if (optional_) {
      if (d.definition_level_encoding != PageEncoding::Rle) {
        return damaged("has definition levels in an unsupported encoding");
      }
      std::uint32_t length;
      const std::uint8_t* levels;
      // The levels are prefixed by a 4-byte little-endian length. The values start right after
      // them.
      if (!body.read_le(length) || !body.read_bytes(length, levels)) {
        return damaged("has definition levels beyond its page");
      }
      if (auto ok = check_levels(RleDecoder(levels, length, 1), d.num_values); !ok) return ok;
    }
    return start_values(d.encoding, {body.position(), body.remaining()}, d.num_values);
  }

  Result<void> start_data_page_v2(const PageHeader& header, std::span<const std::uint8_t> stored) {
    const format::DataPageHeaderV2& d = *header.data_page_v2;
    // Runs first, so the page is counted as a data page even when a later check fails.
    if (auto ok = check_count(d.num_values); !ok) return ok;
    // A V2 header gives nulls and rows directly. Rows must equal values because a flat column has
    // no repetition.
    if (d.num_nulls != 0) return damaged("holds a null");
    if (d.num_rows != d.num_values) return damaged("has a page of other rows than values");
    if (d.repetition_levels_byte_length != 0) return damaged("has repetition levels");
    const std::int64_t levels = d.definition_levels_byte_length;
    // The levels sit uncompressed at the start of the stored bytes and are counted in
    // uncompressed_page_size, so they must fit in both. A required column must have none.
    if (levels < 0 || levels > static_cast<std::int64_t>(stored.size()) ||
        levels > header.uncompressed_page_size || (!optional_ && levels != 0)) {
      return damaged("has definition levels out of range");
    }
    if (optional_) {
      // In V2, levels are checked on the stored bytes before the values are decompressed.
      auto ok = check_levels(RleDecoder(stored.data(), static_cast<std::size_t>(levels), 1),
                             d.num_values);
      if (!ok) return ok;
    }
    // Only the bytes after the levels are compressed, so the stated size is reduced by the levels'
    // length.
    auto bytes = page_bytes(stored.subspan(static_cast<std::size_t>(levels)),
                            header.uncompressed_page_size - levels, d.is_compressed,
                            static_cast<std::uint64_t>(d.num_values), page_buffer_);
    if (!bytes) return std::unexpected(bytes.error());
    return start_values(d.encoding, *bytes, d.num_values);
  }

  std::string name_;
  ColumnType type_;
  bool optional_;
  Codec codec_;
  // Owns the bytes that uncompressed pages and decoders read from in place.
  ScratchBuffer chunk_;  // the column chunk as stored, chunk_size_ bytes
  std::size_t chunk_size_;
  // Offset of the next page header in chunk_.
  std::size_t pos_ = 0;
  // Values the chunk still owes its row group. read_physical counts it down as values are decoded.
  std::uint64_t values_left_;
  std::vector<P> dictionary_;
  bool has_dictionary_ = false;
  std::uint64_t data_pages_seen_ = 0;
  ZstdDecompressor zstd_;
  // Reused for each compressed data page. values_ reads from it until the next page replaces both.
  ScratchBuffer page_buffer_;
  // Values of the current page not yet handed out. At zero, next_page is called.
  std::uint64_t page_left_ = 0;
  std::unique_ptr<ValueDecoder<P>> values_;
  static constexpr std::size_t kWideBlock = 1024;
  // A fixed member buffer of 4 KiB, so the UInt16 path allocates nothing per read.
  std::int32_t wide_[kWideBlock];  // UInt16 values before their range check
};

}  // namespace

Result<std::unique_ptr<ColumnChunkReader>> ColumnChunkReader::open(const FileState& file,
                                                                   std::size_t group,
                                                                   std::size_t column) {
  const ColumnInfo& info = file.columns[column];
  const format::RowGroup& row_group = file.metadata.row_groups[group];
  const format::ColumnMetaData& meta = *row_group.columns[column].meta_data;
  // The codec is checked before any bytes are read from the file.
  if (meta.codec != Codec::Uncompressed && meta.codec != Codec::Zstd) {
    return std::unexpected(Error::format("column " + info.name + " uses unsupported codec " +
                                         std::to_string(static_cast<int>(meta.codec))));
  }
  const ChunkRange range = chunk_range(meta);
  const auto size = static_cast<std::size_t>(range.size);
  ScratchBuffer chunk;
  std::uint8_t* bytes = chunk.reserve(size);
  if (auto ok = file.file->read(range.offset, size, bytes); !ok) {
    return std::unexpected(ok.error());
  }
  // With no nulls, the row count is also the number of values the chunk must hold.
  const auto values = static_cast<std::uint64_t>(row_group.num_rows);
  switch (*info.type) {
    // UInt16 and Int32 share the INT32 reader. type_ tells read to apply the range check.
    case ColumnType::UInt16:
    case ColumnType::Int32:
      return std::make_unique<TypedChunkReader<std::int32_t>>(
          info.name, *info.type, info.optional, meta.codec, std::move(chunk), size, values);
    case ColumnType::Float64:
      return std::make_unique<TypedChunkReader<double>>(info.name, *info.type, info.optional,
                                                        meta.codec, std::move(chunk), size, values);
    case ColumnType::Boolean:
      return std::make_unique<TypedChunkReader<std::uint8_t>>(
          info.name, *info.type, info.optional, meta.codec, std::move(chunk), size, values);
  }
  // Reached only for a type value that matches no case.
  return std::unexpected(Error::invalid("column without a type"));
}

}  // namespace platform::parquet
