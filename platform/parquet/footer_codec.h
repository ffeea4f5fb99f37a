// The footer: FileMetaData in Thrift's compact protocol.
//
// decode_file_metadata reads outside input: it fails with a Format error when the bytes do
// not parse or a required field is missing. Besides the syntax it checks, as it goes, what
// bounds the memory of the decoded footer: the schema comes before the row groups and
// holds at most `max_columns` columns, and every row group has one column chunk per
// column, each with its metadata and a one-name path.
// A footer therefore decodes to a small multiple of its bytes. Whether the metadata
// describes a file this library can read (counts, offsets, types) is the reader's
// judgement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/parquet/error.h"
#include "platform/parquet/metadata.h"

namespace platform::parquet::format {

std::string encode_file_metadata(const FileMetaData& metadata);

Result<FileMetaData> decode_file_metadata(std::string_view bytes,
                                          std::size_t max_columns = SIZE_MAX);

}  // namespace platform::parquet::format
