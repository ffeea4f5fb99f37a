/*
 * Builds a sweep error's JSON object through its platform::json declaration.
 */
#include "engine/sweep/sweep_error.h"

namespace engine::sweep {

platform::json::Value error_object(const SweepError& error) {
  return platform::json::to_value(error);
}

}  // namespace engine::sweep
