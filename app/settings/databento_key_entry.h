// Where the Databento API key is kept in the platform's credential store.
#pragma once

#include "platform/credentials/credential_store.h"

namespace quandrel_lib::settings {

inline constexpr platform::credentials::Entry kDatabentoKeyEntry{"quandrel", "databento"};

}  // namespace quandrel_lib::settings
