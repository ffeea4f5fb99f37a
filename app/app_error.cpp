#include "app/app_error.h"

#include "platform/json/json.h"

namespace quandrel_lib {

platform::json::Value to_wire(const AppError& error) {
  // A Value keeps every object's members in byte order of their names.
  return platform::json::to_value(error);
}

}  // namespace quandrel_lib
