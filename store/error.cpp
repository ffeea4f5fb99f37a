#include "store/error.h"

#include <errno.h>

#include <cstdint>

#include "platform/os/os_error.h"

namespace store {

StoreError StoreError::io(const std::filesystem::path& path, int errnum) {
  if (errnum == ENOMEM) return MemoryError{path_text(path), platform::os::error_text(errnum)};
  return IoError{path_text(path), platform::os::error_text(errnum)};
}

StoreError StoreError::format(const std::filesystem::path& path, std::string cause) {
  return FormatError{path_text(path), std::move(cause)};
}

StoreError StoreError::memory(const std::filesystem::path& path, std::string cause) {
  return MemoryError{path_text(path), std::move(cause)};
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0; `*prefix` is
// then the length of its longest prefix that could still start one, which is replaced
// as one unit.
std::size_t sequence_length(std::string_view s, std::size_t* prefix) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = b(0);
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    *prefix = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < need && i < s.size(); ++i) {
    const std::uint8_t first_lo = i == 1 ? lo : 0x80, first_hi = i == 1 ? hi : 0xBF;
    if (b(i) < first_lo || b(i) > first_hi) break;
  }
  if (i == need) return need;
  *prefix = i;
  return 0;
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string out;
  out.reserve(raw.size());
  std::string_view rest = raw;
  while (!rest.empty()) {
    std::size_t prefix = 0;
    if (std::size_t n = sequence_length(rest, &prefix); n != 0) {
      out.append(rest.substr(0, n));
      rest.remove_prefix(n);
    } else {
      out.append("\xEF\xBF\xBD");
      rest.remove_prefix(prefix);
    }
  }
  return out;
}

}  // namespace store
