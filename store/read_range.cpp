// The window read back from the cache, one day per item of a parallel job.
#include "platform/pool/pool.h"
#include "store/read_day.h"
#include "store/store.h"

namespace store {

std::expected<std::vector<std::vector<engine::market::Snapshot>>, StoreError> Store::read_range_at(
    std::span<const DayPath> days, const ReadNeed& need) const {
  return platform::pool::map(days, [&](const DayPath& d) { return read_day(d.day, d.path, need); });
}

}  // namespace store
