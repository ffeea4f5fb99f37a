// The updater facility end to end: the plug-in as the page reaches it, against a loopback
// HTTPS server whose certificates come from a throw-away authority that only the test
// configuration trusts, with packages signed by minisign with a throw-away key, replacing
// a real program in a temporary folder.
#include "platform/updater/updater_plugin.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json/json.h"
#include "testing/http_server.h"
#include "testing/ipc_test_host.h"
#include "testing/minisign_key.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/test_authority.h"

// Passed to posix_spawn, so the probe inherits this process's environment.
extern char** environ;

namespace platform::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::Framing;
using testing_support::ScriptedAnswer;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string random_bytes(std::size_t size) {
  // Seeded with the size, so the same size gives the same bytes in every run and a failure can be
  // reproduced.
  std::mt19937 generator(size);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(generator());
  return out;
}

// The plug-in as the host's router hands it "plugin:updater|<operation>" requests.
constexpr std::string_view kPrefix = "plugin:updater|";

using Call = std::shared_ptr<testing_support::TestCall>;

// Starts one call; nothing when the plug-in declined it.
Call start(platform::ipc::Plugin& plugin, std::string_view operation, std::string arguments,
           const std::shared_ptr<testing_support::TestPage>& page) {
  // The router strips kPrefix before calling handle, as the host's router does. The given page
  // decides which channels the plug-in can find.
  testing_support::TestHost host(
      [&plugin](platform::ipc::Request& r) {
        return plugin.handle(std::string_view(r.command).substr(kPrefix.size()), r);
      },
      page);
  return host.send(std::string(kPrefix) + std::string(operation), std::move(arguments));
}

testing_support::IpcAnswer wait(const Call& call) {
  // A call that was not taken and a timeout both become rejected answers with their own text, so a
  // test fails with a message instead of hanging.
  if (call == nullptr) return {false, "\"not taken\""};
  return call->wait().value_or(testing_support::IpcAnswer{false, "\"no answer within 60 s\""});
}

// The sentence of a rejected call.
std::string sentence(const testing_support::IpcAnswer& answer) {
  EXPECT_FALSE(answer.resolved) << answer.json;
  // Falls back to the raw JSON when the answer is not a string, so the failure message still shows
  // what came back.
  auto text = platform::json::from_text<std::string>(answer.json);
  return text ? *text : answer.json;
}

constexpr const char* kManifestPath = "/updates/latest.json";
constexpr const char* kPackagePath = "/updates/quandrel-1.0.7-linux-x86_64";

class UpdaterTest : public ::testing::Test {
 protected:
  // Each test gets a new key, a CA file, a copy of the old probe program in app/, and the
  // original_ bytes that expect_untouched compares against.
  void SetUp() override {
    auto made = testing_support::MinisignKey::generate();
    ASSERT_TRUE(made.has_value()) << made.error();
    key_.emplace(std::move(*made));
    write_file(ca_file_, authority_.ca_pem());
    fs::create_directory(install_dir_);
    fs::copy_file(QUANDREL_PROBE_OLD, installed_);
    original_ = read_file(installed_);
    // The server answers on its own thread while tests change routes, so lookups take
    // routes_mutex_; a path with no route gets 404.
    server_.respond([this](const testing_support::RecordedRequest& request) {
      std::lock_guard lock(routes_mutex_);
      const auto route = routes_.find(request.target);
      return route != routes_.end() ? route->second
                                    : ScriptedAnswer{.status = 404, .body = "not here"};
    });
  }

  void route(const std::string& path, ScriptedAnswer answer) {
    std::lock_guard lock(routes_mutex_);
    routes_[path] = std::move(answer);
  }

  UpdaterConfig config() const {
    // The running version is 1.0.6, the one the old probe prints, so any 1.0.7 manifest is an
    // offer.
    return {.endpoint = server_.url(kManifestPath),
            .pubkey = key_->public_key_base64(),
            .install_path = installed_,
            .current_version = "1.0.6",
            .target = "linux-x86_64",
            .ca_bundle = ca_file_};
  }

  std::unique_ptr<UpdaterPlugin> plugin() {
    auto made = UpdaterPlugin::create(config());
    EXPECT_TRUE(made.has_value()) << made.error();
    return made ? std::move(*made) : nullptr;
  }

