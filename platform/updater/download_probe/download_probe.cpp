// Downloads and installs the update offered at an endpoint, as the program's updater does:
//   quandrel_update_download_probe <endpoint> <public key> <installed program> <CA bundle>
// for version 1.0.6 on linux-x86_64. Exits with 0 once the update is installed, else with
// 1 and the failure's sentence on standard error. The tests that kill a download part way
// run it and kill it with SIGKILL while the package trickles in.
#include <cstdio>
#include <string>

#include "platform/updater/update.h"

namespace {

int fail(const std::string& sentence) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::updater;
  if (argc != 5) {
    return fail(
        "usage: quandrel_update_download_probe <endpoint> <public key> <installed "
        "program> <CA bundle>");
  }
  auto config = check_config({.endpoint = argv[1],
                              .pubkey = argv[2],
                              .install_path = argv[3],
                              .current_version = "1.0.6",
                              .target = "linux-x86_64",
                              .ca_bundle = std::filesystem::path(argv[4])});
  if (!config) return fail(config.error());
  auto offered = check_for_update(*config);
  if (!offered) return fail(offered.error());
  if (!*offered) return fail("No update is on offer.");
  auto installed = download_and_install(*config, **offered, [](const DownloadEvent&) {});
  if (!installed) return fail(installed.error());
  return 0;
}
