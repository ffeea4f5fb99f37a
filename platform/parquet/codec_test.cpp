// The byte-level codecs: round trips over the values that break them, and tables of
// malformed input that must be refused rather than read past.
#include <gtest/gtest.h>
#include <zstd_errors.h>

#include <random>

#include "platform/parquet/bit_packing.h"
#include "platform/parquet/delta_binary_packed.h"
#include "platform/parquet/footer_codec.h"
#include "platform/parquet/page_header_codec.h"
#include "platform/parquet/rle_hybrid.h"
#include "platform/parquet/thrift_compact.h"
#include "platform/parquet/zstd_codec.h"

namespace platform::parquet {
namespace {

// Views a string's bytes as unsigned, the pointer type the decoders take.
const std::uint8_t* bytes_of(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Round trips random values through pack_bits and unpack_bits at every width from 0 to 32.
TEST(BitPacking, UnpacksEveryWidthFromBuffersCutToTheLastValue) {
  std::mt19937 rng(7);
  for (int width = 0; width <= 32; ++width) {
    // Width 32 needs its own mask, since shifting 1u by 32 is undefined.
    const std::uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
    // The counts fall below, on and just past the groups of eight that unpack_groups handles.
    for (std::size_t count : {0, 1, 7, 8, 9, 16, 23, 64, 65, 203}) {
      std::vector<std::uint32_t> values(count);
      for (auto& v : values) v = static_cast<std::uint32_t>(rng()) & mask;
      std::string packed;
      pack_bits(values.data(), count, width, packed);
      ASSERT_EQ(packed.size(), packed_size(count, width));
      // A copy of exactly the packed bytes, so that a read past them is caught.
      std::vector<std::uint8_t> bytes(packed.begin(), packed.end());
      // The sentinel shows up in the comparison if any value is left unwritten.
      std::vector<std::uint32_t> got(count, 0xdeadbeef);
      unpack_bits(bytes.data(), bytes.size(), width, count, got.data());
      EXPECT_EQ(got, values) << "width " << width << ", " << count << " values";
    }
  }
}

TEST(RleHybrid, RoundTripsRunsAndPackedGroupsAtEveryWidth) {
  std::mt19937 rng(3);
  // The widths cover the edges 0 and 32 as well as widths that do not fill a whole byte.
  for (int width : {0, 1, 3, 8, 13, 31, 32}) {
    const std::uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
    std::vector<std::uint32_t> values;
    for (int run = 0; run < 60; ++run) {  // runs of 1 to 40 equal values, at odd places
      const std::uint32_t v = rng() & mask;
      // Runs of random length put the boundaries between runs at varying places relative to the
      // encoder's groups.
      values.insert(values.end(), 1 + rng() % 40, v);
    }
    std::string encoded;
    rle_encode(values.data(), values.size(), width, encoded);
    RleDecoder decoder(bytes_of(encoded), encoded.size(), width);
    std::vector<std::uint32_t> got(values.size());
    // Batches of 7 split runs and groups, so the decoder must carry a partly used run from one
    // call to the next.
    for (std::size_t done = 0; done < got.size(); done += 7) {  // odd batch boundaries
      const std::size_t n = std::min<std::size_t>(7, got.size() - done);
      ASSERT_TRUE(decoder.next(got.data() + done, n)) << width;
    }
    EXPECT_EQ(got, values) << width;
    std::uint32_t extra;
    if (width > 0) {
      EXPECT_FALSE(decoder.next(&extra, 9)) << "read past the end at width " << width;
    }
  }
}

// Each byte string is too short or inconsistent for its width, and the first call to next must
// fail instead of reading on.
TEST(RleHybrid, RefusesMalformedRuns) {
  std::uint32_t out[64];
  struct Case {
    const char* what;
    std::string bytes;
    int width;
  } cases[] = {
      {"no bytes", "", 3},
      {"varint header without its end", "\xff\xff", 3},
      {"repeat run without its value", std::string("\x10", 1), 8},
      {"repeated value wider than the width", std::string("\x10\x09", 2), 3},
      {"packed group beyond the bytes", std::string("\x03\x01", 2), 8},
  };
  for (const Case& c : cases) {
    RleDecoder decoder(bytes_of(c.bytes), c.bytes.size(), c.width);
    EXPECT_FALSE(decoder.next(out, 8)) << c.what;
  }
}

TEST(DeltaBinaryPacked, RoundTripsExtremesAndWrappingDeltas) {
  std::mt19937 rng(5);
  // Jumping between INT32_MIN and INT32_MAX gives deltas that overflow 32 bits, so encoder and
  // decoder must wrap alike.
  std::vector<std::int32_t> values = {INT32_MIN, INT32_MAX, INT32_MIN, 0, -1, 1};
  // Stretches of 150 sevens give zero deltas, which pack at width 0. The random values give wide
  // miniblocks.
  for (int i = 0; i < 1000; ++i)
    values.push_back(i % 300 < 150 ? 7 : static_cast<std::int32_t>(rng()));
  // The counts cover an empty page, a single value (the header alone), 129 values (one value past
  // 128) and the whole vector.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{129}, values.size()}) {
    std::string encoded;
    delta_encode(values.data(), count, encoded);
    DeltaDecoder decoder;
    ASSERT_TRUE(decoder.start(bytes_of(encoded), encoded.size(), count));
    std::vector<std::int32_t> got(count);
    // Batches of 33 values end in the middle of miniblocks.
    for (std::size_t done = 0; done < count; done += 33) {
      ASSERT_TRUE(decoder.next(got.data() + done, std::min<std::size_t>(33, count - done)));
    }
    EXPECT_EQ(got, std::vector<std::int32_t>(values.begin(), values.begin() + count));
  }
}

TEST(DeltaBinaryPacked, RefusesMalformedHeadersAndBlocks) {
  // Header: block size, miniblocks, count, first value (zigzag).
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t count;
  } cases[] = {
      {"block size 0", std::string("\x00\x04\x02\x00", 4), 2},
      {"block size not a multiple of 128", std::string("\x40\x01\x02\x00", 4), 2},
      {"miniblocks of 16 values", std::string("\x80\x01\x08\x02\x00", 5), 2},
      {"count other than the page's", std::string("\x80\x01\x04\x05\x00", 5), 2},
      {"block without its bit widths", std::string("\x80\x01\x04\x02\x00\x00", 6), 2},
      {"miniblock wider than 32 bits", std::string("\x80\x01\x04\x02\x00\x00\x21\x00\x00\x00", 10),
       2},
      {"miniblock beyond the bytes", std::string("\x80\x01\x04\x02\x00\x00\x08\x00\x00\x00", 10),
       2},
  };
  for (const Case& c : cases) {
    DeltaDecoder decoder;
    std::int32_t out[2];
    // A case may fail either in start (while reading the header) or in next (while reading a
    // block). Either failure passes.
    const bool ok =
        decoder.start(bytes_of(c.bytes), c.bytes.size(), c.count) && decoder.next(out, c.count);
    EXPECT_FALSE(ok) << c.what;
  }
}

TEST(Thrift, FooterRoundTripsThroughTheCompactProtocol) {
  format::FileMetaData m;
  m.schema.resize(2);
  m.schema[0].name = "schema";
  m.schema[0].num_children = 1;
  format::SchemaElement& e = m.schema[1];
  e.type = format::PhysicalType::Int32;
  e.repetition = format::Repetition::Required;
  e.name = "minute_et";
  e.converted_type = format::kConvertedUint16;
  e.logical_kind = format::kLogicalInteger;
  e.int_bit_width = 16;
  e.int_signed = false;
  m.num_rows = 3;
  // A key with no value checks that an absent optional string survives apart from an empty one.
  m.key_value_metadata = {{"k", "v"}, {"no value", std::nullopt}};
  m.created_by = "me";
  format::ColumnMetaData meta;
  meta.path_in_schema = {"minute_et"};
  meta.codec = format::Codec::Zstd;
  meta.num_values = 3;
  meta.total_compressed_size = 99;
  meta.data_page_offset = 4;
  // An offset above 32 bits checks that the i64 field keeps all its bits.
  meta.dictionary_page_offset = 1LL << 40;
  meta.statistics = format::Statistics{0, "max", "min"};
  format::RowGroup& group = m.row_groups.emplace_back();
  group.num_rows = 3;
  group.columns.emplace_back().meta_data = meta;
  // The footer is encoded and then decoded again, and the result is compared field by field below.
  auto back = format::decode_file_metadata(format::encode_file_metadata(m));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->schema[1].name, "minute_et");
  EXPECT_EQ(back->schema[1].int_bit_width, 16);
  EXPECT_FALSE(back->schema[1].int_signed);
  EXPECT_EQ(back->key_value_metadata, m.key_value_metadata);
  const auto& got = *back->row_groups[0].columns[0].meta_data;
  EXPECT_EQ(got.dictionary_page_offset, 1LL << 40);
  EXPECT_EQ(got.statistics->min_value, "min");
  EXPECT_EQ(got.codec, format::Codec::Zstd);
}