  // The minisig of `package` by `key` (the test's own by default).
  std::string sign(const std::string& package, const std::string& comment,
                   testing_support::MinisignForm form = testing_support::MinisignForm::Prehashed,
                   const testing_support::MinisignKey* key = nullptr) {
    // Signing goes through a file, and each call overwrites the same file.
    const fs::path file = dir_.path() / "package-to-sign";
    write_file(file, package);
    auto text = (key != nullptr ? *key : *key_).sign(file, comment, form);
    EXPECT_TRUE(text.has_value()) << text.error();
    return text.value_or("");
  }

  // Serves a manifest of version 1.0.7 for `package`, signed as released.
  void publish(const std::string& package, std::optional<std::uint64_t> bytes) {
    // The comment matches what the installer expects for 1.0.7 on this target, so only the package
    // bytes and the size can make a case fail.
    publish_manifest({.version = "1.0.7",
                      .target = "linux-x86_64",
                      .url = server_.url(kPackagePath),
                      .bytes = bytes,
                      .minisig = sign(package, "quandrel 1.0.7 linux-x86_64")});
  }
  void publish_manifest(const ManifestDocument& manifest) {
    route(kManifestPath, {.body = platform::json::to_text(manifest)});
  }

  // Checks, expecting an offer of 1.0.7, then installs; the install's answer.
  testing_support::IpcAnswer check_and_install() {
    // A new plug-in per call, so offer_ starts empty and the worker sweeps before answering the
    // check.
    auto plug = plugin();
    auto checked = start(*plug, "check", "{}", page_);
    const testing_support::IpcAnswer offer = wait(checked);
    EXPECT_TRUE(offer.resolved) << offer.json;
    EXPECT_EQ(offer.json, R"({"version":"1.0.7"})");
    auto installed = start(*plug, "download_and_install", install_arguments(), page_);
    return wait(installed);
  }

  // The arguments of download_and_install, with the page's progress channel.
  std::string install_arguments() const {
    return R"({"onEvent":)" + testing_support::TestPage::channel_argument(channel_) + "}";
  }

  // The installed program is the one it was, and nothing else is in its folder.
  void expect_untouched() {
    EXPECT_EQ(read_file(installed_), original_);
    std::vector<std::string> names;
    // directory_iterator has no set order, but only one name is expected, so order does not
    // matter.
    for (const auto& entry : fs::directory_iterator(install_dir_))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"quandrel"});
  }

  testing_support::TestAuthority authority_;
  testing_support::HttpServer server_{authority_.issue_loopback()};
  testing_support::TempDir dir_;
  std::optional<testing_support::MinisignKey> key_;
  const fs::path ca_file_ = dir_.path() / "ca.pem";
  const fs::path install_dir_ = dir_.path() / "app";
  const fs::path installed_ = install_dir_ / "quandrel";
  std::string original_;
  std::shared_ptr<testing_support::TestPage> page_ = std::make_shared<testing_support::TestPage>();
  std::uint64_t channel_ = page_->open_channel();
  std::mutex routes_mutex_;
  std::map<std::string, ScriptedAnswer> routes_;
};

TEST_F(UpdaterTest, OffersOnlyANewerReleaseForThisTarget) {
  struct Case {
    const char* version;
    const char* target;
    const char* answer;
  };
  // The cases are: the same version, an older one, a pre-release of the running version (which
  // ranks below it), 1.0.10 (compared as a number, not as text), a newer pre-release, and a newer
  // version for another target.
  for (const Case& c : {
           Case{"1.0.6", "linux-x86_64", "null"},
           Case{"1.0.5", "linux-x86_64", "null"},
           Case{"1.0.6-rc.1", "linux-x86_64", "null"},
           Case{"1.0.10", "linux-x86_64", R"({"version":"1.0.10"})"},
           Case{"1.0.7-rc.1", "linux-x86_64", R"({"version":"1.0.7-rc.1"})"},
           Case{"1.0.10", "linux-aarch64", "null"},
       }) {
    // check never verifies the signature, so a dummy package and comment are enough here.
    publish_manifest({.version = c.version,
                      .target = c.target,
                      .url = server_.url(kPackagePath),
                      .minisig = sign("p", "quandrel x")});
    auto plug = plugin();
    auto checked = start(*plug, "check", "{}", page_);
    const testing_support::IpcAnswer answer = wait(checked);
    EXPECT_TRUE(answer.resolved) << c.version << " " << answer.json;
    EXPECT_EQ(answer.json, c.answer) << c.version << " " << c.target;
  }
  // One GET of the manifest per check, nothing else.
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kManifestPath);
  }
  // Six cases, so six GETs of the manifest; check never asks for the package.
  EXPECT_EQ(server_.requests().size(), 6u);
}

