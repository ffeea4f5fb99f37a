// Platforms without system proxy settings: every request that no proxy variable covers
// goes direct.
#if !defined(__APPLE__)

#include "feed/proxy/system_proxy.h"

namespace feed::proxy {

MacSettings read_system_settings() { return {}; }

}  // namespace feed::proxy

#endif
