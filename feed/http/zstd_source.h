// Streaming zstd decompression of a body: frame after frame, no dictionary.
#pragma once

#include <memory>

#include "feed/http/byte_source.h"

namespace feed::http {

// The text of a body that ends inside a zstd frame.
inline constexpr std::string_view kIncompleteFrame = "incomplete frame";

// The four bytes every zstd frame starts with (28 B5 2F FD).
inline constexpr std::string_view kZstdMagic = "\x28\xB5\x2F\xFD";

// A stream of the decompressed bytes of `compressed`, which it owns. Frames follow one
// another until the compressed stream ends; an end inside a frame reads as the failure
// kIncompleteFrame, corrupt data as the library's error name. Memory stays bounded by the
// decoder's window whatever the body's size. Fails with the library's error name when
// the decoder cannot be set up.
std::expected<std::unique_ptr<ByteSource>, std::string> zstd_decompressing(
    std::unique_ptr<ByteSource> compressed);

}  // namespace feed::http