TEST_F(UpdaterTest, FollowsRedirectsOverHttpsOnly) {
  testing_support::HttpServer plain;
  // The plain-http server would answer anything; the last line shows it is never asked.
  plain.respond([](const auto&) { return ScriptedAnswer{.body = "{}"}; });
  publish_manifest({.version = "1.0.7",
                    .target = "linux-x86_64",
                    .url = server_.url(kPackagePath),
                    .minisig = sign("p", "c")});
  struct Case {
    std::string location;
    std::string answer;  // the offer, or the start of the failure's sentence
  };
  for (const Case& c : {
           Case{server_.url(kManifestPath), R"({"version":"1.0.7"})"},
           Case{plain.url(kManifestPath), "Could not check for updates: "},
       }) {
    // The /moved route is replaced for each case, so it redirects once to https and once to plain
    // http.
    route("/moved", {.status = 302, .headers = {{"Location", c.location}}});
    UpdaterConfig moved = config();
    moved.endpoint = server_.url("/moved");
    auto plug = UpdaterPlugin::create(moved);
    ASSERT_TRUE(plug.has_value());
    auto checked = start(**plug, "check", "{}", page_);
    const testing_support::IpcAnswer answer = wait(checked);
    if (c.answer.starts_with("{")) {
      EXPECT_EQ(answer.json, c.answer);
    } else {
      EXPECT_TRUE(sentence(answer).starts_with(c.answer)) << answer.json;
      // The failure must mention "http" so that the refused location is visible in the sentence.
      EXPECT_NE(sentence(answer).find("http"), std::string::npos) << answer.json;
    }
  }
  EXPECT_TRUE(plain.requests().empty());  // never asked over plain http
}

TEST_F(UpdaterTest, RefusesAConfigurationItCannotTrust) {
  struct Case {
    void (*change)(UpdaterConfig&);
    const char* error;
  };
  for (const Case& c : {
           // Each case changes one field of a valid configuration, so the sentence comes from that
           // field alone.
           Case{[](UpdaterConfig& c) { c.endpoint = "http://quandrel.app/updates/latest.json"; },
                "The update endpoint must be an https URL, not "
                "\"http://quandrel.app/updates/latest.json\"."},
           Case{[](UpdaterConfig& c) { c.pubkey = "RWRKR9rvMqDEM7GOYjOrHXv8128yfnly"; },
                "The update public key is not a minisign public key."},
           Case{[](UpdaterConfig& c) { c.current_version = "1.0"; },
                "The running version \"1.0\" is not a semantic version."},
           Case{[](UpdaterConfig& c) { c.install_path = "quandrel"; },
                "The install path \"quandrel\" does not name a file by an absolute path."},
       }) {
    UpdaterConfig changed = config();
    c.change(changed);
    const auto made = UpdaterPlugin::create(changed);
    ASSERT_FALSE(made.has_value()) << c.error;
    EXPECT_EQ(made.error(), c.error);
  }
}

TEST_F(UpdaterTest, RefusesAServerItDoesNotTrust) {
  const testing_support::TestAuthority stranger("Some other CA");
  struct Case {
    testing_support::TlsIdentity identity;
    const char* error;  // part of the client's text
  };
  for (const Case& c : {
           // First a certificate from an authority outside the bundle, then one from the trusted
           // authority issued for "localhost" only, which fails the name check against 127.0.0.1.
           Case{stranger.issue_loopback(), "unable to get local issuer certificate"},
           Case{authority_.issue({"localhost"}, {}), "127.0.0.1"},  // the name does not match
       }) {
    testing_support::HttpServer impostor(c.identity);
    impostor.respond([](const auto&) { return ScriptedAnswer{.body = "{}"}; });
    UpdaterConfig changed = config();
    changed.endpoint = impostor.url(kManifestPath);
    auto plug = UpdaterPlugin::create(changed);
    ASSERT_TRUE(plug.has_value());
    auto checked = start(**plug, "check", "{}", page_);
    const std::string text = sentence(wait(checked));
    EXPECT_TRUE(text.starts_with("Could not check for updates: ")) << text;
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
    // TLS fails before any HTTP request is sent, so neither impostor records one.
    EXPECT_TRUE(impostor.requests().empty());
  }
}

