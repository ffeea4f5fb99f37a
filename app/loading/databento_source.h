// The chain source of a load from Databento when an API key is saved.
//
// Owns a fresh HTTP transport (made with the source, so the proxy environment is read once
// per load) and the Databento client over it with the key exactly as stored. It pulls the
// full surface of the request (quandrel_lib::full_surface: the option root's 1-minute
// series with every expiry up to 3660 days out), one day at a time, and never refuses to
// pull. A day's failure is the error kind "databento" with the client's error unchanged;
// a day the API cut short (a refusal naming where its data ends, inside the range or
// before it) comes back marked `clamped`, so that the cache keeps it only once it reaches
// the session's end.
//
// The key travels only in the authorization header of requests to an https address or a
// loopback host (the client's rule); it is never part of an error.
//
// Thread safety: immutable once built; snapshots may run on many threads at once.
#pragma once

#include <expected>
#include <string>

#include "app/loading/chain_source.h"
#include "databento/client.h"
#include "feed/http/agent_transport.h"
#include "feed/http/stop_signal.h"

namespace quandrel_lib {

class DatabentoSource final : public ChainSource {
 public:
  // `options` default to the historical API's address, the dataset "OPRA.PILLAR" and real
  // pauses between retries; tests point them at a fake API on 127.0.0.1. Once `stop` is
  // raised, the transport abandons its transfers and sends nothing more, and a retry pause
  // (when the options leave the pauses to the source) ends at once.
  explicit DatabentoSource(std::string key, databento::ClientOptions options = {},
                           feed::http::StopSignal stop = {});

  DatabentoSource(const DatabentoSource&) = delete;  // the client borrows the transport
  DatabentoSource& operator=(const DatabentoSource&) = delete;

  Vendor vendor() const override;  // Databento
  std::expected<FetchedDay, AppError> snapshots(const feed::ChainRequest& day) const override;
  feed::ChainRequest cache_pull(const feed::ChainRequest& request) const override;

 private:
  const feed::http::AgentTransport transport_;
  const databento::Client client_;  // over transport_, declared first so that it outlives it
};

}  // namespace quandrel_lib
