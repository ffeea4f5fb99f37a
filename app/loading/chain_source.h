// The one interface through which the chain loading pipeline talks to a market-data
// vendor.
//
// For every load at most one source is created from the load's source choice; the load
// owns it (through a pointer to this interface) and destroys it when it ends. The pipeline
// calls, in this order: cache_pull once; can_pull once with the number of days missing from
// the pull series (also when that is 0); days_in_flight once with the pull request;
// snapshots once per missing day with a one-day copy of the pull request (start = end =
// that day); and vendor once at the end, only when at least one day was pulled.
//
// A day that the vendor cut short (it refused the tail of the range, or all of it, naming
// where its data ends, and the source settled for what came before) is reported as
// `clamped`: the cache stores it only once its last bar reaches the session's end, like
// today's unfinished day, so that it is pulled again rather than kept incomplete.
//
// A vendor source is built with the load's cancel flag and stops with it: once the flag
// is set, snapshots fails (with any error: the pipeline answers "cancelled") rather than
// deliver a day that lacks what the cancel cut off.
//
// Thread safety: every operation only reads the source. snapshots runs on the pipeline's
// per-day threads, up to days_in_flight at once on the same object, and must allow that
// without a lock of its own; the other operations run on the pipeline's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "app/app_error.h"
#include "app/loading/vendor.h"
#include "engine/market/snapshot.h"
#include "feed/chain_request.h"

namespace quandrel_lib {

// One day as a source delivered it: its snapshots in time order, and whether the vendor
// cut the day short (see above).
struct FetchedDay {
  std::vector<engine::market::Snapshot> snapshots;
  bool clamped = false;
};

class ChainSource {
 public:
  virtual ~ChainSource() = default;

  // The vendor the pulled days came from.
  virtual Vendor vendor() const = 0;

  // The snapshots of `day` (a one-day request) in time order, or why they could not be
  // fetched; the pipeline ends the load with such an error unchanged.
  virtual std::expected<FetchedDay, AppError> snapshots(const feed::ChainRequest& day) const = 0;

  // The request that is pulled and stored in the cache to serve `request`: the series the
  // missing days are counted in and fetched for.
  virtual feed::ChainRequest cache_pull(const feed::ChainRequest& request) const = 0;

  // Whether this source may pull `days` missing days. By default it may.
  virtual std::expected<void, AppError> can_pull(std::uint64_t days) const {
    (void)days;
    return {};
  }

  // How many days of `pull` (the result of cache_pull) to fetch at the same time; at least
  // 1. By default one at a time.
  virtual std::size_t days_in_flight(const feed::ChainRequest& pull) const {
    (void)pull;
    return 1;
  }
};

}  // namespace quandrel_lib
