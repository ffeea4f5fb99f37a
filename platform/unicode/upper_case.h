// Full Unicode upper-casing of UTF-8 text, the same in every process locale.
//
// The mapping is Unicode's default one (ICU in the root locale): every character becomes
// its upper case, several characters where Unicode says so ("ß" becomes "SS", "ﬁ" "FI"),
// and nothing depends on the locale the process runs in. The locale-following mappings of
// the C library and of GLib turn "i" into "İ" under a Turkish locale, so a text compared
// after them would stop matching its ASCII upper case.
//
// Pure, thread safe.
#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// `text` upper-cased; bytes that are not well-formed UTF-8 pass through unchanged.
std::string upper_case(std::string_view text);

}  // namespace platform::unicode
