// The failure of a request that produced no answer, or of reading an answer's body.
#pragma once

#include <string>

namespace feed::http {

struct Unreachable {
  std::string url;  // the request's URL as given
  // What went wrong, in the HTTP client's words, extended by how the request was routed
  // when it went through a system proxy or past an automatic proxy configuration. A
  // refused connection says "Connection refused"; a time-out contains "timeout". It never
  // holds a credential: only URLs (which carry none) and proxy host names appear.
  std::string message;

  friend bool operator==(const Unreachable&, const Unreachable&) = default;
};

}  // namespace feed::http
