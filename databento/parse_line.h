// Reading one line of a Databento JSON-lines answer.
#pragma once

#include <expected>
#include <string_view>

#include "databento/dbn/record.h"
#include "databento/error.h"

namespace databento {

// The record on one line of an answer. White space at both ends is ignored; a blank line
// is a record with every member absent. Otherwise the line must hold exactly one JSON
// object of the record's shape (members it does not declare are ignored); anything else is
// the error kind "parse" with the JSON reader's message, which ends with the line and
// column of the problem within the trimmed line ("duplicate field `ts_recv` at line 1
// column 40", "missing field `instrument_id` at line 1 column 30").
//
// Allocates only for the texts the record keeps (a symbol, a time or price given as text
// too long to be stored in place). Pure; safe from any thread.
std::expected<dbn::Record, DatabentoError> parse_line(std::string_view line);

}  // namespace databento
