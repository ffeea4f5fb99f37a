/*
 * Appends one column chunk to an output string and returns its metadata. write_column_chunk turns
 * the requested rows into a physical representation: UInt16 is widened to INT32 and booleans are
 * set to 0 or 1. write_typed then places a ChunkBuilder at the current end of `out` and has
 * write_pages fill it. write_pages cuts the values into pages of page_rows rows. When a dictionary
 * fits, it writes a PLAIN dictionary page followed by RLE_DICTIONARY index pages; otherwise it
 * encodes each page in the column's encoding. ChunkBuilder ZSTD-compresses each page behind its
 * header and records offsets, sizes and per-encoding page counts, and finish copies these into the
 * metadata along with min/max statistics over all values.
 */
#include "platform/parquet/column_chunk_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/parquet/bit_packing.h"
#include "platform/parquet/byte_stream_split.h"
#include "platform/parquet/bytes.h"
#include "platform/parquet/delta_binary_packed.h"
#include "platform/parquet/dictionary_builder.h"
#include "platform/parquet/page_header_codec.h"
#include "platform/parquet/rle_hybrid.h"

namespace platform::parquet {

namespace {

using format::PageEncoding;
using format::PageType;

// Reached past the switch only for a value outside the enum, which gets Plain.
PageEncoding page_encoding(Encoding encoding) {
  switch (encoding) {
    case Encoding::Plain:
      return PageEncoding::Plain;
    case Encoding::DeltaBinaryPacked:
      return PageEncoding::DeltaBinaryPacked;
    case Encoding::ByteStreamSplit:
      return PageEncoding::ByteStreamSplit;
  }
  return PageEncoding::Plain;
}

// T is the physical value: std::int32_t (INT32), double (DOUBLE) or std::uint8_t (BOOLEAN,
// 0 or 1).

// The values of a page in PLAIN, DELTA_BINARY_PACKED or BYTE_STREAM_SPLIT.
template <class T>
void encode_values(std::span<const T> values, Encoding encoding, std::string& out) {
  // Booleans are always bit-packed, one bit per value, whatever the encoding. Each one is first
  // widened to uint32 for pack_bits.
  if constexpr (std::is_same_v<T, std::uint8_t>) {
    std::vector<std::uint32_t> bits(values.begin(), values.end());
    pack_bits(bits.data(), bits.size(), 1, out);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    // For INT32, only DELTA_BINARY_PACKED changes the output; any other encoding writes the raw
    // values.
    if (encoding == Encoding::DeltaBinaryPacked) {
      delta_encode(values.data(), values.size(), out);
    } else {
      out.append(reinterpret_cast<const char*>(values.data()), values.size_bytes());
    }
  } else {
    // For double, only BYTE_STREAM_SPLIT changes the output; any other encoding writes the raw
    // values.
    if (encoding == Encoding::ByteStreamSplit) {
      split_streams(reinterpret_cast<const std::uint8_t*>(values.data()), values.size(), sizeof(T),
                    out);
    } else {
      out.append(reinterpret_cast<const char*>(values.data()), values.size_bytes());
    }
  }
}

// A bound in the encoding the statistics use: a boolean is one byte, and other types are written
// little-endian.
template <class T>
std::string stat_bytes(T value) {
  std::string out;
  if constexpr (std::is_same_v<T, std::uint8_t>) {
    out.push_back(static_cast<char>(value));
  } else {
    append_le(out, value);
  }
  return out;
}

// Min and max as the Parquet format orders them: NaN is left out, and a zero bound is
// written as -0.0 for the min and +0.0 for the max, since readers cannot know which
// zeros the chunk holds.
template <class T>
format::Statistics statistics(std::span<const T> values) {
  format::Statistics s;
  // Always zero, since no column written here holds nulls.
  s.null_count = 0;
  bool any = false;
  T lo{}, hi{};
  for (const T v : values) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::isnan(v)) continue;
    }
    if (!any) {
      lo = hi = v;
      any = true;
    } else {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // With no values, or only NaNs, no min or max is set.
  if (!any) return s;
  if constexpr (std::is_floating_point_v<T>) {
    // `lo == 0` holds for both +0.0 and -0.0. So {+0.0, 2.0} gives min -0.0 and max 2.0.
    if (lo == 0) lo = -0.0;
    if (hi == 0) hi = 0.0;
  }
  s.min_value = stat_bytes(lo);
  s.max_value = stat_bytes(hi);
  return s;
}

// Accumulates one chunk's pages in `out_`, which it does not own. start_ is the chunk's offset, so
// the chunk's compressed size is how far `out_` has grown since then.
class ChunkBuilder {
 public:
  ChunkBuilder(ZstdCompressor& compressor, std::string& out, std::int64_t start)
      : compressor_(compressor), out_(out), start_(start) {}

