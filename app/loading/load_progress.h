// The progress of a chain load, as the page's progress line receives it, and how it goes
// onto the page's ordered channel (platform/ipc/request.h).
//
// A load that pulls T days in batches of B sends ceil(T / B) + T messages while it pulls:
// one before each batch (dated with the batch's first day) and one after each fetched day,
// stored or not (dated with that day, counting it). Every load that reads its window back,
// one served wholly from the cache too, then sends one more message right before the
// read-back, dated with the window's first day: days_done and days_total as the pull left
// them (0 and 0 when nothing was pulled), `reading` the number of day files it is about to
// read, and `released_chain` true when the loaded chain was let go to make room for the
// window (the two together would not fit in memory). A load refused before its read-back
// (its window too large for memory, say) sends no such message.
//
// JSON form (compact text on the channel), members in this order: {"days_done": n,
// "days_total": n, "date": day, "reading": n | null, "released_chain": bool}; `reading` is
// null and `released_chain` false in every message but the one before the read-back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "platform/ipc/request.h"
#include "platform/json/record.h"

namespace quandrel_lib {

struct LoadProgress {
  std::uint64_t days_done = 0;   // days fetched and handed to the writer so far
  std::uint64_t days_total = 0;  // days this load set out to pull
  engine::market::DayNumber date = 0;
  // Before the read-back only: the day files it reads, and whether the loaded chain went.
  std::optional<std::uint64_t> reading = std::nullopt;
  bool released_chain = false;

  friend bool operator==(const LoadProgress&, const LoadProgress&) = default;
};

// Stored format: the member names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<LoadProgress>) {
  using namespace platform::json;
  return record<LoadProgress>(
      "struct LoadProgress", required("days_done", &LoadProgress::days_done),
      required("days_total", &LoadProgress::days_total), required("date", &LoadProgress::date),
      optional("reading", &LoadProgress::reading),
      defaulted("released_chain", &LoadProgress::released_chain));
}

// Called by the loading pipeline on its own thread, once per message, in order.
using ProgressCallback = std::function<void(const LoadProgress&)>;

// A callback that writes every message on `channel` (the `onProgress` argument of the load
// command) as compact JSON text. A channel whose page has gone drops the message, so a
// load never stops because nobody listens. Borrows `channel`, which must outlive the
// callback.
ProgressCallback progress_on(platform::ipc::Channel& channel);

}  // namespace quandrel_lib