TEST(Thrift, RefusesMalformedFooters) {
  std::string deep;  // structs nested beyond any footer's depth, as unknown fields
  for (int i = 0; i < 100; ++i) deep += "\x1c";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no stop byte", "\x15\x04"},
      {"required fields missing", std::string("\x15\x04\x00", 3)},
      {"list longer than the bytes left", "\x15\x04\x19\xfc\xff\xff\xff\x0f"},
      {"string longer than the bytes left", "\x15\x04\x69\x08\xff\x7f"},
      {"unknown wire type", "\x1d"},
      {"nesting without bound", "\xfc\x01" + deep},
      {"field id out of range", std::string("\x05\xff\xff\xff\xff\x0f", 6)},
  };
  // Every malformed footer must be refused with a Format error, not with any other kind.
  for (const Case& c : cases) {
    auto m = format::decode_file_metadata(c.bytes);
    ASSERT_FALSE(m) << c.what;
    EXPECT_EQ(m.error().kind, ErrorKind::Format) << c.what;
  }
}

// Writes a page header whose known fields are followed by unknown fields 20 to 22: a binary, a
// list of structs holding a bool and an i64, and a nested struct. The decoder must skip all of
// them.
TEST(Thrift, SkipsUnknownFieldsOfEveryWireType) {
  std::string bytes;
  thrift::ThriftWriter w(bytes);
  w.field_i32(1, 1);  // page type: index page
  w.field_i32(2, 0);
  w.field_i32(3, 0);
  w.field_binary(20, "unknown");
  w.begin_list(21, thrift::Type::Struct, 2);
  for (int i = 0; i < 2; ++i) {
    w.begin_element_struct();
    w.field_bool(1, true);
    w.field_i64(2, -5);
    w.end_struct();
  }
  w.begin_struct(22);
  w.field_i16(1, 3);
  w.end_struct();
  w.end_struct();
  // The trailing bytes follow the struct's stop byte and must be left unread.
  bytes += "rest";
  ByteCursor in(bytes);
  auto header = format::decode_page_header(in);
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->type, format::PageType::IndexPage);
  // Only the four bytes of "rest" remain, so the decoder stopped exactly at the end of the header.
  EXPECT_EQ(in.remaining(), 4u);
}

