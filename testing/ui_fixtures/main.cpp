// quandrel_ui_fixtures: the world outside the program that the interface's browser runs
// (ui/e2e) need, all on 127.0.0.1 and test-only: a fake ThetaData Terminal, a fake
// Databento API that takes one key, and a release server over HTTPS (release_server.h).
//
// Once everything listens it prints one JSON line, then answers each control line read
// from standard input with one JSON line ({"error": null, ...} or {"error": "<text>"}),
// and ends when standard input closes:
//   {"terminal":"http://127.0.0.1:<port>","databento":"http://127.0.0.1:<port>",
//    "databento_key":"<the key the fake takes>","endpoint":"https://127.0.0.1:<port>/...",
//    "ca":"<the release server's authority, a PEM file>","pubkey":"<base64>"}
//
//   seed <data folder> <first YYYY-MM-DD> <last YYYY-MM-DD>
//       loads SPXW at 1-minute bars from the terminal into that folder's cache
//       (seed.h); answers {"error":null,"days":<days stored>}
//   delay <ms>     the terminal waits this long before each answer from now on
//   silent on|off  the terminal takes every request and answers none (as a hung terminal
//                  does, until the fixtures end), or answers again
//   offer <version> <package file> <how> [<chunk bytes> <pause ms>]
//       the release server offers the file as <version>, its package coming as <how>
//   withdraw       the release server offers nothing newer than the running version
//
// The terminal serves the market of seed.h.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/market/calendar.h"
#include "platform/json/json.h"
#include "testing/fake_databento.h"
#include "testing/fake_terminal.h"
#include "testing/ui_fixtures/release_server.h"
#include "testing/ui_fixtures/seed.h"

namespace {

using engine::market::DayNumber;

constexpr std::string_view kDatabentoKey = "db-e2e-accepted-key-0001";

struct Ready {
  std::string terminal;
  std::string databento;
  std::string databento_key;
  std::string endpoint;
  std::string ca;
  std::string pubkey;
};

constexpr auto json_declaration(std::type_identity<Ready>) {
  using namespace platform::json;
  return record<Ready>("struct Ready", required("terminal", &Ready::terminal),
                       required("databento", &Ready::databento),
                       required("databento_key", &Ready::databento_key),
                       required("endpoint", &Ready::endpoint), required("ca", &Ready::ca),
                       required("pubkey", &Ready::pubkey));
}

struct Answer {
  std::optional<std::string> error;
  std::optional<std::uint64_t> days;
};

constexpr auto json_declaration(std::type_identity<Answer>) {
  using namespace platform::json;
  return record<Answer>("struct Answer", optional("error", &Answer::error),
                        optional("days", &Answer::days));
}

Answer failed(std::string text) { return Answer{.error = std::move(text), .days = std::nullopt}; }

// "2024-03-04", or nothing.
std::optional<DayNumber> day_of(const std::string& text) {
  unsigned y = 0, m = 0, d = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &rest) != 3) return std::nullopt;
  return engine::market::days_from_civil(static_cast<std::int32_t>(y), m, d);
}

Answer seed(std::istringstream& words, const std::string& terminal) {
  std::string folder, first_text, last_text;
  words >> folder >> first_text >> last_text;
  const auto first = day_of(first_text), last = day_of(last_text);
  if (folder.empty() || !first || !last) return failed("usage: seed <folder> <first> <last>");
  auto days = ui_fixtures::seed(folder, ui_fixtures::spxw_window(*first, *last), terminal);
  if (!days) return failed(days.error());
  return Answer{.error = std::nullopt, .days = *days};
}

Answer offer(std::istringstream& words, ui_fixtures::ReleaseServer& releases) {
  ui_fixtures::Offer offer;
  std::string file;
  long chunk = 500, pause = 0;
  words >> offer.version >> file >> offer.how;
  if (!(words >> chunk)) chunk = 500;
  if (!(words >> pause)) pause = 0;
  std::ifstream in(file, std::ios::binary);
  if (offer.version.empty() || !in)
    return failed("usage: offer <version> <file> <how> [chunk pause]");
  offer.package.assign(std::istreambuf_iterator<char>(in), {});
  offer.chunk = static_cast<std::size_t>(chunk);
  offer.pause = std::chrono::milliseconds(pause);
  if (auto offered = releases.offer(offer); !offered) return failed(offered.error());
  return {};
}

}  // namespace

int main() {
  std::atomic<bool> silent = false;  // before the terminal, whose threads read it to the end
  testing_support::FakeTerminal terminal;
  ui_fixtures::set_market(terminal);
  // A held answer waits until the server stops: it never comes while the fixtures run.
  terminal.intercept([&silent](const testing_support::FakeRequest&) {
    return silent.load()
               ? std::optional(testing_support::ScriptedAnswer{.delay = std::chrono::hours(24)})
               : std::nullopt;
  });
  testing_support::fake_databento::FakeDatabento databento{std::string(kDatabentoKey)};
  auto releases = ui_fixtures::ReleaseServer::start();
  if (!releases) {
    std::fprintf(stderr, "the release server cannot start: %s\n", releases.error().c_str());
    return 1;
  }
  std::cout << platform::json::to_text(Ready{.terminal = terminal.base_url(),
                                             .databento = databento.base_url(),
                                             .databento_key = std::string(kDatabentoKey),
                                             .endpoint = (*releases)->endpoint(),
                                             .ca = (*releases)->ca_file().string(),
                                             .pubkey = (*releases)->public_key()})
            << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    Answer answer;
    if (command == "seed") {
      answer = seed(words, terminal.base_url());
    } else if (command == "delay") {
      long ms = 0;
      words >> ms;
      terminal.set_delay(std::chrono::milliseconds(ms));
    } else if (command == "silent") {
      std::string how;
      words >> how;
      if (how == "on" || how == "off") {
        silent = how == "on";
      } else {
        answer = failed("usage: silent on|off");
      }
    } else if (command == "offer") {
      answer = offer(words, **releases);
    } else if (command == "withdraw") {
      if (auto none = (*releases)->withdraw(); !none) answer = failed(none.error());
    } else {
      answer = failed("unknown control line: " + line);
    }
    std::cout << platform::json::to_text(answer) << std::endl;
  }
  return 0;
}
