// The Parquet file metadata (footer) and page headers, as far as this library writes and
// reads them. Field meanings follow the Parquet format; the enumerators are the values
// stored on disk and must never change. Values read from a file are kept as stored
// (an unknown enumerator stays an unknown number) and judged by the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/parquet/types.h"

namespace platform::parquet::format {

enum class PhysicalType : std::int32_t {
  Boolean = 0,
  Int32 = 1,
  Int64 = 2,
  Int96 = 3,
  Float = 4,
  Double = 5,
  ByteArray = 6,
  FixedLenByteArray = 7,
};

enum class Repetition : std::int32_t { Required = 0, Optional = 1, Repeated = 2 };

enum class Codec : std::int32_t { Uncompressed = 0, Snappy = 1, Gzip = 2, Zstd = 6 };

enum class PageType : std::int32_t {
  DataPage = 0,
  IndexPage = 1,
  DictionaryPage = 2,
  DataPageV2 = 3
};

enum class PageEncoding : std::int32_t {
  Plain = 0,
  PlainDictionary = 2,
  Rle = 3,
  BitPacked = 4,
  DeltaBinaryPacked = 5,
  DeltaLengthByteArray = 6,
  DeltaByteArray = 7,
  RleDictionary = 8,
  ByteStreamSplit = 9,
};

inline constexpr std::int32_t kConvertedUint16 = 12;
inline constexpr std::int32_t kConvertedInt32 = 17;
// The member of the LogicalType union that holds an integer annotation.
inline constexpr int kLogicalInteger = 10;

struct SchemaElement {
  std::optional<PhysicalType> type;  // absent for a group
  std::optional<Repetition> repetition;
  std::string name;
  std::optional<std::int32_t> num_children;
  std::optional<std::int32_t> converted_type;
  int logical_kind = 0;            // the LogicalType member present, 0 for none
  std::int32_t int_bit_width = 0;  // for kLogicalInteger
  bool int_signed = true;
};

struct Statistics {
  std::optional<std::int64_t> null_count;
  std::optional<std::string> max_value;
  std::optional<std::string> min_value;
};

struct PageEncodingStats {
  PageType page_type = PageType::DataPage;
  PageEncoding encoding = PageEncoding::Plain;
  std::int32_t count = 0;
};

struct ColumnMetaData {
  PhysicalType type = PhysicalType::Int32;
  std::vector<PageEncoding> encodings;
  std::vector<std::string> path_in_schema;
  Codec codec = Codec::Uncompressed;
  std::int64_t num_values = 0;
  std::int64_t total_uncompressed_size = 0;
  std::int64_t total_compressed_size = 0;
  std::int64_t data_page_offset = 0;
  std::optional<std::int64_t> dictionary_page_offset;
  std::optional<Statistics> statistics;
  std::vector<PageEncodingStats> encoding_stats;
};

struct ColumnChunk {
  std::int64_t file_offset = 0;
  std::optional<ColumnMetaData> meta_data;
};

struct RowGroup {
  std::vector<ColumnChunk> columns;
  std::int64_t total_byte_size = 0;
  std::int64_t num_rows = 0;
  std::optional<std::int64_t> file_offset;
  std::optional<std::int64_t> total_compressed_size;
  std::optional<std::int32_t> ordinal;
};

struct FileMetaData {
  std::int32_t version = 2;
  std::vector<SchemaElement> schema;  // the root group first, then its columns
  std::int64_t num_rows = 0;
  std::vector<RowGroup> row_groups;
  std::vector<KeyValue> key_value_metadata;
  std::optional<std::string> created_by;
  // Written as one TypeDefinedOrder per column, so that readers trust min and max.
  bool type_defined_order = false;
};

struct DataPageHeader {
  std::int32_t num_values = 0;
  PageEncoding encoding = PageEncoding::Plain;
  PageEncoding definition_level_encoding = PageEncoding::Rle;
  PageEncoding repetition_level_encoding = PageEncoding::Rle;
};

struct DictionaryPageHeader {
  std::int32_t num_values = 0;
  PageEncoding encoding = PageEncoding::Plain;
};

struct DataPageHeaderV2 {
  std::int32_t num_values = 0;
  std::int32_t num_nulls = 0;
  std::int32_t num_rows = 0;
  PageEncoding encoding = PageEncoding::Plain;
  std::int32_t definition_levels_byte_length = 0;
  std::int32_t repetition_levels_byte_length = 0;
  bool is_compressed = true;
};

struct PageHeader {
  PageType type = PageType::DataPage;
  std::int32_t uncompressed_page_size = 0;
  std::int32_t compressed_page_size = 0;
  std::optional<DataPageHeader> data_page;
  std::optional<DictionaryPageHeader> dictionary_page;
  std::optional<DataPageHeaderV2> data_page_v2;
};

}  // namespace platform::parquet::format
