// Loads the option chain of a window of days through the cache.
//
// The window is served from the cache when the request's own series holds every day for
// the request's expiries and session, or, for an interval coarser than 1 minute, when the
// option root's 1-minute series does (read thinned to the interval). Otherwise the days
// missing from the source's pull series (ChainSource::cache_pull) are fetched through the
// source in batches of its days_in_flight, one thread per day, and stored one after
// another in day order: a day before the US Eastern day on which its fetch began always
// (an empty one too, so that it is never asked for again); that day, a later one, or a day
// the vendor cut short only once its last bar reaches the session's end. The clock is read
// as each day's fetch begins, not when the day is stored: a day fetched before its session
// ended stays incomplete however late it is stored (a suspend, a clock step). Then the
// whole window is read back.
//
// Before the read-back, the size of the window in memory is reckoned from its day files'
// footers, and for a day an expiry limit narrows from the quotes the read will keep
// (store::Store::read_size, chain_memory.h), and compared with the memory the system can
// give (LoadSystem::available_memory). A window that does not fit is refused with
// "memory", before any day is read back and with the cache as it was. When it fits only
// without the loaded chain (LoadSystem::held), the loaded chain is released first, and the
// read-back's progress message says so. An allocation failure during the read-back is
// "memory" too.
//
// Progress: before each batch {days_done, days_total, date = the batch's first day}, then
// after each fetched day, stored or not, {days_done + 1, days_total, date = that day};
// then, before the read-back, {days_done, days_total, date = the window's first day,
// reading = the day files to read, released_chain} (load_progress.h).
// The cancel flag is cleared once the load lock is taken. It is read before each batch,
// right after that batch's first message, after each batch's fetches, and by the read-back
// before each day: the vendor sources stop with the same flag (their transport abandons
// the transfers under way and sends nothing more), so a cancel ends the batch it catches
// within about a second. The days of that batch that arrived whole are stored, the days
// the cancel cut off fail and are not, and the load ends with "cancelled"; what was stored
// before stays. A cancel during the read-back ends it with "cancelled" at the next day,
// the cache unchanged.
//
// A window costs what the cache holds of it and what is pulled, not its length: missing
// days are counted from ranges and handed to the source a batch at a time, and the read
// back looks only at the days that have a file.
//
// Borrows everything for the call. `source` may be null: then only the cache may serve.
//
// Errors (AppError kinds): "request" (the request's check, before the cache is touched),
// "store", "no_source", the source's own (its can_pull refusal or a failed day, after the
// days before it are stored), "cancelled", "memory" (above), "no_quotes" (the window read
// back holds no quote at all; the days stored stay), and "internal" with the failure's
// text when a fetch thread cannot be started or ends by throwing, or the cache or the
// source throws: every started thread is joined first, and the process goes on.
//
// Thread safety: loads sharing one `load_lock` run one at a time, a second waiting for the
// first; the lock is released on every way out. The source's snapshots runs on several
// threads at once; its other operations on the calling thread, as do the LoadSystem's.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <vector>

#include "app/app_error.h"
#include "app/loading/chain_source.h"
#include "app/loading/load_progress.h"
#include "app/loading/load_source.h"
#include "engine/market/snapshot.h"
#include "feed/chain_request.h"
#include "store/store.h"

namespace quandrel_lib {

// The window's snapshots in day order, each day's in time order, and where they came from.
struct LoadedWindow {
  std::vector<engine::market::Snapshot> snapshots;
  LoadSource source;
  // The load's place among the process's loads, in the order they took their load lock
  // (the first is 1): of two loads that share a lock, the later has the higher number, so
  // the loaded-chain slot can keep the newer window whichever command finishes last.
  std::uint64_t load = 0;
};

// The current time in whole seconds since 1970-01-01 UTC.
using UtcClock = std::function<std::int64_t()>;

// The system clock.
std::int64_t system_utc_seconds();

// The bytes the system can still give the process (platform::os::available_memory).
using MemoryProbe = std::function<std::uint64_t()>;

// The loaded chain as a load sees it. Either member may be empty: no chain is held.
struct HeldChain {
  // The bytes the loaded chain takes (chain_bytes of its quotes and bars), 0 for none.
  std::function<std::uint64_t()> bytes;
  // Lets go of the loaded chain for the load numbered `load` (LoadedWindow::load), so that
  // no earlier load's chain takes its place either.
  std::function<void(std::uint64_t load)> release;
};

// What a load asks of the system, each replaceable for a test.
struct LoadSystem {
  UtcClock now_utc_seconds = system_utc_seconds;  // fixes the days that are over
  MemoryProbe available_memory = {};              // empty: the system's own reading
  HeldChain held = {};
};

std::expected<LoadedWindow, AppError> load_through_cache(
    const ChainSource* source, const feed::ChainRequest& request, const store::Store& store,
    std::mutex& load_lock, std::atomic<bool>& cancel, const ProgressCallback& progress,
    const LoadSystem& system = {});

}  // namespace quandrel_lib
