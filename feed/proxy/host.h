// Host names as the proxy rules compare them.
//
// Every host comparison of the proxy settings and of the transport's routing goes through
// normalized_host, so "[::1]", "LOCALHOST" and "Api.Example.Test" compare the way a user
// means them. The literal tests follow the strict textual forms: four dotted decimal bytes
// for IPv4, the standard colon forms (an embedded IPv4 tail allowed) for IPv6.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feed::proxy {

// The host with every leading "[" and every trailing "]" removed and ASCII letters
// lowered; other bytes (letters outside ASCII included) are kept as they are.
std::string normalized_host(std::string_view host);

// The four bytes of a complete dotted-decimal IPv4 literal ("127.0.0.1"), or nothing for
// any other text (host names, "127.1", leading zeros, surrounding blanks).
std::optional<std::array<std::uint8_t, 4>> ipv4_literal(std::string_view text);

// The sixteen bytes of an IPv6 literal without brackets ("::1", "fe80::2"), or nothing.
std::optional<std::array<std::uint8_t, 16>> ipv6_literal(std::string_view text);

// `text` without leading and trailing ASCII white space.
std::string_view trimmed(std::string_view text);

// `text` with its ASCII letters lowered.
std::string ascii_lowered(std::string_view text);

}  // namespace feed::proxy
