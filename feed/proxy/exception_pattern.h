// One entry of the system proxy exception list, matched against a host.
//
// The list is what the user typed in the network settings, so a pattern is read in the
// first of these forms that applies (the pattern trimmed of white space, its letters
// lowered):
//   - a network, "a[.b[.c[.d]]]/n" with n from 0 to 32 (each number may carry a leading
//     "+", missing bytes are 0): matches the IPv4 literals whose first n bits are the
//     network's, and no host name; a "/" pattern that is no valid network is read on;
//   - a domain suffix, ".example.com": matches example.com and every name below it;
//   - a wildcard, "*.example.*": each "*" stands for any run of characters, none included;
//   - any other text: the identical host only.
#pragma once

#include <string_view>

namespace feed::proxy {

// Whether `pattern` exempts `host`. REQUIRES: host is normalized (normalized_host). An
// empty or blank pattern matches nothing.
bool exception_matches(std::string_view pattern, std::string_view host);

}  // namespace feed::proxy
