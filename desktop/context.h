// The generated application context: the configuration record and the embedded
// interface the window is built from, assembled and checked once at start-up on a
// thread of its own with an 8 MiB stack (8,388,608 bytes), while the main thread waits.
#pragma once

#include <expected>
#include <string>

#include "platform/assets/asset_table.h"
#include "platform/host/configuration.h"

namespace quandrel_lib {

struct Context {
  const platform::host::ApplicationConfiguration* configuration;
  const platform::assets::Table* assets;
};

// Builds the context on a new thread and waits for it. Errors are the start-up messages:
// "unable to create thread with 8MiB stack: <system error>" when the thread cannot be
// made, "creating the generated application context failed while it was being built:
// <reason>" when the interface lacks its page.
std::expected<Context, std::string> build_context(const platform::assets::Table& assets);

}  // namespace quandrel_lib
