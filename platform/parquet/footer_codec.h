// The footer: FileMetaData in Thrift's compact protocol.
//
// decode_file_metadata reads outside input: it fails with a Format error when the bytes do
// not parse or a required field is missing. It checks the syntax only; whether the
// metadata describes a file this library can read (counts, offsets, types) is the
// reader's judgement.
#pragma once

#include <string>
#include <string_view>

#include "platform/parquet/error.h"
#include "platform/parquet/metadata.h"

namespace platform::parquet::format {

std::string encode_file_metadata(const FileMetaData& metadata);

Result<FileMetaData> decode_file_metadata(std::string_view bytes);

}  // namespace platform::parquet::format