// libzstd running out of memory says nothing of the page nor of the caller: it is Memory,
// and every other failure keeps the kind of its place (damage when decompressing).
TEST(Zstd, RunningOutOfMemoryIsAMemoryErrorAndDamageIsFormat) {
  // libzstd reports a failure as a size_t equal to minus its error code, so code() builds the
  // return value that libzstd would give for each error.
  const auto code = [](ZSTD_ErrorCode e) { return std::size_t{0} - static_cast<std::size_t>(e); };
  const struct {
    ZSTD_ErrorCode failure;
    ErrorKind otherwise, kind;
  } cases[] = {
      {ZSTD_error_memory_allocation, ErrorKind::Format, ErrorKind::Memory},
      {ZSTD_error_memory_allocation, ErrorKind::Invalid, ErrorKind::Memory},
      {ZSTD_error_corruption_detected, ErrorKind::Format, ErrorKind::Format},
      {ZSTD_error_checksum_wrong, ErrorKind::Format, ErrorKind::Format},
      {ZSTD_error_parameter_outOfBound, ErrorKind::Invalid, ErrorKind::Invalid},
  };
  for (const auto& c : cases) {
    // Only an allocation failure changes the kind, to Memory. Every other code keeps the kind that
    // the caller passed for its place.
    EXPECT_EQ(zstd_failure(code(c.failure), "zstd page", c.otherwise).kind, c.kind) << c.failure;
  }
  // The message is the place, then ": ", then libzstd's own name for the error.
  EXPECT_EQ(
      zstd_failure(code(ZSTD_error_memory_allocation), "zstd page", ErrorKind::Format).message,
      "zstd page: Allocation error : not enough memory");

  std::string frame;
  // A thousand equal bytes compressed at level 3 make a short frame of valid data to damage.
  ASSERT_TRUE(ZstdCompressor(3).compress(std::string(1000, 'q'), frame));
  // Flipping bits in the middle of the frame damages it, and decompression must then fail as
  // Format.
  frame[frame.size() / 2] ^= 0x5a;
  std::vector<std::uint8_t> out(1000);
  auto damaged = ZstdDecompressor().decompress(frame, out.data(), out.size());
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error().kind, ErrorKind::Format) << damaged.error().message;
}

}  // namespace
}  // namespace platform::parquet
