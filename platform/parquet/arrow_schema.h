// The "ARROW:schema" footer entry: the Arrow schema of the columns as an encapsulated
// Arrow IPC schema message (continuation marker, length, FlatBuffers Message, padding),
// base64-encoded, as Arrow-aware Parquet writers store it. Arrow-based readers take the
// column types and nullability from it, so that a UInt16 column reads back as UInt16.
#pragma once

#include <span>
#include <string>

#include "platform/parquet/types.h"

namespace platform::parquet {

inline constexpr char kArrowSchemaKey[] = "ARROW:schema";

// The IPC message of a schema of these columns, every field non-nullable, no metadata.
std::string arrow_schema_message(std::span<const ColumnSpec> columns);

// The value of the "ARROW:schema" entry: base64 of arrow_schema_message.
std::string encode_arrow_schema(std::span<const ColumnSpec> columns);

}  // namespace platform::parquet
