// One configured HTTP/1.1 client of the transport, shared by every request on a route.
//
// libcurl handles are not to be used by two threads at once, and its connection cache
// may not be shared between threads, so an agent is a pool of connections, each a
// handle with its own connection cache: a request takes an idle one (or a new one),
// works on it alone on the calling thread, and gives it back when its body is finished,
// so the next request on the route reuses the live connection. The pool's lock is held
// only to take or give back a handle, never across network traffic.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace feed::http {

struct AgentSettings {
  std::string proxy;     // the proxy address handed to the client; "" for none
  std::string no_proxy;  // hosts the proxy does not serve (NO_PROXY syntax); "" for none
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds head_timeout{60'000};   // from the request's sending
  std::chrono::milliseconds body_timeout{900'000};  // from the head's arrival to the end
  // From the transfer's start to the body's end, connecting included; none when unset.
  std::optional<std::chrono::milliseconds> exchange_timeout = std::nullopt;
};

class Agent {
 public:
  // A handle for one transfer at a time, with the connections it keeps alive.
  struct Connection {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
  };

  explicit Agent(AgentSettings settings);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  const AgentSettings& settings() const { return settings_; }

  // An idle connection, or a new one; nothing when the client cannot make a handle.
  // Thread-safe.
  std::optional<Connection> acquire();

  // Gives back a connection no transfer uses any more. Thread-safe.
  void release(Connection connection);

 private:
  const AgentSettings settings_;
  std::mutex mutex_;
  std::vector<Connection> idle_;  // guarded by mutex_
};

// Initializes libcurl once for the process; every user of libcurl handles calls it first.
void ensure_curl_initialized();

}  // namespace feed::http
