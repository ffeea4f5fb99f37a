// The error of the strategy library: "malformed" when a saved strategy file does not read
// as a strategy, "io" when a file operation fails (app/file_error.h).
//
// JSON form (nested under the application error's kind "library"): {"detail": text,
// "error": kind}.
#pragma once

#include "app/file_error.h"

namespace quandrel_lib::library {

struct LibraryTag {
  static constexpr const char* kTypeName = "LibraryError";
};

using MalformedError = file_error::Malformed<LibraryTag>;
using IoError = file_error::Io<LibraryTag>;
using LibraryError = file_error::Error<LibraryTag>;

}  // namespace quandrel_lib::library
