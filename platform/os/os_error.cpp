/*
 * Formats an errno value as glibc's English description (locale ignored) plus " (os error N)". An
 * unknown number, for which the description is null, also gets the number appended to "Unknown
 * error".
 */
#include "platform/os/os_error.h"

#include <string.h>

namespace platform::os {

std::string error_text(int errnum) {
  // strerrordesc_np ignores the locale, unlike strerror_r.
  const char* description = strerrordesc_np(errnum);
  std::string text = description != nullptr ? description : "Unknown error";
  if (description == nullptr) text += " " + std::to_string(errnum);
  return text + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace platform::os
