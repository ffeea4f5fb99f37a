// Client::fetch: the one road to the terminal, with its retries, error names and paging.
#include <algorithm>
#include <cctype>

#include "feed/http/route.h"
#include "platform/unicode/text.h"
#include "thetadata/client.h"
#include "thetadata/text.h"
#include "thetadata/v2/envelope.h"

namespace thetadata {
namespace {

constexpr int kRetries = 3;
constexpr std::size_t kPageLimit = 10000;
constexpr std::size_t kMessageLength = 400;  // Unicode scalar values

// The terminal's name for an error status.
std::string_view status_name(std::uint16_t status) {
  switch (status) {
    case 403:
    case 471:
      return "PERMISSION";
    case 404:
      return "NO_IMPL";
    case 429:
      return "OS_LIMIT";
    case 470:
      return "GENERAL";
    case 472:
      return "NO_DATA";
    case 473:
      return "INVALID_PARAMS";
    case 474:
      return "DISCONNECTED";
    case 475:
      return "TERMINAL_PARSE";
    case 476:
      return "WRONG_IP";
    case 477:
      return "NO_PAGE_FOUND";
    case 478:  // another session of the same account is running: not cleared by waiting
      return "INVALID_SESSION_ID";
    case 570:
      return "LARGE_REQUEST";
    case 571:
      return "SERVER_STARTING";
    case 572:
      return "UNCAUGHT_ERROR";
    default:
      return "UNKNOWN";
  }
}

bool is_retried(std::uint16_t status) { return status == 429 || status == 474 || status == 571; }

bool says_refused(std::string_view message) {
  std::string lower(message);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("refused") != std::string::npos;
}

// The body trimmed and cut to its first 400 code points (a body is valid UTF-8).
std::string api_message(std::string_view body) {
  return std::string(platform::unicode::first_code_points(platform::unicode::trim_white_space(body),
                                                          kMessageLength));
}

ThetaError api_error(std::uint16_t status, std::string_view body) {
  return ApiError{status, std::string(status_name(status)), api_message(body)};
}

struct Answer {
  std::uint16_t status;
  std::string body;
};

// One attempt: the status and the whole body, or why none came. It holds a request slot
// from sending until the body is read, and never while the caller pauses before a retry.
std::expected<Answer, feed::http::Unreachable> attempt(const feed::http::HttpTransport& transport,
                                                       const RequestSlots& slots,
                                                       const std::string& url) {
  const RequestSlots::Slot slot = slots.take();
  auto response = transport.send(feed::http::HttpRequest{.url = url});
  if (!response) return std::unexpected(std::move(response.error()));
  const std::uint16_t status = response->status;
  auto text = std::move(*response).text();
  if (!text) return std::unexpected(std::move(text.error()));
  return Answer{status, std::move(*text)};
}

bool on_loopback(std::string_view url) {
  auto parts = feed::http::url_parts(url);
  return parts && feed::http::is_loopback_host(parts->host);
}

}  // namespace

std::expected<std::optional<std::vector<std::string>>, ThetaError> Client::fetch(
    const std::string& url) const {
  std::vector<std::string> pages;
  std::string current = url;
  while (true) {
    int retries = kRetries;
    auto pause = [&] {
      sleeper_(std::chrono::seconds(kRetries + 1 - retries));
      --retries;
    };
    std::uint16_t status = 0;
    std::string body;
    while (true) {
      auto answer = attempt(transport_, slots_, current);
      // No answer, or a body that could not be read: a terminal that is not running refuses
      // the connection and is reported at once; anything else may clear by itself.
      if (!answer) {
        const feed::http::Unreachable& failure = answer.error();
        if (says_refused(failure.message) || retries == 0) {
          return std::unexpected(UnreachableError{failure.url, failure.message});
        }
        pause();
        continue;
      }
      status = answer->status;
      body = std::move(answer->body);
      if (is_retried(status) && retries > 0) {
        pause();
        continue;
      }
      break;
    }

    if (status == 472) {
      if (pages.empty()) return std::nullopt;
      return std::unexpected(api_error(status, body));
    }
    if (status != 200) return std::unexpected(api_error(status, body));
    if (version() == ApiVersion::V3) return std::vector<std::string>{std::move(body)};

    pages.push_back(std::move(body));
    std::optional<std::string> next = v2::next_page(pages.back());
    if (pages.size() >= kPageLimit) {
      return std::unexpected(ThetaError::parse("the Terminal paged past " +
                                               std::to_string(kPageLimit) + " pages for " + url));
    }
    if (!next || next->empty() || *next == "null") return pages;
    if (*next == current) {
      return std::unexpected(
          ThetaError::parse("next_page loops back to " + platform::unicode::excerpt(*next)));
    }
    // The link is followed as given, so it must not lead the client off this machine.
    if (!on_loopback(*next)) {
      return std::unexpected(ThetaError::parse("next_page leaves the loopback host: " +
                                               platform::unicode::excerpt(*next)));
    }
    current = std::move(*next);
  }
}

}  // namespace thetadata
