// The scaling of bid and ask prices to 32-bit integers in a day file.
//
// Prices are stored as round(price x s) for the first scale s of 100, 1000 and 10000 at
// which every bid and ask of the day comes back exactly, so cent and sub-cent prices take
// small integers that delta encoding packs tightly; a day that no scale represents
// exactly keeps 64-bit floats. Everything here is pure computation, thread safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/market/snapshot.h"

namespace store::day {

// round(price x scale), halves away from zero, as a 64-bit integer. REQUIRES: finite.
std::int64_t scaled_price(double price, std::int32_t scale);

// True when r = scaled_price(price, scale) fits a signed 32-bit integer and r / scale
// equals `price` exactly in 64-bit floating point. A NaN or infinite price never passes.
bool passes_at(double price, std::int32_t scale);

// The scale of a day: the first of 100, 1000 and 10000 at which every bid and every ask of
// the snapshots passes; nothing when none does. A day without quotes gets 100.
std::optional<std::int32_t> choose_price_scale(
    std::span<const engine::market::Snapshot* const> snapshots);

}  // namespace store::day
