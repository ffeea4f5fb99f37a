/*
 * Matches one exception-list entry against a normalized host by trying, in order, an IPv4 network
 * with a prefix length, a leading-dot domain suffix, a pattern with stars, and exact equality. The
 * pattern is trimmed and lowered first; the host is compared as given.
 */
#include "feed/proxy/exception_pattern.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "feed/proxy/host.h"

namespace feed::proxy {
namespace {

// A decimal number with an optional leading "+", at most `max`.
std::optional<std::uint32_t> decimal(std::string_view text, std::uint32_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after every digit keeps the value below max times 10 plus 10, so the 64-bit sum
    // cannot overflow however long the text is.
    if (value > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

struct Network {
  std::uint32_t address = 0;  // first byte in the high bits
  std::uint32_t prefix = 0;   // 0 to 32
};

std::optional<Network> network(std::string_view pattern) {
  const auto slash = pattern.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // A prefix that is missing, not decimal or above 32 rejects the network form, and the pattern is
  // then read by the other forms.
  const auto prefix = decimal(pattern.substr(slash + 1), 32);
  if (!prefix) return std::nullopt;
  std::string_view bytes = pattern.substr(0, slash);
  Network net{0, *prefix};
  for (int i = 0; i < 4; ++i) {
    const auto dot = bytes.find('.');
    const auto byte = decimal(bytes.substr(0, dot), 255);
    if (!byte) return std::nullopt;
    // Bytes fill from the top: "10.2/16" gives address 0x0A020000 with prefix 16, the missing
    // bytes left 0.
    net.address |= *byte << (8 * (3 - i));
    if (dot == std::string_view::npos) return net;
    bytes.remove_prefix(dot + 1);
  }
  return std::nullopt;  // a fifth part
}

bool in_network(const Network& net, std::string_view host) {
  const auto literal = ipv4_literal(host);
  if (!literal) return false;
  // A zero prefix is answered here because shifting a 32-bit value by 32 is undefined; every IPv4
  // literal then matches, and host names still do not.
  if (net.prefix == 0) return true;
  const std::uint32_t address = (std::uint32_t{(*literal)[0]} << 24) |
                                (std::uint32_t{(*literal)[1]} << 16) |
                                (std::uint32_t{(*literal)[2]} << 8) | (*literal)[3];
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - net.prefix);
  return (address & mask) == (net.address & mask);
}

bool wildcard_matches(std::string_view pattern, std::string_view host) {
  const auto first = pattern.find('*');
  const auto last = pattern.rfind('*');
  const std::string_view head = pattern.substr(0, first);
  const std::string_view tail = pattern.substr(last + 1);
  // The size check keeps head and tail from sharing characters: "a*a" does not match "a".
  if (host.size() < head.size() + tail.size()) return false;
  if (!host.starts_with(head) || !host.ends_with(tail)) return false;
  // The middle texts must appear in order between the head and the tail.
  std::string_view rest = host.substr(head.size(), host.size() - head.size() - tail.size());
  // With a single star first equals last and the middle is empty; for "*.example.*" and
  // "api.example.test" head and tail are empty and the middle ".example." is found in the rest.
  std::string_view middle = pattern.substr(first + 1, last > first ? last - first - 1 : 0);
  while (!middle.empty()) {
    const auto star = middle.find('*');
    const std::string_view piece = middle.substr(0, star);
    if (!piece.empty()) {
      const auto at = rest.find(piece);
      if (at == std::string_view::npos) return false;
      // Each piece is taken at its first occurrence, which leaves the most room for the pieces
      // after it.
      rest.remove_prefix(at + piece.size());
    }
    if (star == std::string_view::npos) break;
    middle.remove_prefix(star + 1);
  }
  return true;
}

}  // namespace

bool exception_matches(std::string_view raw_pattern, std::string_view host) {
  const std::string pattern = ascii_lowered(trimmed(raw_pattern));
  if (pattern.empty()) return false;
  if (const auto net = network(pattern)) return in_network(*net, host);
  if (pattern.front() == '.') {
    // The dot kept in the suffix makes "api.example.com" match ".example.com" while
    // "badexample.com" does not.
    return host == std::string_view(pattern).substr(1) || host.ends_with(pattern);
  }
  if (pattern.find('*') != std::string::npos) return wildcard_matches(pattern, host);
  return host == pattern;
}

}  // namespace feed::proxy
