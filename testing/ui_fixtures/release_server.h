// A release server for the interface's update runs: the manifest and one package over
// HTTPS on 127.0.0.1, with certificates from a throw-away authority that only the test's
// updater configuration trusts, and packages signed with a throw-away minisign key.
//
// offer() makes the next checks find a release and scripts how its package comes:
//   good          signed as "quandrel <version> linux-x86_64", sent in writes of
//                 `chunk` bytes with `pause` after each, the size announced by the
//                 manifest alone (the body ends when the connection closes), so every
//                 piece reaches the page on its own
//   unsized       as good, but neither the server nor the manifest announces a size
//   bad-signature as good, one byte of the package changed after signing
//   wrong-key     signed with another key (another key id)
//   truncated     the body cut at half its size
// and withdraw() makes the checks find nothing newer (the running version offered, as
// at start).
//
// Thread safety: offer() and withdraw() may be called while requests are served.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>

#include "testing/http_server.h"
#include "testing/minisign_key.h"
#include "testing/temp_dir.h"
#include "testing/test_authority.h"

namespace ui_fixtures {

struct Offer {
  std::string version;
  std::string package;  // the bytes the release server signs
  std::string how = "good";
  std::size_t chunk = 500;
  std::chrono::milliseconds pause{0};
};

class ReleaseServer {
 public:
  // Fails with minisign's text.
  static std::expected<std::unique_ptr<ReleaseServer>, std::string> start();

  std::string endpoint() const { return server_.url("/updates/latest.json"); }
  // The authority's certificate, in a file the updater configuration names.
  std::filesystem::path ca_file() const { return dir_.path() / "ca.pem"; }
  const std::string& public_key() const { return key_.public_key_base64(); }

  // Fail with minisign's text, or for an unknown `how`.
  std::expected<void, std::string> offer(const Offer& offer);
  std::expected<void, std::string> withdraw();

 private:
  ReleaseServer(testing_support::MinisignKey key, testing_support::MinisignKey other);
  testing_support::ScriptedAnswer answer(const testing_support::RecordedRequest& request);

  testing_support::TempDir dir_;
  testing_support::TestAuthority authority_;
  testing_support::MinisignKey key_;
  testing_support::MinisignKey other_key_;

  std::mutex mutex_;
  testing_support::ScriptedAnswer manifest_;
  testing_support::ScriptedAnswer package_;
  testing_support::HttpServer server_;  // last: its threads stop before what they read
};

}  // namespace ui_fixtures
