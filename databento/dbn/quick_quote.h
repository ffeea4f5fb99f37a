// A quick reading of the quote-bar lines that make up the bulk of a Databento day.
//
// A day of 1-minute quotes runs to millions of lines of one fixed shape, and the general
// reader (databento::parse_line) spends most of a fetch on them. This reader takes only
// that shape, in plain JSON: an object whose members are `hd` (an object with an integer
// `instrument_id` and an optional `ts_event`), `ts_recv`, `levels` (an empty array or one
// level object with `bid_px` and `ask_px`) and any other members holding a string, a
// number, true, false or null; strings without escapes or bytes outside printable ASCII;
// times and prices as integers or as quoted digits (at most the 64-bit range).
//
// Whatever it does not take, it leaves: it answers false, `record` is then of no use, and
// the caller reads the line with databento::parse_line, which also words any error. When
// it answers true, `record` gives the same header, time and market as parse_line's record
// of the line would (its quoted integers are held as integers, which read the same as
// their text). The record is filled in place, sparing a day's millions of lines a copy.
// REQUIRES: `record` is default-constructed. Pure; safe from any thread.
#pragma once

#include <string_view>

#include "databento/dbn/record.h"

namespace databento::dbn {

bool read_quote_quickly(std::string_view line, Record& record);

}  // namespace databento::dbn
