// The Data screen in the real desktop window under Xvfb: a cache seeded with the first week
// of March 2024 (through the program's own load and day writer), then a load of two weeks
// from a fake Theta Terminal on 127.0.0.1 that answers slowly, so its progress bar is seen
// filling while the second week is pulled, then the loaded chain's facts and detail; the
// date fields stand as tall as the text fields in this web view too. Screenshots of both
// moments are written for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/desktop_shell/desktop_window.h"
#include "testing/ui_fixtures/seed.h"

namespace {

using namespace std::chrono_literals;
using engine::market::days_from_civil;

TEST(DesktopData, LoadsOverASeededCacheWithItsProgressBarThenShowsTheChain) {
  desktop_shell::DesktopWindow& desktop = desktop_shell::DesktopWindow::get();
  auto& t = desktop.window();
  auto seeded = ui_fixtures::seed(
      desktop.data_folder(),
      ui_fixtures::spxw_window(days_from_civil(2024, 3, 4), days_from_civil(2024, 3, 8)),
      desktop.terminal().base_url());
  ASSERT_TRUE(seeded) << seeded.error();
  ASSERT_EQ(*seeded, 5u);
  desktop.terminal().set_delay(400ms);
  t.reload();  // the screen's start-up calls list what was just seeded

  auto js = [&](const std::string& body) { return desktop.js(body); };
  const std::string screen = "const s = document.querySelectorAll('.section')[3];";
  auto text_of = [&](const std::string& selector) {
    return js(screen + "return s.querySelector('" + selector + "')?.textContent ?? null");
  };
  ASSERT_TRUE(t.wait_until(
      [&] { return js("return document.querySelectorAll('.tabs .tab').length") == "5"; }, 30s));
  js("document.querySelectorAll('.tabs .tab')[3].click()");
  ASSERT_TRUE(t.wait_until(
      [&] { return text_of(".status") == "\"Theta Terminal v3 answering on port 25503\""; }, 30s))
      << text_of(".status");

  // The date fields stand as tall as the text fields beside them (Option root, Symbol).
  const std::string heights =
      js(screen +
         "return [...s.querySelectorAll('.form input')].slice(0, 4).map((i) => i.type + ' ' + "
         "i.getBoundingClientRect().height).join(', ')");
  EXPECT_EQ(heights, "\"text 33, text 33, date 33, date 33\"");

  // The window: as a person picks dates, through the inputs' own events.
  js(screen + R"(
    const set = (label, value) => {
      const input = [...s.querySelectorAll('label')].find((l) => l.textContent.startsWith(label))
        .querySelector('input');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    set('From', '2024-03-04');
    set('To', '2024-03-15');)");
  ASSERT_TRUE(t.wait_until(
      [&] { return js(screen + "return s.querySelector('button.run').disabled") == "false"; },
      10s));
  js(screen + "s.querySelector('button.run').click()");

  // Part-way: the bar is partly filled and the line says how many days and how long.
  ASSERT_TRUE(t.wait_until(
      [&] {
        const auto now =
            js(screen +
               "return Number(s.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow') "
               "?? 0)");
        return now != "0" && now != "100" && !now.starts_with("error");
      },
      60s));
  EXPECT_TRUE(text_of(".load .muted").find(" of 7 days · ") != std::string::npos)
      << text_of(".load .muted");
  t.settle(200ms);
  EXPECT_TRUE(desktop.screenshot("desktop-data-loading"));

  ASSERT_TRUE(t.wait_until([&] { return text_of("button.run") == "\"Load chain\""; }, 60s));
  EXPECT_EQ(text_of(".load"), "null");
  EXPECT_EQ(
      js(screen +
         "return [...s.querySelectorAll('.strip .fact')].map((f) => f.textContent).join(' | ')"),
      "\"Root"
      "SPXW | Window2024-03-04 → 2024-03-15 | Bars4,692 | Source5 cached, 7 via Terminal v3\"");
  const auto detail = text_of(".detail");
  EXPECT_TRUE(detail.starts_with("\"SPXW · 4,692 bars · ")) << detail;
  EXPECT_TRUE(detail.find("expiries on SPX, 09:30 to 16:00 ET, 5 cached, 7 via Terminal v3") !=
              std::string::npos)
      << detail;
  t.settle(300ms);
  EXPECT_TRUE(desktop.screenshot("desktop-data-loaded"));
  desktop.terminal().set_delay(0ms);
  js("document.querySelectorAll('.tabs .tab')[0].click()");
}

}  // namespace
