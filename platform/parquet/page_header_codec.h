// Page headers: PageHeader in Thrift's compact protocol, one before every page of a
// column chunk.
//
// decode_page_header reads outside input from the cursor and advances it past the header.
// It fails with a Format error when the bytes do not parse, a required field is missing,
// or the header of the page's own type is absent; it does not judge the sizes and counts.
#pragma once

#include <string>

#include "platform/parquet/bytes.h"
#include "platform/parquet/error.h"
#include "platform/parquet/metadata.h"

namespace platform::parquet::format {

void encode_page_header(const PageHeader& header, std::string& out);

Result<PageHeader> decode_page_header(ByteCursor& in);

}  // namespace platform::parquet::format