  Result<void> add_page(PageType type, std::int32_t num_values, PageEncoding encoding,
                        const std::string& raw) {
    // The same buffer is reused for every page. Every page, dictionary pages included, is
    // compressed.
    compressed_.clear();
    if (auto ok = compressor_.compress(raw, compressed_); !ok) return ok;
    format::PageHeader header;
    header.type = type;
    header.uncompressed_page_size = static_cast<std::int32_t>(raw.size());
    header.compressed_page_size = static_cast<std::int32_t>(compressed_.size());
    if (type == PageType::DictionaryPage) {
      header.dictionary_page = format::DictionaryPageHeader{num_values, encoding};
      // Both offsets are taken at the start of the page header, before it is written.
      dictionary_offset_ = static_cast<std::int64_t>(out_.size());
    } else {
      // Levels are declared RLE even though no level bytes are written, because every column here
      // is written without nulls.
      header.data_page =
          format::DataPageHeader{num_values, encoding, PageEncoding::Rle, PageEncoding::Rle};
      // Only the first data page's offset is kept.
      if (!data_offset_) data_offset_ = static_cast<std::int64_t>(out_.size());
    }
    const std::size_t header_start = out_.size();
    format::encode_page_header(header, out_);
    const std::size_t header_size = out_.size() - header_start;
    out_ += compressed_;
    // The uncompressed total counts each header plus its raw page bytes. The compressed total in
    // finish counts the headers too, because it measures how far out_ has grown.
    uncompressed_ += static_cast<std::int64_t>(header_size + raw.size());
    count(type, encoding);
    return {};
  }

  format::ColumnChunk finish(format::ColumnMetaData meta) {
    meta.total_uncompressed_size = uncompressed_;
    meta.total_compressed_size = static_cast<std::int64_t>(out_.size()) - start_;
    // A chunk with no values has no data page, so its chunk start stands in.
    meta.data_page_offset = data_offset_.value_or(start_);
    meta.dictionary_page_offset = dictionary_offset_;
    // Encodings are added in the order they were first used, with no duplicates, after any already
    // in `meta`.
    for (const auto& s : stats_) {
      if (std::find(meta.encodings.begin(), meta.encodings.end(), s.encoding) ==
          meta.encodings.end()) {
        meta.encodings.push_back(s.encoding);
      }
    }
    meta.encoding_stats = stats_;
    format::ColumnChunk chunk;
    chunk.file_offset = start_;
    chunk.meta_data = std::move(meta);
    return chunk;
  }

 private:
  // Keeps one count per (page type, encoding) pair, found by linear search.
  void count(PageType type, PageEncoding encoding) {
    for (auto& s : stats_) {
      if (s.page_type == type && s.encoding == encoding) {
        ++s.count;
        return;
      }
    }
    stats_.push_back({type, encoding, 1});
  }

