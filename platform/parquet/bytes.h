// Little-endian fixed-width values and ULEB128 varints, the two byte layouts that Parquet,
// Thrift's compact protocol and the value encodings share.
//
// ByteCursor reads from borrowed bytes and never reads past them: every read reports
// whether it succeeded, so a decoder of outside input checks each step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform::parquet {

template <class T>
inline T load_le(const void* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, p, sizeof value);  // the supported targets are little-endian
  return value;
}

template <class T>
inline void append_le(std::string& out, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void append_uvarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

inline std::uint64_t zigzag_encode(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

inline std::int64_t zigzag_decode(std::uint64_t value) {
  return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

// values x per_value + slack bytes, or UINT64_MAX when that does not fit: the most bytes
// a structure of `values` values may claim, without wrapping for a count read from a file.
constexpr std::uint64_t bytes_for(std::uint64_t values, std::uint64_t per_value,
                                  std::uint64_t slack) {
  if (values > (UINT64_MAX - slack) / per_value) return UINT64_MAX;
  return values * per_value + slack;
}

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  explicit ByteCursor(std::string_view bytes)
      : ByteCursor(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  const std::uint8_t* position() const { return p_; }

  bool read_byte(std::uint8_t& out) {
    if (p_ == end_) return false;
    out = *p_++;
    return true;
  }

  // At most 10 bytes; a varint that does not end there, or overflows 64 bits, fails.
  bool read_uvarint(std::uint64_t& out) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const std::uint8_t byte = *p_++;
      if (shift == 63 && byte > 1) return false;
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) {
        out = value;
        return true;
      }
    }
    return false;
  }

  bool read_zigzag(std::int64_t& out) {
    std::uint64_t raw;
    if (!read_uvarint(raw)) return false;
    out = zigzag_decode(raw);
    return true;
  }

  // Borrows the next `n` bytes.
  bool read_bytes(std::size_t n, const std::uint8_t*& out) {
    if (n > remaining()) return false;
    out = p_;
    p_ += n;
    return true;
  }

  template <class T>
  bool read_le(T& out) {
    if (sizeof(T) > remaining()) return false;
    out = load_le<T>(p_);
    p_ += sizeof(T);
    return true;
  }

 private:
  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

}  // namespace platform::parquet
