// The error of the data settings: "malformed" when data-settings.json does not read as
// data settings, "io" when the file or the credential store fails, "too_large" when the
// file is larger than the settings read (app/file_error.h).
//
// JSON form (nested under the application error's kind "settings"): {"detail": text,
// "error": kind}, and for "too_large" the object of app/file_error.h.
#pragma once

#include "app/file_error.h"

namespace quandrel_lib::settings {

struct SettingsTag {
  static constexpr const char* kTypeName = "SettingsError";
};

using MalformedError = file_error::Malformed<SettingsTag>;
using IoError = file_error::Io<SettingsTag>;
using TooLargeError = file_error::TooLarge<SettingsTag>;
using SettingsError = file_error::Error<SettingsTag>;

}  // namespace quandrel_lib::settings
