// The window's icon: the brand mark (a 3 by 3 grid of rounded squares, the top-right one
// in the accent gold, the one below it in dim gold, the rest in the dark inks) on a dark
// rounded square with a transparent surround, 32 by 32 pixels.
//
// The pixels are drawn by the compiler (window_icon.cpp) and stored uncompressed in the
// program: 4,096 bytes of straight (not premultiplied) RGBA, row by row from the top, the
// layout GdkPixbuf takes as it is. The colours are the interface's theme inks and golds,
// the mark's geometry the interface's mark at three quarters of its size.
//
// Thread safety: constant data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::host {

inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

extern const std::array<std::uint8_t, kWindowIconBytes> window_icon_rgba;

}  // namespace platform::host