TEST_F(UpdaterTest, RefusesAMalformedOrOversizedManifest) {
  // 70 KiB, which is over the 65536-byte cap. It is served once as it stands and once chunked;
  // chunked carries no length, so piece rather than begin must catch it.
  const std::string oversized = "{\"padding\":\"" + std::string(70 * 1024, 'x') + "\"}";
  struct Case {
    ScriptedAnswer answer;
    const char* error;
  };
  for (const Case& c : {
           // HTML fails parsing, a manifest holding only a version fails on its first missing
           // field, and 404 fails in fetch.
           Case{{.body = "<html>gone</html>"}, "The update manifest is not valid: "},
           Case{{.body = R"({"version":"1.0.7"})"},
                "The update manifest is not valid: missing field `target`"},
           Case{{.body = oversized}, "The update manifest is larger than 65536 bytes."},
           Case{{.body = oversized, .framing = Framing::Chunked},
                "The update manifest is larger than 65536 bytes."},
           Case{{.status = 404}, "Could not check for updates: the server answered 404."},
       }) {
    route(kManifestPath, c.answer);
    auto plug = plugin();
    auto checked = start(*plug, "check", "{}", page_);
    const std::string text = sentence(wait(checked));
    EXPECT_TRUE(text.starts_with(c.error)) << text;
  }
}

