/*
 * Allows sending the API key to a URL only when it parses with an https scheme, or with http and a
 * loopback host; any other URL, including one that does not parse, becomes a RequestError that
 * names the URL.
 */
#include "databento/base_url.h"

#include <string>

#include "feed/http/route.h"

namespace databento {

std::expected<void, DatabentoError> check_key_url(std::string_view url) {
  const auto parts = feed::http::url_parts(url);
  if (parts && (parts->scheme == "https" ||
                (parts->scheme == "http" && feed::http::is_loopback_host(parts->host)))) {
    return {};
  }
  return std::unexpected(RequestError{.message = "the Databento address " + std::string(url) +
                                                 " does not use https, and the API key is "
                                                 "sent only over https"});
}

}  // namespace databento
