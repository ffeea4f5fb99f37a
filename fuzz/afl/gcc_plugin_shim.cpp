// A GCC plugin that loads one of AFL++'s GCC plugins into a compiler it refuses by label.
//
// Debian 12 built AFL++'s GCC plugins against GCC 12.2.0 as first packaged. A plugin
// checks that the compiler loading it is the one it was built for, down to the configure
// arguments, and those name the package revision ("--with-pkgversion='Debian 12.2.0-14'"),
// so a later package of the same GCC 12.2.0 (12.2.0-14+deb12u1) is refused, although the
// plugin interface is the same. This shim, installed under the real plugin's name in a
// folder that AFL_PATH points to, loads the real plugin from QUANDREL_AFL_LIB_DIR and
// hands it the compiler's version with the configure arguments the plugin was built for
// (read from the plugin file itself). Base version, date stamp, phase and revision are
// passed as they are, so a compiler of another GCC release is still refused.
//
// Built by scripts/fuzz with the compiler it is for (gcc-12-plugin-dev gives the headers).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "gcc-plugin.h"

int plugin_is_GPL_compatible;

namespace {

// The configure arguments compiled into `plugin`: the one text in it that starts as the
// compiler's own do ("../src/configure "); empty when there is none.
std::string configure_arguments_of(const std::string& plugin, const char* compilers) {
  const char* space = std::strchr(compilers, ' ');
  if (!space) return {};
  const std::string prefix(compilers, space + 1);
  std::ifstream in(plugin, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const std::size_t at = bytes.find(prefix);
  if (at == std::string::npos) return {};
  return bytes.substr(at, bytes.find('\0', at) - at);
}

}  // namespace

int plugin_init(plugin_name_args* info, plugin_gcc_version* version) {
  const std::string real = std::string(QUANDREL_AFL_LIB_DIR) + "/" + info->base_name + ".so";
  void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    std::fprintf(stderr, "gcc plugin shim: %s\n", dlerror());
    return 1;
  }
  auto init = reinterpret_cast<plugin_init_func>(dlsym(handle, "plugin_init"));
  if (!init) {
    std::fprintf(stderr, "gcc plugin shim: %s has no plugin_init\n", real.c_str());
    return 1;
  }
  // Kept for the compiler's life, in case the plugin keeps what it is handed.
  static std::string arguments;
  static plugin_gcc_version as_built;
  arguments = configure_arguments_of(real, version->configuration_arguments);
  as_built = *version;
  if (!arguments.empty()) as_built.configuration_arguments = arguments.c_str();
  return init(info, &as_built);
}
