/*
 * Turns a captured exception into an "internal" error: a std::exception's what() text, otherwise
 * "unknown failure".
 */
#include "app/runtime/off_thread.h"

namespace quandrel_lib::runtime {

AppError internal_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& caught) {
    return app_error::Internal{caught.what()};
  } catch (...) {
    return app_error::Internal{"unknown failure"};
  }
}

}  // namespace quandrel_lib::runtime
