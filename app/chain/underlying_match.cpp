/*
 * Builds the upper-cased comparison key, and tells whether an option root, once trimmed and
 * ASCII-upper-cased, is one of three morning-settled roots.
 */
#include "app/chain/underlying_match.h"

#include "platform/unicode/text.h"
#include "platform/unicode/upper_case.h"

namespace quandrel_lib {

std::string match_key(std::string_view text, bool trim) {
  return platform::unicode::upper_case(trim ? platform::unicode::trim_white_space(text) : text);
}

bool settles_am(std::string_view option_root) {
  const std::string_view trimmed = platform::unicode::trim_white_space(option_root);
  // A root of any other length, such as the four bytes of "SPXW", settles in the afternoon before
  // any copy is made.
  if (trimmed.size() != 3) return false;
  std::string root(trimmed);
  for (char& c : root) {
    // Only a to z shift, so a multibyte letter keeps its bytes and never matches.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return root == "SPX" || root == "NDX" || root == "RUT";
}

}  // namespace quandrel_lib