  ZstdCompressor& compressor_;
  std::string& out_;
  std::int64_t start_;
  std::string compressed_;
  std::int64_t uncompressed_ = 0;
  std::optional<std::int64_t> data_offset_;
  std::optional<std::int64_t> dictionary_offset_;
  std::vector<format::PageEncodingStats> stats_;
};

std::size_t page_rows(std::size_t page_bytes, std::size_t value_bits) {
  // A page of 1,048,576 bytes holds 131,072 doubles or 8,388,608 booleans. A page size smaller
  // than one value still gives one row.
  return std::max<std::size_t>(1, page_bytes * 8 / value_bits);
}

template <class T>
Result<void> write_pages(const ColumnSpec& column, std::span<const T> values,
                         const WriteOptions& options, ChunkBuilder& chunk) {
  constexpr std::size_t kBits = std::is_same_v<T, std::uint8_t> ? 1 : 8 * sizeof(T);
  const std::size_t rows = page_rows(options.page_bytes, kBits);
  std::string raw;
  if constexpr (!std::is_same_v<T, std::uint8_t>) {
    Dictionary<T> dictionary;
    // The dictionary may hold up to dictionary_page_bytes / sizeof(T) entries, for example 131,072
    // doubles in 1 MiB. When build_dictionary fails, the pages below are written in the column's
    // encoding.
    if (column.dictionary &&
        build_dictionary(values, options.dictionary_page_bytes / sizeof(T), dictionary)) {
      raw.clear();
      encode_values(std::span<const T>(dictionary.entries), Encoding::Plain, raw);
      auto ok = chunk.add_page(PageType::DictionaryPage,
                               static_cast<std::int32_t>(dictionary.entries.size()),
                               PageEncoding::Plain, raw);
      if (!ok) return ok;
      // Just wide enough for the largest index: 5 entries have a largest index of 4, which gives a
      // width of 3.
      const int width = bit_width_of(
          static_cast<std::uint32_t>(std::max<std::size_t>(dictionary.entries.size(), 1) - 1));
      for (std::size_t begin = 0; begin < values.size(); begin += rows) {
        const std::size_t n = std::min(rows, values.size() - begin);
        // Each index page starts with one byte giving the bit width, followed by the RLE-hybrid
        // indices of its rows.
        raw.assign(1, static_cast<char>(width));
        rle_encode(dictionary.indices.data() + begin, n, width, raw);
        ok = chunk.add_page(PageType::DataPage, static_cast<std::int32_t>(n),
                            PageEncoding::RleDictionary, raw);
        if (!ok) return ok;
      }
      return {};
    }
  }
  // An empty chunk writes no page at all.
  for (std::size_t begin = 0; begin < values.size(); begin += rows) {
    const std::size_t n = std::min(rows, values.size() - begin);
    raw.clear();
    encode_values(values.subspan(begin, n), column.encoding, raw);
    auto ok = chunk.add_page(PageType::DataPage, static_cast<std::int32_t>(n),
                             page_encoding(column.encoding), raw);
    if (!ok) return ok;
  }
  return {};
}

template <class T>
Result<format::ColumnChunk> write_typed(const ColumnSpec& column, std::span<const T> values,
                                        const WriteOptions& options, ZstdCompressor& compressor,
                                        std::string& out) {
  // The chunk starts wherever out ends now, so offsets are relative to the start of `out`.
  ChunkBuilder chunk(compressor, out, static_cast<std::int64_t>(out.size()));
  if (auto ok = write_pages(column, values, options, chunk); !ok) {
    return std::unexpected(ok.error());
  }
  format::ColumnMetaData meta;
  meta.type = physical_type(column.type);
  meta.path_in_schema = {column.name};
  // Every page was compressed by add_page, so the chunk's codec is always ZSTD.
  meta.codec = format::Codec::Zstd;
  meta.num_values = static_cast<std::int64_t>(values.size());
  meta.statistics = statistics(values);
  return chunk.finish(std::move(meta));
}

}  // namespace

// UInt16 has no physical type of its own and is stored as INT32.
format::PhysicalType physical_type(ColumnType type) {
  switch (type) {
    case ColumnType::UInt16:
    case ColumnType::Int32:
      return format::PhysicalType::Int32;
    case ColumnType::Float64:
      return format::PhysicalType::Double;
    case ColumnType::Boolean:
      return format::PhysicalType::Boolean;
  }
  return format::PhysicalType::Int32;
}

Result<format::ColumnChunk> write_column_chunk(const ColumnSpec& column, const ColumnView& values,
                                               std::size_t begin, std::size_t end,
                                               const WriteOptions& options,
                                               ZstdCompressor& compressor, std::string& out) {
  switch (column.type) {
    case ColumnType::UInt16: {
      const auto source =
          std::get<std::span<const std::uint16_t>>(values).subspan(begin, end - begin);
      // Widened into a copy so it can share the INT32 path. The reader range-checks these values
      // when it reads them back.
      const std::vector<std::int32_t> widened(source.begin(), source.end());
      return write_typed<std::int32_t>(column, widened, options, compressor, out);
    }
    case ColumnType::Int32:
      // Int32 and Float64 rows are passed through as spans, with no copy.
      return write_typed(
          column, std::get<std::span<const std::int32_t>>(values).subspan(begin, end - begin),
          options, compressor, out);
    case ColumnType::Float64:
      return write_typed(column,
                         std::get<std::span<const double>>(values).subspan(begin, end - begin),
                         options, compressor, out);
    case ColumnType::Boolean: {
      // Booleans as 0 and 1, whatever true was given as.
      const auto source =
          std::get<std::span<const std::uint8_t>>(values).subspan(begin, end - begin);
      std::vector<std::uint8_t> flags(source.size());
      for (std::size_t i = 0; i < source.size(); ++i) flags[i] = source[i] != 0;
      return write_typed<std::uint8_t>(column, flags, options, compressor, out);
    }
  }
  return std::unexpected(Error::invalid("unknown column type"));
}

}  // namespace platform::parquet