TEST_F(UpdaterTest, ReportsEachPieceOfAPackageAndInstallsIt) {
  // 2000 bytes sent in 500-byte writes, and the assertions expect exactly four Progress events
  // between Started and Finished.
  const std::string package = random_bytes(2000);
  publish(package, 2000);
  route(kPackagePath, {.body = package, .write_size = 500});
  const testing_support::IpcAnswer installed = check_and_install();
  EXPECT_TRUE(installed.resolved) << installed.json;
  EXPECT_EQ(installed.json, "null");
  EXPECT_EQ(page_->messages(channel_), (std::vector<std::string>{
                                           R"({"event":"Started","data":{"contentLength":2000}})",
                                           R"({"event":"Progress","data":{"chunkLength":500}})",
                                           R"({"event":"Progress","data":{"chunkLength":500}})",
                                           R"({"event":"Progress","data":{"chunkLength":500}})",
                                           R"({"event":"Progress","data":{"chunkLength":500}})",
                                           R"({"event":"Finished"})",
                                       }));
  EXPECT_EQ(read_file(installed_), package);
  // commit set 0755; masking with perms::all keeps only the permission bits.
  EXPECT_EQ(fs::status(installed_).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
}

TEST_F(UpdaterTest, APackageOfUnknownSizeStartsWithoutALength) {
  const std::string package = random_bytes(3000);
  publish(package, std::nullopt);
  // Neither the server nor the manifest gives a size, so Started carries null and the cap is
  // kMaxPackageBytes.
  route(kPackagePath, {.body = package, .framing = Framing::UntilClose});
  const testing_support::IpcAnswer installed = check_and_install();
  EXPECT_TRUE(installed.resolved) << installed.json;
  const auto messages = page_->messages(channel_);
  // Piece sizes are not fixed here, so only the first and last events are checked.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(messages.back(), R"({"event":"Finished"})");
  EXPECT_EQ(read_file(installed_), package);
}

TEST_F(UpdaterTest, TheInstalledProgramRunsAsTheNewVersion) {
  // The package and its manifest as the release script makes them.
  const fs::path package = dir_.path() / "quandrel-1.0.7-linux-x86_64";
  fs::copy_file(QUANDREL_PROBE_NEW, package);
  // The manifest is made by the release script, so this also checks that the script's output
  // parses and verifies.
  const auto manifest = testing_support::run_program(
      {"bash", QUANDREL_SOURCE_DIR "/scripts/sign-release", "--key",
       key_->secret_key_file().string(), "--version", "1.0.7", "--url", server_.url(kPackagePath),
       "--target", "linux-x86_64", package.string()});
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  route(kManifestPath, {.body = *manifest});
  route(kPackagePath, {.body = read_file(package)});

  // The old probe prints 1.0.6. After the install, the same path runs the new probe, which prints
  // 1.0.7.
  EXPECT_EQ(testing_support::run_program({installed_.string()}).value_or("?"), "1.0.6\n");
  const testing_support::IpcAnswer installed = check_and_install();
  EXPECT_TRUE(installed.resolved) << installed.json;
  EXPECT_EQ(testing_support::run_program({installed_.string()}).value_or("?"), "1.0.7\n");
}

TEST_F(UpdaterTest, RefusedPackagesLeaveTheProgramUntouched) {
  const std::string package = random_bytes(2000);
  const std::string released = sign(package, "quandrel 1.0.7 linux-x86_64");
  auto other_key = testing_support::MinisignKey::generate();
  ASSERT_TRUE(other_key.has_value()) << other_key.error();
  std::string edited_comment = released;
  // Changes the version inside the signature text's trusted comment, so the comment no longer
  // matches its signature while the package signature still does.
  edited_comment.replace(edited_comment.find("1.0.7"), 5, "1.0.9");

  struct Case {
    const char* name;
    std::string minisig;
    std::optional<std::uint64_t> bytes;
    ScriptedAnswer answer;
    std::string error;  // the start of the sentence
  };
  // A cut transfer with a declared length fails inside fetch. An until-close cut passes fetch and
  // is caught by finish's count. The longer body trips piece's limit at 2000, and a 2001-byte body
  // with a length trips begin.
  const Case cases[] = {
      {"edited package",
       released,
       2000,
       {.body = std::string(package).replace(100, 1, "?")},
       "The update package does not match its signature by the release key; nothing was "
       "installed."},
      {"another key",
       sign(package, "quandrel 1.0.7 linux-x86_64", testing_support::MinisignForm::Prehashed,
            &*other_key),
       2000,
       {.body = package},
       "The update is signed with key "},
      {"legacy signature",
       sign(package, "quandrel 1.0.7 linux-x86_64", testing_support::MinisignForm::Legacy),
       2000,
       {.body = package},
       "The update carries a legacy (not prehashed) signature, which is refused; nothing was "
       "installed."},
      {"another version's package",
       sign(package, "quandrel 1.0.5 linux-x86_64"),
       2000,
       {.body = package},
       "The update package is signed as \"quandrel 1.0.5 linux-x86_64\", not as \"quandrel 1.0.7 "
       "linux-x86_64\"; nothing was installed."},
      {"edited trusted comment",
       edited_comment,
       2000,
       {.body = package},
       "The update's trusted comment is not signed by the release key; nothing was installed."},
      {"cut short",
       released,
       2000,
       {.body = package, .cut_after = 1000},
       "Could not download the update: "},
      {"cut short without a length",
       released,
       2000,
       {.body = package, .framing = Framing::UntilClose, .cut_after = 1000},
       "The update package was cut short: 1000 of 2000 bytes arrived; nothing was installed."},
      {"longer than announced",
       released,
       2000,
       {.body = package + random_bytes(500), .framing = Framing::UntilClose, .write_size = 500},
       "The update package is longer than the 2000 bytes announced; nothing was installed."},
      {"another length than announced",
       released,
       2000,
       {.body = package + "x"},
       "The update server sends 2001 bytes where the manifest announces 2000; nothing was "
       "installed."},
      {"not found",
       released,
       2000,
       {.status = 404, .body = "gone"},
       "Could not download the update: the server answered 404."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new channel per case, so each case's Progress total is counted on its own.
    channel_ = page_->open_channel();
    publish_manifest({.version = "1.0.7",
                      .target = "linux-x86_64",
                      .url = server_.url(kPackagePath),
                      .bytes = c.bytes,
                      .minisig = c.minisig});
    route(kPackagePath, c.answer);
    const std::string text = sentence(check_and_install());
    EXPECT_TRUE(text.starts_with(c.error)) << text;
    // Every refusal must leave the old program and no temporary file. The signer cases create
    // none; the others rely on the Replacement destructor to remove theirs.
    expect_untouched();
    // A percentage never passes 100: no more bytes are reported than announced.
    std::uint64_t reported = 0;
    for (const auto& message : page_->messages(channel_)) {
      // 13 is the length of the text searched for, so stoull starts at the number that follows it.
      if (auto at = message.find("chunkLength\":"); at != std::string::npos)
        reported += std::stoull(message.substr(at + 13));
    }
    EXPECT_LE(reported, 2000u);
  }
}

TEST_F(UpdaterTest, AnUnwritableFolderFailsWithTheSystemsText) {
  const std::string package = random_bytes(2000);
  publish(package, 2000);
  route(kPackagePath, {.body = package});
  // dir_ stays traversable while install_dir_ loses write permission, so mkostemp fails with
  // EACCES.
  fs::permissions(dir_.path(), static_cast<fs::perms>(0755));
  fs::permissions(install_dir_, static_cast<fs::perms>(0555));
  // Root writes anywhere: the install runs with the rights of nobody.
  const bool root = geteuid() == 0;
  auto plug = plugin();
  auto checked = start(*plug, "check", "{}", page_);
  ASSERT_TRUE(wait(checked).resolved);
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  auto installed = start(*plug, "download_and_install", install_arguments(), page_);
  const testing_support::IpcAnswer answer = wait(installed);
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  // Write permission is restored before any expectation, so a failing one does not leave the
  // folder read-only.
  fs::permissions(install_dir_, static_cast<fs::perms>(0755));
  EXPECT_EQ(sentence(answer), "Could not install the update: cannot create a file in " +
                                  install_dir_.string() + ": Permission denied (os error 13).");
  expect_untouched();
  // No Started event, because begin failed before any download.
  EXPECT_TRUE(page_->messages(channel_).empty());
}

TEST_F(UpdaterTest, RefusesAnInstallItCannotStart) {
  publish(random_bytes(10), 10);
  auto plug = plugin();
  struct Case {
    const char* arguments;
    const char* error;
  };
  // Before any check, nothing is on offer.
  auto early = start(*plug, "download_and_install", install_arguments(), page_);
  // Refused in download_and_install before anything is queued, since offer_ is still empty.
  EXPECT_EQ(sentence(wait(early)), "No update is on offer: check for updates first.");
  auto checked = start(*plug, "check", "{}", page_);
  ASSERT_TRUE(wait(checked).resolved);
  for (const Case& c : {
           // The cases are a missing field, an id no channel of the page has, and a value not in
           // channel form.
           Case{"{}",
                "The install request cannot be read: missing field `onEvent` at line 1 "
                "column 2."},
           Case{R"({"onEvent":"__CHANNEL__:999"})",
                "The install request names no progress channel of this page."},
           Case{R"({"onEvent":"7"})",
                "The install request names no progress channel of this page."},
       }) {
    auto refused = start(*plug, "download_and_install", c.arguments, page_);
    EXPECT_EQ(sentence(wait(refused)), c.error);
  }
  // An unknown operation is not taken: handle answers false and start gives null.
  EXPECT_EQ(start(*plug, "install", "{}", page_), nullptr);
  expect_untouched();
}

TEST_F(UpdaterTest, ClosingDuringADownloadStopsItAndCleansUp) {
  const std::string package = random_bytes(2000);
  publish(package, 2000);
  // Stall sends 500 bytes and then keeps the connection open without more, so the download blocks
  // until it is stopped.
  route(kPackagePath, {.body = package, .cut_after = 500, .cut = testing_support::Cut::Stall});
  auto plug = plugin();
  auto checked = start(*plug, "check", "{}", page_);
  ASSERT_TRUE(wait(checked).resolved);
  auto installing = start(*plug, "download_and_install", install_arguments(), page_);
  // Queued behind the install on the single worker, so it is still waiting when the plug-in is
  // destroyed.
  auto queued = start(*plug, "check", "{}", page_);
  // Wait until the first piece has arrived, then close.
  for (int i = 0; i < 500 && page_->messages(channel_).size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Two messages, Started and one Progress, show the first piece is already in the temporary file.
  ASSERT_EQ(page_->messages(channel_).size(), 2u);
  // Destruction requests stop: the running install fails and removes its file, and the queued
  // check is rejected.
  plug.reset();
  EXPECT_EQ(sentence(wait(installing)), "Could not download the update: stopped.");
  EXPECT_EQ(sentence(wait(queued)), "The updater stopped before it could answer.");
  expect_untouched();
}

// The download probe (a real process downloading as the program's updater does), killed
// with SIGKILL when asked or when the object goes.
class DownloadProbe {
 public:
  // argv points into the local strings, which live until posix_spawn returns. A failed spawn
  // leaves pid_ at -1, and started reports that.
  explicit DownloadProbe(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QUANDREL_DOWNLOAD_PROBE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    if (::posix_spawn(&pid_, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
      pid_ = -1;
  }
  ~DownloadProbe() { kill(); }
  bool started() const { return pid_ > 0; }
  // SIGKILL lets the process clean up nothing, so its temporary file stays. waitpid reaps it, so
  // its lock is gone before the next step.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A download killed part way (kill -9 of a real process while the package trickles in)
// leaves its temporary file behind; the next download and the program's start remove it,
// and neither touches the file of a download that a live process holds.
TEST_F(UpdaterTest, WhatAKilledDownloadLeftIsSweptAndALiveOneIsNot) {
  const std::string package = random_bytes(20000);
  publish(package, 20000);
  // 5000 bytes, then nothing more on an open connection: a download under way.
  route(kPackagePath, {.body = package, .cut_after = 5000, .cut = testing_support::Cut::Stall});
  // The probe is given the manifest URL, the public key, the install path and the CA file, in that
  // order.
  const std::vector<std::string> arguments{server_.url(kManifestPath), key_->public_key_base64(),
                                           installed_.string(), ca_file_.string()};
  // The temporary files beside the program.
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(install_dir_)) {
      if (entry.path() != installed_) names.push_back(entry.path().filename().string());
    }
    return names;
  };
  // Waits until the only temporary file is a new one (not `old`) holding the 5000 bytes.
  const auto wait_for_download = [&](const std::string& old) -> std::string {
    // Up to 3000 tries 10 ms apart; on timeout it returns an empty name, which the callers'
    // assertions catch.
    for (int i = 0; i < 3000; ++i) {
      const auto names = temporaries();
      std::error_code gone;  // the file may go while it is looked at
      // Exactly one temporary file that is not `old` is required. Seeing it alone proves the old
      // one was swept.
      if (names.size() == 1 && names[0] != old &&
          fs::file_size(install_dir_ / names[0], gone) == 5000u) {
        return names[0];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  };
  // A start of the program: the plug-in sweeps before its first operation answers.
  const auto start_program = [&] {
    auto plug = plugin();
    EXPECT_TRUE(wait(start(*plug, "check", "{}", page_)).resolved);
  };

  DownloadProbe killed(arguments);
  ASSERT_TRUE(killed.started());
  // An empty `old` lets any first temporary file qualify.
  const std::string left = wait_for_download("");
  ASSERT_TRUE(left.starts_with(".quandrel.update-")) << left;
  killed.kill();
  // The killed probe's file stays, since nothing sweeps until the next begin or start.
  EXPECT_EQ(temporaries(), std::vector<std::string>{left});

  // The next download removes it.
  DownloadProbe live(arguments);
  ASSERT_TRUE(live.started());
  // The second probe's begin swept the dead probe's unlocked file, so only its own file remains.
  const std::string held = wait_for_download(left);
  ASSERT_FALSE(held.empty()) << "the leftover stayed beside the new download";

  // A start keeps the live download's file, and removes it once its process is killed.
  start_program();
  EXPECT_EQ(temporaries(), std::vector<std::string>{held});
  live.kill();
  // Killing alone removes nothing. The next start sweeps it, and expect_untouched then finds only
  // the program.
  EXPECT_EQ(temporaries(), std::vector<std::string>{held});
  start_program();
  expect_untouched();
}

}  // namespace
}  // namespace platform::updater
