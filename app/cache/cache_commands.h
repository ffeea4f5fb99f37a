// The cache commands of the Data screen: `cache_usage` (what every cached series holds)
// and `clear_cached_series` (delete one series, then the usage as it stands).
//
// Both answer the list of store::SeriesUsage in the store's order (option root in byte
// order, then interval), written as one compact JSON array ("[]" for an empty cache or
// none at all), or the error kind "store" with the store's error.
//
// clear_cached_series {key}: the key is a store::SeriesKey, {"option_root": text,
// "interval_minutes": 0..65535} or [root, interval]. A root that is not 1 to 16 of A to Z
// and 0 to 9 is refused with the store error of kind "key" ("\"spxw\" is not an option
// root") before anything on disk is touched. Then the series folder (the interval folder
// only; the root's folder stays, even empty) is removed with everything in it; a folder
// that does not exist is no error, any other failure the store error "io" with the
// folder's path and the system's text, after which whatever was removed stays removed.
//
// A clear waits for the load lock before it removes anything and keeps it until the usage
// is read: a load reads back the days it relies on, so removing them mid-load would let it
// answer success with days missing. A clear sent during a load therefore answers after
// the load. cache_usage takes no lock: the usage walk runs beside a load (the store
// deletes only damaged files, and only the very file it opened).
//
// Blocking (file work); run on the pool for blocking work. Thread safe.
#pragma once

#include <expected>
#include <vector>

#include "app/app_error.h"
#include "app/commands/context.h"
#include "store/series_key.h"
#include "store/series_usage.h"

namespace quandrel_lib {

using CacheUsage = std::vector<store::SeriesUsage>;

std::expected<CacheUsage, AppError> cache_usage(const commands::Context& context);
std::expected<CacheUsage, AppError> clear_cached_series(const commands::Context& context,
                                                        const store::SeriesKey& key);

}  // namespace quandrel_lib
