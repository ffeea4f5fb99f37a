// The progress of a chain load, as the page's progress bar receives it, and the channel
// it travels on.
//
// A load that pulls T days in batches of B sends ceil(T / B) + T messages: one before each
// batch (dated with the batch's first day) and one after each fetched day, stored or not
// (dated with that day, counting it). A load served from the cache sends none.
//
// JSON form (compact text on the channel): {"days_done": n, "days_total": n, "date": day}.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "engine/market/timestamp.h"
#include "platform/json/record.h"

namespace quandrel_lib {

struct LoadProgress {
  std::uint64_t days_done = 0;   // days fetched and handed to the writer so far
  std::uint64_t days_total = 0;  // days this load set out to pull
  engine::market::DayNumber date = 0;

  friend bool operator==(const LoadProgress&, const LoadProgress&) = default;
};

// Stored format: the member names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<LoadProgress>) {
  using namespace platform::json;
  return record<LoadProgress>(
      "struct LoadProgress", required("days_done", &LoadProgress::days_done),
      required("days_total", &LoadProgress::days_total), required("date", &LoadProgress::date));
}

// Called by the loading pipeline on its own thread, once per message, in order.
using ProgressCallback = std::function<void(const LoadProgress&)>;

// The ordered channel from a running load to the page (the `onProgress` argument of the
// load command). The desktop host implements it; a send that fails is the host's to
// swallow: a load never stops because the page stopped listening. Used from the loading
// thread only.
class ProgressChannel {
 public:
  virtual ~ProgressChannel() = default;
  virtual void send(std::string json_text) = 0;
};

// A callback that writes every message on `channel` as compact JSON text. Borrows
// `channel`, which must outlive the callback.
ProgressCallback progress_on(ProgressChannel& channel);

}  // namespace quandrel_lib
