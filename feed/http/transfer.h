// One request on one agent connection, from sending it to the end of its body.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "feed/http/agent.h"
#include "feed/http/request.h"
#include "feed/http/response.h"
#include "feed/http/stop_signal.h"

namespace feed::http {

// Sends `request` through a connection of `agent` and waits for the response head (100
// Continue and other interim answers skipped), whose header fields the response carries in
// the order received. The response's body streams from the
// same transfer as it is read: held in a bounded buffer (the transfer pauses while the
// reader is behind), decoded from gzip when the server sent it so, and failing with
// "timeout: ..." when it has not all arrived within the agent's body time-out. Dropping
// the body early closes its connection; reading it to the end gives the connection back
// to the agent.
//
// Once `stop` is raised the transfer is abandoned (libcurl's progress callback ends it),
// before or after the head: the wait or the next read fails with kStoppedText.
//
// Fails with the client's text for the failure. A refused connection carries the
// system's "Connection refused"; every time-out starts with "timeout: ". The text names
// at most the URL's or a proxy's host, never a header.
std::expected<HttpResponse, std::string> start_transfer(std::shared_ptr<Agent> agent,
                                                        const HttpRequest& request,
                                                        StopSignal stop);

}  // namespace feed::http
