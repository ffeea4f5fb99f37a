// One HTTP request as the vendor clients build it.
#pragma once

#include <optional>
#include <string>

namespace feed::http {

struct HttpRequest {
  // The absolute URL, query string included.
  std::string url = {};
  // When present the request is a POST whose body is exactly this text, already
  // URL-encoded, sent with "content-type: application/x-www-form-urlencoded"; when absent
  // it is a GET without a body.
  std::optional<std::string> form = {};
  // When present the request carries HTTP Basic credentials with this user name and an
  // empty password ("authorization: Basic " + Base64 of user + ":"). The value travels
  // only in that header: never in the URL, an error text or anywhere else.
  std::optional<std::string> basic_user = {};
};

}  // namespace feed::http
