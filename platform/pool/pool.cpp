/*
 * Reports oneTBB's default concurrency as the pool's worker count.
 */
#include "platform/pool/pool.h"

#include <tbb/info.h>

namespace platform::pool {

unsigned thread_count() {
  return static_cast<unsigned>(tbb::info::default_concurrency());
}

}  // namespace platform::pool
