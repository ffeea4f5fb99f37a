// The interface in the real desktop window under Xvfb: the host's own window (WebWindow,
// with its asset scheme, bridge and page guard) showing the program's embedded interface,
// its commands going to the real command handler. The shell opens with its five tabs, the
// page reads the engine's version back through the bridge and shows it on Settings, and a
// screenshot of the window is written for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/desktop_shell/desktop_window.h"

namespace {

using namespace std::chrono_literals;

TEST(DesktopShell, ShowsTheShellAndTheEngineVersionReadThroughTheBridge) {
  desktop_shell::DesktopWindow& desktop = desktop_shell::DesktopWindow::get();
  auto& t = desktop.window();
  auto js = [&](const std::string& body) { return desktop.js(body); };
  ASSERT_TRUE(t.wait_until(
      [&] {
        return js("return [...document.querySelectorAll('.tabs .tab')].map(b => "
                  "b.textContent).join()") == "\"Strategies,Backtests,Sweeps,Data,Settings\"";
      },
      30s));
  EXPECT_EQ(js("return document.querySelector('.tab.active').textContent"), "\"Strategies\"");
  EXPECT_EQ(js("return await window.__QUANDREL__.invoke('engine_version')"), "\"0.1.0\"");

  js("document.querySelectorAll('.tabs .tab')[4].click()");
  EXPECT_TRUE(t.wait_until(
      [&] {
        return js("return document.querySelector('.section:not([hidden]) "
                  ".fact-value')?.textContent") == "\"0.1.0\"";
      },
      10s));
  // Back on Strategies for the screenshot; a loaded machine may take a while to repaint.
  js("document.querySelectorAll('.tabs .tab')[0].click()");
  EXPECT_TRUE(t.wait_until(
      [&] { return js("return document.querySelector('.tab.active').textContent") == "\"Strategies\""; },
      10s));
  t.settle(1s);

  EXPECT_TRUE(desktop.screenshot("desktop-shell"));
}

// An argument the handler cannot read (half an emoji pasted into a name, a nesting past
// the reader's limit) is refused in plain text naming it, never as a request without the
// run's key; the window goes on answering.
TEST(DesktopShell, AnUnreadableArgumentGetsTheArgumentsRefusal) {
  desktop_shell::DesktopWindow& desktop = desktop_shell::DesktopWindow::get();
  auto refusal = [&](const std::string& args) {
    return desktop.js("return await window.__QUANDREL__.invoke('save_strategy', " + args +
                      ").then(() => 'answered', e => e)");
  };
  EXPECT_EQ(refusal("{spec: {name: 'Condor \\ud83d'}}"),
            "\"invalid args `spec` for command `save_strategy`: lone leading surrogate in hex "
            "escape at line 1 column 30\"");
  EXPECT_EQ(refusal("(() => { let d = {}; for (let i = 0; i < 200; ++i) d = [d];"
                    " return {spec: d}; })()"),
            "\"invalid args `spec` for command `save_strategy`: recursion limit exceeded at "
            "line 1 column 136\"");
  EXPECT_EQ(desktop.js("return await window.__QUANDREL__.invoke('engine_version')"), "\"0.1.0\"");
}

}  // namespace
