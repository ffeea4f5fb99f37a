/*
 * Serves an update manifest and one package over HTTPS on the loopback address for interface
 * tests, both scripted per offer. start() makes two minisign keys, builds the server, and then
 * withdraws, so the manifest first offers the running version. offer() writes the package into the
 * temp folder and signs it with key_ or other_key_. It then applies the `how` variant and swaps
 * the manifest and package answers under mutex_. answer() runs on the HTTP server's threads and
 * reads those two answers under the same lock, so an offer can replace them while requests are
 * served.
 */
#include "testing/ui_fixtures/release_server.h"

#include <fstream>

#include "platform/json/json.h"
#include "platform/updater/manifest.h"
#include "platform/updater/release_config.h"

namespace ui_fixtures {

using testing_support::Framing;
using testing_support::ScriptedAnswer;

namespace {

// A 200-style answer whose only header marks the body as JSON; every other field keeps its
// default.
ScriptedAnswer json_answer(std::string body) {
  return ScriptedAnswer{.headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// The manifest always names kReleaseTarget; `bytes` is passed through as given, left empty by the
// unsized offer.
std::string manifest_text(const std::string& version, const std::string& url,
                          std::optional<std::uint64_t> bytes, std::string minisig) {
  return platform::json::to_text(
      platform::updater::ManifestDocument{.version = version,
                                          .target = std::string(platform::updater::kReleaseTarget),
                                          .url = url,
                                          .bytes = bytes,
                                          .minisig = std::move(minisig)});
}

}  // namespace

// Both keys are made before construction because the constructor cannot fail; a failure answers
// the key generator's text.
std::expected<std::unique_ptr<ReleaseServer>, std::string> ReleaseServer::start() {
  auto key = testing_support::MinisignKey::generate();
  if (!key) return std::unexpected(key.error());
  auto other = testing_support::MinisignKey::generate();
  if (!other) return std::unexpected(other.error());
  // Plain new, since the constructor is private and std::make_unique could not reach it.
  std::unique_ptr<ReleaseServer> server(new ReleaseServer(std::move(*key), std::move(*other)));
  if (auto none = server->withdraw(); !none) return std::unexpected(none.error());
  return server;
}

ReleaseServer::ReleaseServer(testing_support::MinisignKey key, testing_support::MinisignKey other)
    : key_(std::move(key)), other_key_(std::move(other)), server_(authority_.issue_loopback()) {
  // The CA file is in place before start() returns, so the updater configuration can name it at
  // once.
  std::ofstream(ca_file()) << authority_.ca_pem();
  // The callback captures this; server_ is declared last and so destroyed first, which stops its
  // threads before the members answer() reads.
  server_.respond([this](const testing_support::RecordedRequest& r) { return answer(r); });
}

std::expected<void, std::string> ReleaseServer::withdraw() {
  return offer(Offer{.version = std::string(platform::updater::kReleaseVersion),
                     .package = "the running release",
                     .how = "good",
                     .chunk = 0,
                     .pause = std::chrono::milliseconds(0)});
}

std::expected<void, std::string> ReleaseServer::offer(const Offer& offer) {
  // The same file is overwritten by every offer, because signing works on a file and not a string.
  const auto file = dir_.path() / "package";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << offer.package;
  const std::string comment =
      "quandrel " + offer.version + " " + std::string(platform::updater::kReleaseTarget);
  // "wrong-key" only changes the signing key; the chain below lets it through as a good offer.
  const bool other_key = offer.how == "wrong-key";
  auto minisig = (other_key ? other_key_ : key_).sign(file, comment);
  if (!minisig) return std::unexpected(minisig.error());

  ScriptedAnswer package{.body = offer.package,
                         .framing = Framing::UntilClose,
                         .write_size = offer.chunk,
                         .write_pause = offer.pause};
  std::optional<std::uint64_t> bytes = offer.package.size();
  // Example: a 1000-byte package announces 1000 bytes unless unsized; "truncated" stops the body
  // after 500.
  if (offer.how == "unsized") {
    bytes.reset();
  } else if (offer.how == "bad-signature") {
    package.body.back() = static_cast<char>(package.body.back() ^ 1);
  } else if (offer.how == "truncated") {
    package.cut_after = offer.package.size() / 2;
  } else if (offer.how != "good" && !other_key) {
    // An unknown `how` returns before the lock, so the previous offer keeps being served.
    return std::unexpected("no such offer: " + offer.how);
  }
  // Only the swap is locked; the signing above runs unlocked.
  std::lock_guard lock(mutex_);
  manifest_ = json_answer(manifest_text(offer.version, server_.url("/package"), bytes, *minisig));
  package_ = std::move(package);
  return {};
}

// Each request gets a copy of the current answer taken under the lock; any other path is a 404.
ScriptedAnswer ReleaseServer::answer(const testing_support::RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  if (request.target == "/updates/latest.json") return manifest_;
  if (request.target == "/package") return package_;
  return ScriptedAnswer{.status = 404, .body = "not found"};
}

}  // namespace ui_fixtures
