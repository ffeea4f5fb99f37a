// The shell in a real browser against the real command handler: what it opens on, that its
// screens stay mounted, a failing start-up call, the page's content-security policy.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { openShell, rewriteAnswers } from "./harness.mjs";

const TABS = ["Strategies", "Backtests", "Sweeps", "Data", "Settings"];

describe("the shell", () => {
  let bench;
  before(async () => {
    bench = await openShell();
  });
  after(() => bench?.close());

  it("opens on Strategies with the brand, the five tabs and the engine's version asked", async () => {
    const { page } = bench;
    await page.getByRole("img", { name: "Quandrel" }).waitFor();
    assert.equal(await page.locator(".wordmark").textContent(), "Quandrel");
    assert.deepEqual(await page.locator(".tabs .tab").allTextContents(), TABS);
    assert.deepEqual(await page.locator(".tab.active").allTextContents(), ["Strategies"]);
    assert.equal(await page.locator(".section").count(), 5);
    assert.deepEqual(await page.locator(".section:not([hidden])").count(), 1);
    // The default strategy arrived and is the Strategies screen's.
    await page.locator(".strip-title", { hasText: "0DTE iron condor" }).first().waitFor();
    await page.getByRole("button", { name: "Settings" }).click();
    await page.locator(".fact", { hasText: "Engine" }).getByText("0.1.0").waitFor();
    await page.getByRole("button", { name: "Strategies" }).click();
    await bench.screenshot("shell");
    assert.deepEqual(bench.errors, []);
  });

  it("keeps every screen mounted, with what was typed, across tab switches", async () => {
    const { page } = bench;
    // Mark each screen's element; a screen that were mounted anew would lose its mark.
    await page.evaluate(() =>
      document.querySelectorAll(".section > *").forEach((el, i) => (el.dataset.mark = String(i))),
    );
    const typed = page.locator(".section:not([hidden]) input[type=text]").first();
    await typed.fill("typed before the switches");
    for (const tab of [...TABS, ...TABS.slice().reverse()]) {
      await page.getByRole("button", { name: tab }).click();
      assert.deepEqual(await page.locator(".tab.active").allTextContents(), [tab]);
      assert.equal(await page.locator(".section:not([hidden])").count(), 1);
    }
    const marks = await page.evaluate(() =>
      [...document.querySelectorAll(".section > *")].map((el) => el.dataset.mark),
    );
    assert.deepEqual(marks, ["0", "1", "2", "3", "4"]);
    assert.equal(await typed.inputValue(), "typed before the switches");
    // Nothing of it went into the web view's storage.
    assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length]), [0, 0]);
  });

  it("answers a command called as the page calls it, and refuses an unknown one as text", async () => {
    assert.deepEqual(await bench.call("engine_version"), { ok: true, value: "0.1.0" });
    assert.deepEqual(await bench.call("plugin:app|version"), { ok: true, value: "1.0.6" });
    const unknown = await bench.call("Engine_version");
    assert.equal(unknown.ok, false);
    assert.equal(typeof unknown.error, "string");
  });

  it("refuses an unreadable argument by its name and keeps the socket with its pending calls", async () => {
    // Half an emoji in a strategy's name, sent between two calls still pending.
    const answers = await bench.page.evaluate(() => {
      const settled = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      const { invoke } = window.__QUANDREL__;
      return Promise.all([
        settled(invoke("cache_usage")),
        settled(invoke("save_strategy", { spec: { name: "Condor \ud83d" } })),
        settled(invoke("saved_strategies")),
      ]);
    });
    assert.deepEqual(answers, [
      { ok: true, value: [] },
      {
        ok: false,
        error:
          "invalid args `spec` for command `save_strategy`: lone leading surrogate in hex escape at line 1 column 30",
      },
      { ok: true, value: [] },
    ]);
    assert.deepEqual(await bench.call("engine_version"), { ok: true, value: "0.1.0" });
  });

  it("refuses an inline script under its content-security policy", async () => {
    const { page } = bench;
    const violated = await page.evaluate(
      () =>
        new Promise((resolve) => {
          document.addEventListener("securitypolicyviolation", (e) => resolve(e.effectiveDirective), {
            once: true,
          });
          const script = document.createElement("script");
          script.textContent = "window.__inlineRan = true;";
          document.head.append(script);
          setTimeout(() => resolve(null), 2000);
        }),
    );
    assert.equal(violated, "script-src-elem");
    assert.equal(await page.evaluate(() => window.__inlineRan), undefined);
  });
});

describe("a failing start-up call", () => {
  it("shows its sentence in the shell's error line, as text, and the other calls still apply", async () => {
    const path = "/data/<b>x</b>"; // a back-end text reaches the page as text, never as markup
    const failure = { detail: { detail: { cause: "Permission denied (os error 13)", path }, error: "io" }, error: "store" };
    const bench = await openShell({
      prepare: (page) =>
        rewriteAnswers(page, (command, [after]) =>
          command === "engine_version" ? [after, false, failure] : undefined,
        ),
    });
    try {
      const { page } = bench;
      await page.locator(".content > p.error").waitFor();
      assert.equal(
        await page.locator(".content > p.error").textContent(),
        "Cannot read or write /data/<b>x</b> (Permission denied (os error 13)).",
      );
      assert.equal(await page.locator(".content > p.error b").count(), 0);
      await page.locator(".strip-title", { hasText: "0DTE iron condor" }).first().waitFor();
      await page.getByRole("button", { name: "Settings" }).click();
      assert.equal(await page.locator(".fact", { hasText: "Engine" }).locator(".fact-value").textContent(), "—");
      await bench.screenshot("shell-start-up-failure");
      assert.deepEqual(bench.errors, []);
    } finally {
      await bench.close();
    }
  });
});
