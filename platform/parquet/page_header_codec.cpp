/*
 * Encodes a PageHeader as a Thrift compact struct and decodes one from outside bytes. The encoder
 * writes fields 1 to 3, then whichever nested headers are present as structs 5, 7 and 8, and
 * closes the header. The decoder walks field headers and hands each nested struct to its own
 * decoder. Every decoder sets one bit per field id it handled and skips ids it does not know. The
 * header is accepted only when fields 1 to 3, every required field of each nested header, and the
 * nested header matching the page type are all present.
 */
#include "platform/parquet/page_header_codec.h"

#include "platform/parquet/thrift_compact.h"

namespace platform::parquet::format {

namespace {

using thrift::FieldHeader;
using thrift::ThriftReader;
using thrift::ThriftWriter;

// The number is cast as stored, so an encoding this library does not name reaches the caller as
// that number.
PageEncoding read_encoding(ThriftReader& r, const FieldHeader& f) {
  return static_cast<PageEncoding>(r.read_i32(f));
}

// Each decoder answers whether every required field was present.
bool decode_data_page(ThriftReader& r, DataPageHeader& h) {
  // Bit n marks field id n, so ids 1 to 4 give 0b11110. Unknown ids take the continue below and
  // never reach the shift, so a large id is never shifted.
  unsigned seen = 0;
  FieldHeader f;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1:
        h.num_values = r.read_i32(f);
        break;
      case 2:
        h.encoding = read_encoding(r, f);
        break;
      case 3:
        h.definition_level_encoding = read_encoding(r, f);
        break;
      case 4:
        h.repetition_level_encoding = read_encoding(r, f);
        break;
      default:
        r.skip(f.type);
        continue;
    }
    seen |= 1u << f.id;
  }
  // A field that repeats only overwrites its value and sets the same bit again.
  return seen == 0b11110;
}

bool decode_dictionary_page(ThriftReader& r, DictionaryPageHeader& h) {
  unsigned seen = 0;
  FieldHeader f;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1:
        h.num_values = r.read_i32(f);
        break;
      case 2:
        h.encoding = read_encoding(r, f);
        break;
      default:
        r.skip(f.type);
        continue;
    }
    seen |= 1u << f.id;
  }
  // 0b110 means ids 1 and 2 were both seen.
  return seen == 0b110;
}

bool decode_data_page_v2(ThriftReader& r, DataPageHeaderV2& h) {
  unsigned seen = 0;
  FieldHeader f;
  while (r.next_field(f)) {
    switch (f.id) {
      case 1:
        h.num_values = r.read_i32(f);
        break;
      case 2:
        h.num_nulls = r.read_i32(f);
        break;
      case 3:
        h.num_rows = r.read_i32(f);
        break;
      case 4:
        h.encoding = read_encoding(r, f);
        break;
      case 5:
        h.definition_levels_byte_length = r.read_i32(f);
        break;
      case 6:
        h.repetition_levels_byte_length = r.read_i32(f);
        break;
      case 7:
        h.is_compressed = r.read_bool(f);
        break;
      default:
        r.skip(f.type);
        continue;
    }
    seen |= 1u << f.id;
  }
  // The mask covers ids 1 to 6. Field 7 (is_compressed) may be absent and then keeps its default
  // of true, and its bit would spoil a plain equality test.
  return (seen & 0b1111110) == 0b1111110;
}

}  // namespace

// The nested struct ids 5, 7 and 8 match those decode_page_header dispatches on. The last
// end_struct closes the PageHeader itself after any nested struct.
void encode_page_header(const PageHeader& h, std::string& out) {
  ThriftWriter w(out);
  w.field_i32(1, static_cast<std::int32_t>(h.type));
  w.field_i32(2, h.uncompressed_page_size);
  w.field_i32(3, h.compressed_page_size);
  if (h.data_page) {
    w.begin_struct(5);
    w.field_i32(1, h.data_page->num_values);
    w.field_i32(2, static_cast<std::int32_t>(h.data_page->encoding));
    w.field_i32(3, static_cast<std::int32_t>(h.data_page->definition_level_encoding));
    w.field_i32(4, static_cast<std::int32_t>(h.data_page->repetition_level_encoding));
    w.end_struct();
  }
  if (h.dictionary_page) {
    w.begin_struct(7);
    w.field_i32(1, h.dictionary_page->num_values);
    w.field_i32(2, static_cast<std::int32_t>(h.dictionary_page->encoding));
    w.end_struct();
  }
  if (h.data_page_v2) {
    const DataPageHeaderV2& v2 = *h.data_page_v2;
    w.begin_struct(8);
    w.field_i32(1, v2.num_values);
    w.field_i32(2, v2.num_nulls);
    w.field_i32(3, v2.num_rows);
    w.field_i32(4, static_cast<std::int32_t>(v2.encoding));
    w.field_i32(5, v2.definition_levels_byte_length);
    w.field_i32(6, v2.repetition_levels_byte_length);
    w.field_bool(7, v2.is_compressed);
    w.end_struct();
  }
  w.end_struct();
}

Result<PageHeader> decode_page_header(ByteCursor& in) {
  ThriftReader r(in);
  PageHeader h;
  unsigned seen = 0;
  // Cleared by a nested decoder that lacks a required field, which stops the loop without reading
  // the rest of the header.
  bool complete = true;
  FieldHeader f;
  while (complete && r.next_field(f)) {
    switch (f.id) {
      case 1:
        h.type = static_cast<PageType>(r.read_i32(f));
        break;
      case 2:
        h.uncompressed_page_size = r.read_i32(f);
        break;
      case 3:
        h.compressed_page_size = r.read_i32(f);
        break;
      case 5:
        // emplace replaces any earlier value if the same nested field repeats.
        r.begin_struct(f);
        complete = decode_data_page(r, h.data_page.emplace());
        break;
      case 7:
        r.begin_struct(f);
        complete = decode_dictionary_page(r, h.dictionary_page.emplace());
        break;
      case 8:
        r.begin_struct(f);
        complete = decode_data_page_v2(r, h.data_page_v2.emplace());
        break;
      default:
        r.skip(f.type);
        continue;
    }
    // Nested ids 5, 7 and 8 set bits too, but only bits 1 to 3 are required below.
    seen |= 1u << f.id;
  }
  // Parse failure is checked first, so a broken byte stream is reported as unparsable rather than
  // as a missing field.
  if (r.failed()) return std::unexpected(Error::format("page header does not parse"));
  // The nested header must match the type. For example, a DataPage that carries only
  // dictionary_page fails. An unknown type number matches no case and fails. An index page needs
  // no nested header.
  const bool own_header = (h.type == PageType::DataPage && h.data_page) ||
                          (h.type == PageType::DictionaryPage && h.dictionary_page) ||
                          (h.type == PageType::DataPageV2 && h.data_page_v2) ||
                          h.type == PageType::IndexPage;
  if (!complete || (seen & 0b1110) != 0b1110 || !own_header) {
    return std::unexpected(Error::format("page header lacks a required field"));
  }
  // The caller's cursor moves only here, by the bytes the reader consumed, after every check has
  // passed, so a failed decode leaves it where it was.
  const std::size_t consumed = static_cast<std::size_t>(r.position() - in.position());
  const std::uint8_t* skipped;
  in.read_bytes(consumed, skipped);
  return h;
}

}  // namespace platform::parquet::format
