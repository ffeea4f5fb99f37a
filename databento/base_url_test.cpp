/*
 * Runs check_key_url over a table of URLs, each with the expected allow or refuse, then checks the
 * exact refusal text for plain http to a remote host.
 */
#include "databento/base_url.h"

#include <gtest/gtest.h>

namespace databento {
namespace {

TEST(CheckKeyUrl, TheKeyTravelsOnlyOverHttpsOrToALoopbackHost) {
  // Each row pairs a URL with whether the key may travel to it; the refused rows cover a host that
  // only begins with "localhost", a loopback address written as user info before a remote host,
  // another scheme, no scheme, and the empty string.
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://hist.databento.com/v0/timeseries.get_range", true},
      {"HTTPS://hist.databento.com/v0/metadata.list_datasets", true},
      {"http://127.0.0.1:8080/v0/timeseries.get_range", true},
      {"http://localhost:8080/v0/timeseries.get_range", true},
      {"http://[::1]:8080/v0/timeseries.get_range", true},
      {"http://hist.databento.com/v0/timeseries.get_range", false},
      {"http://localhost.example.com/v0/timeseries.get_range", false},
      {"http://127.0.0.1@hist.databento.com/v0/timeseries.get_range", false},
      {"ftp://127.0.0.1/v0/timeseries.get_range", false},
      {"hist.databento.com/v0/timeseries.get_range", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Streaming the URL into the message shows which row failed.
    EXPECT_EQ(check_key_url(c.url).has_value(), c.allowed) << c.url;
  }
  // The refusal repeats the URL exactly as it was given.
  EXPECT_EQ(check_key_url("http://hist.databento.com/v0/x").error(),
            DatabentoError(RequestError{
                "the Databento address http://hist.databento.com/v0/x does not use https, and "
                "the API key is sent only over https"}));
}

}  // namespace
}  // namespace databento
