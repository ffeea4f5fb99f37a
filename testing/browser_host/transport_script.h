// The text of transport.js, compiled into the test host by the build, with the markers
// __QUANDREL_KEY__ and __QUANDREL_IPC_URL__ still in it.
#pragma once

#include <string_view>

namespace browser_host {

extern const std::string_view kTransportTemplate;

}  // namespace browser_host
