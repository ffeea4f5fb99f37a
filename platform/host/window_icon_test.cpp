#include "platform/host/window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform::host {
namespace {

std::uint32_t rgba(int x, int y) {
  const std::uint8_t* p = &window_icon_rgba[(y * kWindowIconSize + x) * 4];
  return std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(WindowIcon, ShowsTheMarkOnADarkPlateWithATransparentSurround) {
  struct Case {
    int x, y;
    std::uint32_t rgba;
    const char* what;
  } const cases[] = {
      {0, 0, 0x0e0f1000, "the surround"},
      {31, 16, 0x0e0f1000, "the surround beside the plate"},
      {2, 16, 0x0e0f10ff, "the plate"},
      {12, 16, 0x0e0f10ff, "the plate between two squares"},
      {8, 8, 0x221d15ff, "the top-left square"},
      {23, 8, 0xd4a017ff, "the top-right square, in gold"},
      {23, 16, 0x8a6d3bff, "the square below it, in dim gold"},
      {16, 16, 0x2a241bff, "the centre square"},
      {8, 23, 0x16130fff, "the bottom-left square"},
      {23, 23, 0x2a241bff, "the bottom-right square"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgba(c.x, c.y), c.rgba) << c.what << " at " << c.x << "," << c.y;
  }
}

TEST(WindowIcon, ThePlateCornersAreRoundedAndItsEdgesSmooth) {
  // The plate's corner of radius 6 leaves the pixel inside the square's corner clear but
  // for a sliver; the edge of the mark's squares is a blend of ink and plate.
  EXPECT_LT(rgba(1, 1) & 0xff, 0x40u);
  EXPECT_EQ(rgba(16, 1) & 0xff, 0xffu);
  const std::uint32_t edge = rgba(20, 8);  // the top-right square starts half-way across
  EXPECT_GT(edge >> 24, 0x0eu);
  EXPECT_LT(edge >> 24, 0xd4u);
  // Left and right mirror each other in coverage.
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize / 2; ++x) {
      ASSERT_EQ(rgba(x, y) & 0xff, rgba(kWindowIconSize - 1 - x, y) & 0xff) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace platform::host
