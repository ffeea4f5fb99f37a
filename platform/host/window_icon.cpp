#include "platform/host/window_icon.h"

#include <array>

namespace platform::host {
namespace {

struct Colour {
  std::uint8_t r, g, b;
};

// The brand mark's fills, row by row from the top (the theme's --ink-3, --ink-5, --gold;
// --ink-2, --ink-4, --gold-dim; --ink-1, --ink-2, --ink-4), and the plate's (--ink-0).
constexpr Colour kFills[3][3] = {
    {{0x22, 0x1d, 0x15}, {0x3a, 0x32, 0x26}, {0xd4, 0xa0, 0x17}},
    {{0x1a, 0x17, 0x12}, {0x2a, 0x24, 0x1b}, {0x8a, 0x6d, 0x3b}},
    {{0x16, 0x13, 0x0f}, {0x1a, 0x17, 0x12}, {0x2a, 0x24, 0x1b}},
};
constexpr Colour kPlateFill{0x0e, 0x0f, 0x10};

struct RoundedSquare {
  double x0, y0, x1, y1, radius;

  constexpr bool contains(double x, double y) const {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // The nearest point of the square shrunk by the radius: within the radius of it.
    const double cx = x < x0 + radius ? x0 + radius : (x > x1 - radius ? x1 - radius : x);
    const double cy = y < y0 + radius ? y0 + radius : (y > y1 - radius ? y1 - radius : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  }
};

// The plate fills the icon but for a one-pixel transparent margin.
constexpr RoundedSquare kPlate{1, 1, 31, 31, 6};

// The mark draws on 32 by 32 units: squares of 8 units with corners of 1.5 at
// (2 + 10c, 2 + 10r). Here it is scaled by three quarters about the centre, so that it
// sits inside the plate's rounded corners.
constexpr double kScale = 0.75;
constexpr double place(double unit) { return 16 + (unit - 16) * kScale; }
constexpr RoundedSquare cell(int row, int column) {
  const double x = 2 + 10 * column, y = 2 + 10 * row;
  return {place(x), place(y), place(x + 8), place(y + 8), 1.5 * kScale};
}

// Coverage is sampled on an 8 by 8 grid per pixel, so edges are anti-aliased.
constexpr int kSamples = 8;

constexpr std::uint8_t mix(std::uint8_t over, std::uint8_t under, double share) {
  return static_cast<std::uint8_t>(over * share + under * (1 - share) + 0.5);
}

constexpr std::array<std::uint8_t, kWindowIconBytes> draw() {
  std::array<std::uint8_t, kWindowIconBytes> pixels{};
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      int on_plate = 0, on_mark = 0;
      Colour ink = kPlateFill;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          const RoundedSquare s = cell(r, c);
          // The squares are more than a pixel apart: a pixel meets at most one.
          if (x + 1 <= s.x0 || x >= s.x1 || y + 1 <= s.y0 || y >= s.y1) continue;
          ink = kFills[r][c];
          for (int sy = 0; sy < kSamples; ++sy) {
            for (int sx = 0; sx < kSamples; ++sx) {
              on_mark += s.contains(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
            }
          }
        }
      }
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          on_plate += kPlate.contains(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
        }
      }
      constexpr double all = kSamples * kSamples;
      const double share = on_mark / all;
      std::uint8_t* p = &pixels[(y * kWindowIconSize + x) * 4];
      p[0] = mix(ink.r, kPlateFill.r, share);
      p[1] = mix(ink.g, kPlateFill.g, share);
      p[2] = mix(ink.b, kPlateFill.b, share);
      p[3] = static_cast<std::uint8_t>(255 * on_plate / all + 0.5);
    }
  }
  return pixels;
}

}  // namespace

constinit const std::array<std::uint8_t, kWindowIconBytes> window_icon_rgba = draw();

}  // namespace platform::host
