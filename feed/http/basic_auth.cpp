/*
 * Builds the Basic authorization value for a user name with an empty password, by Base64-encoding
 * the name followed by a colon.
 */
#include "feed/http/basic_auth.h"

#include "platform/base64/base64.h"

namespace feed::http {

std::string basic_authorization(std::string_view user) {
  std::string credentials(user);
  credentials += ':';
  // The colon is always appended, so an empty user name still encodes one byte.
  return "Basic " + platform::base64::encode(credentials);
}

}  // namespace feed::http
