// How the loaded-chain gate compares names, and which option roots settle in the morning.
//
// match_key: the text upper-cased by Unicode's default mapping, the same in every process
// locale (platform/unicode/upper_case.h), after removing Unicode White_Space at either end
// when `trim` is set. The gate trims the strategy's underlying, not the chain's names.
//
// settles_am: whether the option root, with White_Space removed at either end and its
// ASCII letters a to z upper-cased (every other byte as it is), is exactly "SPX", "NDX" or
// "RUT"; "SPXW" and every other root settle in the afternoon.
//
// Pure, thread safe.
#pragma once

#include <string>
#include <string_view>

namespace quandrel_lib {

std::string match_key(std::string_view text, bool trim);

bool settles_am(std::string_view option_root);

}  // namespace quandrel_lib
