// The chain source of a load from the ThetaData Terminal.
//
// Owns a fresh HTTP transport (made with the source, so the proxy environment is read once
// per load; the terminal's loopback address is never proxied) and the ThetaData client
// over it, and answers the chain-source operations as the client does: the snapshots of a
// day (the client's failures as the error kind "theta", unchanged), the request itself as
// the pull, and 8 days in flight for a small request, else 1. It never refuses to pull.
//
// Thread safety: immutable once built; snapshots may run on many threads at once.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "app/loading/chain_source.h"
#include "feed/http/agent_transport.h"
#include "feed/http/stop_signal.h"
#include "thetadata/api_version.h"
#include "thetadata/client.h"

namespace quandrel_lib {

class ThetaSource final : public ChainSource {
 public:
  // The terminal on this machine, at the loopback address and the version's port (25510
  // for version 2, 25503 for version 3), or at `base_url` when one is given
  // ("http://127.0.0.1:<port>", no trailing slash: a test's fake terminal). Once `stop` is
  // raised, the transport abandons its transfers and sends nothing more, and a retry pause
  // or a wait for a free request slot ends at once. The load's requests are at the terminal
  // at most thetadata::Client::max_in_flight at a time, across all its day threads.
  explicit ThetaSource(thetadata::ApiVersion version, feed::http::StopSignal stop = {},
                       std::optional<std::string> base_url = std::nullopt);

  ThetaSource(const ThetaSource&) = delete;  // the client borrows the transport
  ThetaSource& operator=(const ThetaSource&) = delete;

  const thetadata::Client& client() const { return client_; }

  Vendor vendor() const override;  // ThetaData with the client's version
  std::expected<FetchedDay, AppError> snapshots(const feed::ChainRequest& day) const override;
  feed::ChainRequest cache_pull(const feed::ChainRequest& request) const override;
  std::size_t days_in_flight(const feed::ChainRequest& pull) const override;

 private:
  const feed::http::AgentTransport transport_;
  const thetadata::Client client_;  // over transport_, declared first so that it outlives it
};

}  // namespace quandrel_lib
