// The one blocking interface through which the back end talks HTTP.
//
// The vendor clients, the terminal probe and the key check take an HttpTransport&, so
// tests can hand them an AgentTransport pointed at a scripted server on 127.0.0.1.
#pragma once

#include <expected>

#include "feed/http/request.h"
#include "feed/http/response.h"
#include "feed/http/unreachable.h"

namespace feed::http {

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Sends `request` and waits for the answer's head. Every status comes back as a
  // response; Unreachable only when no answer came (name not resolved, connection
  // refused or not made in time, TLS failure, invalid URL, no response head in time, a
  // proxy refusing). Nothing here retries. Blocking; safe to call from many threads at
  // once on one transport. The response and its body belong to the calling thread and
  // may outlive the transport.
  virtual std::expected<HttpResponse, Unreachable> send(const HttpRequest& request) const = 0;
};

}  // namespace feed::http
