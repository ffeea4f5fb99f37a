// One HTTPS GET for the updater, with libcurl: the manifest and the package travel only
// over https (the first request and every redirect), with the server's certificate and
// host name checked against the system's certificate store or, in tests, a given bundle.
// No proxy is used and nothing is read from the environment. The body is handed to a
// sink as it arrives, piece by piece, exactly as received (no content decoding).
//
// Only a 200 answer is a body; any other status fails. The connection must open within
// 30 s and the transfer must not stall for 60 s. A stop request (the stop token) aborts
// the transfer. Failures are the client's text, or the sink's own refusal as it gave it.
//
// Thread safety: any number of fetches may run at once, each on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace platform::updater {

class BodySink {
 public:
  virtual ~BodySink() = default;

  // Once, before the first piece (or after the transfer when the body is empty): the
  // body's size as the server announced it, if it did. An error aborts the transfer.
  virtual std::expected<void, std::string> begin(std::optional<std::uint64_t> content_length) = 0;

  // Each piece as received. An error aborts the transfer.
  virtual std::expected<void, std::string> piece(std::span<const std::byte> bytes) = 0;
};

// The reason a fetch failed: the sink's refusal (`refused`), or the transfer's.
struct FetchError {
  std::string text;
  bool refused = false;
};

std::expected<void, FetchError> fetch(std::string_view url,
                                      const std::optional<std::filesystem::path>& ca_bundle,
                                      BodySink& sink, std::stop_token stop);

}  // namespace platform::updater
