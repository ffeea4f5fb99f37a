/*
 * Implements the two blocking updater operations on top of fetch, which streams a response body
 * into a BodySink. check_for_update gathers the manifest in a size-capped ManifestSink and parses
 * it. It answers a Release only for this target and only for a strictly higher version.
 * download_and_install checks the signer before touching the disk, then streams the package
 * through PackageSink into a Replacement while hashing it. It verifies the digest and the trusted
 * comment before it commits. Lower-layer errors are wrapped by sentence(), while a fetch failure
 * marked refused is passed on as it stands.
 */
#include "platform/updater/update.h"

#include "platform/updater/fetch.h"
#include "platform/updater/replacement.h"

namespace platform::updater {

namespace {

// Adds a full stop only when the cause lacks one, so a system text that already ends in '.' is not
// doubled.
std::string sentence(std::string_view opening, std::string_view cause) {
  std::string out = std::string(opening) + ": " + std::string(cause);
  if (!out.ends_with('.')) out += '.';
  return out;
}

class ManifestSink final : public BodySink {
 public:
  std::expected<void, std::string> begin(std::optional<std::uint64_t> length) override {
    // A declared length over the cap fails before any byte is read. A chunked body declares no
    // length and is caught in piece instead.
    if (length && *length > kMaxManifestBytes) return too_large();
    return {};
  }
  std::expected<void, std::string> piece(std::span<const std::byte> bytes) override {
    // The check comes before the append, so text never exceeds kMaxManifestBytes; a body of
    // exactly the cap passes.
    if (text.size() + bytes.size() > kMaxManifestBytes) return too_large();
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
  std::string text;

 private:
  static std::unexpected<std::string> too_large() {
    return std::unexpected("The update manifest is larger than " +
                           std::to_string(kMaxManifestBytes) + " bytes.");
  }
};

class PackageSink final : public BodySink {
 public:
  PackageSink(const Release& release, Replacement& file,
              const std::function<void(const DownloadEvent&)>& on_event)
      : release_(release), file_(file), on_event_(on_event) {}

  std::expected<void, std::string> begin(std::optional<std::uint64_t> length) override {
    // When both the server and the manifest give a size they must agree. For example, 2001 against
    // 2000 fails here, before anything is written to the file.
    if (length && release_.bytes && *length != *release_.bytes) {
      return std::unexpected("The update server sends " + std::to_string(*length) +
                             " bytes where the manifest announces " +
                             std::to_string(*release_.bytes) + "; nothing was installed.");
    }
    // The server's length takes priority; otherwise the manifest's size is used. Either may be
    // missing, and Started then carries no size.
    announced_ = length ? length : release_.bytes;
    on_event_(Started{announced_});
    return {};
  }

  std::expected<void, std::string> piece(std::span<const std::byte> bytes) override {
    // The limit is checked before write, hashing and Progress. Bytes past it therefore never reach
    // the file, and the Progress total never exceeds the size announced; with no size at all the
    // cap is kMaxPackageBytes.
    const std::uint64_t limit = announced_.value_or(kMaxPackageBytes);
    if (received_ + bytes.size() > limit) {
      return std::unexpected("The update package is longer than the " + std::to_string(limit) +
                             " bytes announced; nothing was installed.");
    }
    if (auto written = file_.write(bytes); !written)
      return std::unexpected(sentence("Could not install the update", written.error()));
    hasher_.update(bytes);
    received_ += bytes.size();
    on_event_(Progress{bytes.size()});
    return {};
  }

  // After the transfer: the package is whole, and its digest.
  std::expected<PackageDigest, std::string> finish() {
    // Catches a body that ends early while fetch still succeeds, e.g. an unframed body cut at 1000
    // of 2000 bytes. With no size in the manifest, any count passes.
    if (release_.bytes && received_ != *release_.bytes) {
      return std::unexpected("The update package was cut short: " + std::to_string(received_) +
                             " of " + std::to_string(*release_.bytes) +
                             " bytes arrived; nothing was installed.");
    }
    return hasher_.finish();
  }

 private:
  // These are references, so the sink must not outlive the release, file and callback that
  // download_and_install passes to it.
  const Release& release_;
  Replacement& file_;
  const std::function<void(const DownloadEvent&)>& on_event_;
  std::optional<std::uint64_t> announced_;
  std::uint64_t received_ = 0;
  PackageHasher hasher_;
};

}  // namespace

std::expected<std::optional<Release>, std::string> check_for_update(const CheckedConfig& config,
                                                                    std::stop_token stop) {
  ManifestSink sink;
  if (auto fetched = fetch(config.config.endpoint, config.config.ca_bundle, sink, stop); !fetched) {
    if (fetched.error().refused) return std::unexpected(fetched.error().text);
    return std::unexpected(sentence("Could not check for updates", fetched.error().text));
  }
  auto release = parse_manifest(sink.text);
  if (!release) return std::unexpected(release.error());
  // precedence <= 0 drops the running version itself and every older one. A release for another
  // target is dropped whatever its version. Both cases answer no offer rather than an error.
  if (release->target != config.config.target || precedence(release->version, config.current) <= 0)
    return std::nullopt;
  return std::move(*release);
}

std::expected<void, std::string> download_and_install(
    const CheckedConfig& config, const Release& release,
    const std::function<void(const DownloadEvent&)>& on_event, std::stop_token stop) {
  // Checked before Replacement::begin, so a signature by another key or of the legacy form creates
  // no file and starts no download.
  if (auto signer = check_signer(config.key, release.signature); !signer) return signer;
  auto file = Replacement::begin(config.config.install_path);
  if (!file) return std::unexpected(sentence("Could not install the update", file.error()));
  PackageSink sink(release, *file, on_event);
  if (auto fetched = fetch(release.url, config.config.ca_bundle, sink, stop); !fetched) {
    if (fetched.error().refused) return std::unexpected(fetched.error().text);
    return std::unexpected(sentence("Could not download the update", fetched.error().text));
  }
  // From here on, any return before commit leaves the Replacement destructor to remove the
  // temporary file.
  auto digest = sink.finish();
  if (!digest) return std::unexpected(digest.error());
  // Finished means every byte arrived, not that the package is accepted: verification can still
  // fail after it.
  on_event(Finished{});
  if (auto verified =
          verify_package(config.key, release.signature, *digest, expected_trusted_comment(release));
      !verified) {
    return verified;
  }
  if (auto committed = file->commit(); !committed)
    return std::unexpected(sentence("Could not install the update", committed.error()));
  return {};
}

}  // namespace platform::updater
