#include "app/app_error.h"

#include <utility>

#include "platform/json/json.h"

namespace quandrel_lib {

platform::json::Value to_wire(const AppError& error) {
  // A Value keeps every object's members in byte order of their names.
  return platform::json::to_value(error);
}

AppError internal_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& caught) {
    return app_error::Internal{caught.what()};
  } catch (...) {
    return app_error::Internal{"unknown failure"};
  }
}

}  // namespace quandrel_lib
