/*
 * Normalizes and classifies host text for the proxy rules: brackets are stripped and ASCII letters
 * lowered, and IPv4 and IPv6 literals are recognized by inet_pton on a NUL-terminated copy.
 */
#include "feed/proxy/host.h"

#include <arpa/inet.h>

#include <cstring>

namespace feed::proxy {

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only A to Z change, so the bytes of multi-byte UTF-8 letters pass through untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string normalized_host(std::string_view host) {
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  return ascii_lowered(host);
}

std::optional<std::array<std::uint8_t, 4>> ipv4_literal(std::string_view text) {
  // inet_pton wants a terminated string and accepts exactly the dotted-quad form.
  const std::string terminated(text);
  // A string_view may hold a NUL byte; strlen then stops short, and the text is rejected so
  // inet_pton cannot accept only the part before it.
  if (terminated.size() != std::strlen(terminated.c_str())) return std::nullopt;
  in_addr address{};
  if (inet_pton(AF_INET, terminated.c_str(), &address) != 1) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &address.s_addr, 4);  // network order: first byte first
  return bytes;
}

std::optional<std::array<std::uint8_t, 16>> ipv6_literal(std::string_view text) {
  const std::string terminated(text);
  if (terminated.size() != std::strlen(terminated.c_str())) return std::nullopt;
  in6_addr address{};
  if (inet_pton(AF_INET6, terminated.c_str(), &address) != 1) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), &address, 16);
  return bytes;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  // Empty or all-blank text becomes empty.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace feed::proxy
