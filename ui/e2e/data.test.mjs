// The Data screen in a real browser against the real command handler, tried as a new user
// would: a fake Theta Terminal and a fake Databento API on 127.0.0.1 (testing/ui_fixtures),
// and a cache seeded with SPXW's first week of March 2024 through the program's own load and
// day writer. Screenshots land in the output folder: open them and look.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startFixtures } from "./fixtures.mjs";
import { openShell, showShell, startHost } from "./harness.mjs";

/** A port of 127.0.0.1 that nothing listens on. */
async function closedPort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

describe("the Data screen", () => {
  let world, bench, dataDir, screen;
  before(async () => {
    world = await startFixtures();
    dataDir = mkdtempSync(join(tmpdir(), "quandrel-e2e-data-"));
    assert.equal((await world.control("seed", dataDir, "2024-03-04", "2024-03-08")).days, 5);
    bench = await openShell({ dataDir, args: world.hostArgs() });
    await bench.page.getByRole("button", { name: "Data" }).click();
    screen = bench.page.locator(".section:not([hidden])");
  });
  after(async () => {
    await bench?.close();
    await world?.stop();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  const loadButton = () => screen.getByRole("button", { name: /^(Load chain|Loading…)$/ });
  const fact = (label) => screen.locator(".strip .fact", { hasText: label }).locator(".fact-value");
  const cacheRows = () => screen.locator(".block", { hasText: "Cached history" }).locator("tbody tr");

  /** The control of the window form's field `label`. */
  const field = (label) => screen.locator("label.field").filter({ hasText: new RegExp(`^${label}`) }).locator("input, select");

  async function pickWindow(from, to, interval = "1 min") {
    await field("From").fill(from);
    await field("To").fill(to);
    await field("Interval").selectOption({ label: interval });
  }

  /** Waits until the running load has ended: the button reads "Load chain" again. */
  const loadEnded = () => screen.getByRole("button", { name: "Load chain" }).waitFor();

  it("finds the terminal and shows what the cache holds", async () => {
    await screen.getByText("Theta Terminal v3 answering on port 25503").waitFor();
    assert.equal(await fact("Data").textContent(), "generated chain");
    await cacheRows().first().waitFor();
    assert.deepEqual(await cacheRows().first().locator("td").allTextContents(), [
      "SPXW · 1 min",
      "2024-03-04 → 2024-03-08",
      "5",
      "1,955",
      await cacheRows().first().locator("td").nth(4).textContent(),
      "Clear",
    ]);
    assert.match(await screen.locator(".block", { hasText: "Cached history" }).textContent(), /across 1 series/);
    await bench.screenshot("data-start");
  });

  it("keeps the chosen source's colours under the pointer, and its date fields as tall as the text fields", async () => {
    const colours = (button) =>
      button.evaluate((b) => [getComputedStyle(b).backgroundColor, getComputedStyle(b).color]);
    const chosen = screen.getByRole("button", { name: "Theta Terminal" });
    const other = screen.getByRole("button", { name: "Databento" });
    // The chosen one in the accent and the ink of a run button, as at rest.
    const accent = await colours(loadButton());
    assert.deepEqual(await colours(chosen), accent);
    const otherAtRest = await colours(other);
    await other.hover();
    assert.notDeepEqual(await colours(other), otherAtRest);
    const heights = () =>
      Promise.all(["Option root", "Symbol", "From", "To"].map(async (label) => (await field(label).boundingBox()).height));
    await bench.screenshots("data-chosen-source-hovered", async (width) => {
      await chosen.hover();
      assert.deepEqual(await colours(chosen), accent, `at ${width} px`);
      const [root, ...others] = await heights();
      assert.deepEqual(others, [root, root, root], `at ${width} px`);
    });
  });

  it("loads a window with a visible progress bar, then shows the loaded chain", async () => {
    await world.control("delay", "400");
    await pickWindow("2024-03-04", "2024-03-15");
    await loadButton().click();
    const bar = screen.getByRole("progressbar", { name: "Days loaded" });
    await bar.waitFor();
    await screen.locator(".load", { hasText: /about .* left/ }).waitFor();
    assert.match(await screen.locator(".load").textContent(), /^\d+ of \d+ days · \d+s · about .+ left · downloading 2024-03-1\d$/);
    assert.ok(Number(await bar.getAttribute("aria-valuenow")) > 0);
    assert.equal(await loadButton().textContent(), "Loading…");
    assert.ok(await loadButton().isDisabled());
    await bench.screenshot("data-loading");

    // Nothing can be cleared while the load runs, and the table says why: a press does nothing.
    const clear = screen.getByRole("button", { name: "Clear SPXW · 1 min" });
    const why = "A series can be cleared once the load has ended and this table shows what it stored.";
    assert.ok(await clear.isDisabled());
    await clear.click({ force: true });
    await bench.screenshots("data-loading-clear", async () => {
      assert.ok(await clear.isDisabled());
      assert.equal(await screen.getByText(why).count(), 1);
    });

    await loadEnded();
    await world.control("delay", "0");
    assert.equal(await screen.locator(".load").count(), 0);
    assert.equal(await clear.isDisabled(), false);
    assert.equal(await screen.getByText(why).count(), 0);
    // The table shows what the load stored: the pressed Clear took nothing.
    assert.deepEqual((await cacheRows().first().locator("td").allTextContents()).slice(0, 3), [
      "SPXW · 1 min",
      "2024-03-04 → 2024-03-15",
      "12",
    ]);
    assert.equal(await fact("Root").textContent(), "SPXW");
    assert.equal(await fact("Window").textContent(), "2024-03-04 → 2024-03-15");
    assert.equal(await fact("Bars").textContent(), "4,692");
    assert.equal(await fact("Source").textContent(), "5 cached, 7 via Terminal v3");
    const detail = screen.locator(".detail");
    assert.match(await detail.textContent(), /^SPXW · 4,692 bars · [\d,]+ quotes/);
    assert.match(await detail.textContent(), /expiries on SPX, 09:30 to 16:00 ET, 5 cached, 7 via Terminal v3$/);
    assert.equal(await cacheRows().first().locator("td").nth(1).textContent(), "2024-03-04 → 2024-03-15");
    await bench.screenshot("data-loaded");
  });

  it("stops a load part-way: the earlier chain stays and the stored days are listed", async () => {
    await world.control("delay", "500");
    await pickWindow("2024-03-18", "2024-03-29");
    await loadButton().click();
    await screen.locator(".load", { hasText: /^[1-9]\d* of 12 days/ }).waitFor();
    // A stop abandons the requests under way, so "Stopping…" may show for a moment only,
    // which a locator's polling can miss: the page records the stop button's states.
    await bench.page.evaluate(() => {
      const strip = document.querySelector(".section:not([hidden]) .strip");
      const state = () => {
        const button = [...strip.querySelectorAll("button")].find((b) => /^(Cancel|Stopping…)$/.test(b.textContent));
        return button && `${button.textContent}${button.disabled ? " (disabled)" : ""}`;
      };
      window.__stopStates = [state()];
      new MutationObserver(() => {
        const now = state();
        if (now && window.__stopStates.at(-1) !== now) window.__stopStates.push(now);
      }).observe(strip, { childList: true, subtree: true, characterData: true, attributes: true });
    });
    await screen.getByRole("button", { name: "Cancel" }).click();
    await loadEnded();
    assert.deepEqual(await bench.page.evaluate(() => window.__stopStates), ["Cancel", "Stopping… (disabled)"]);
    await world.control("delay", "0");
    assert.match(await screen.locator(".error").first().textContent(), /stopped/i);
    // The chain of the last load that succeeded is still the one loaded.
    assert.equal(await fact("Window").textContent(), "2024-03-04 → 2024-03-15");
    const covered = await cacheRows().first().locator("td").nth(1).textContent();
    assert.match(covered, /^2024-03-04 → 2024-03-(1[89]|2\d)$/);
    assert.notEqual(covered, "2024-03-04 → 2024-03-29");
    await bench.screenshot("data-stopped");
  });

  it("gives up on a terminal that takes the connection and never answers, within about 10 s", async () => {
    await world.control("silent", "on");
    const again = screen.getByRole("button", { name: "Check again" });
    await again.click();
    const asked = Date.now();
    await screen.getByText("Looking for a Theta Terminal").waitFor();
    assert.ok(await again.isDisabled());
    assert.ok(await loadButton().isDisabled());
    // Both ports are asked, one after the other, each given up on after 3 s.
    await screen.getByText("No Theta Terminal answering on 25503 or 25510").waitFor({ timeout: 10_000 });
    const took = Date.now() - asked;
    assert.ok(took >= 5_000 && took < 10_000, `${took} ms`);
    assert.equal(await again.isDisabled(), false);
    assert.ok(await loadButton().isDisabled());
    await bench.screenshots("data-silent-terminal");

    await world.control("silent", "off");
    await again.click();
    await screen.getByText("Theta Terminal v3 answering on port 25503").waitFor();
  });

  it("loads a window from the cache only", async () => {
    await screen.getByRole("button", { name: "Cached only" }).click();
    await screen.getByText("Loading from history already on this machine.", { exact: false }).waitFor();
    await pickWindow("2024-03-05", "2024-03-07");
    await loadButton().click();
    await loadEnded();
    assert.equal(await fact("Window").textContent(), "2024-03-05 → 2024-03-07");
    assert.equal(await fact("Source").textContent(), "all from cache");
    assert.equal(await screen.locator(".block", { hasText: "Window" }).locator(".error").count(), 0);
  });

  it("clears one cached series and the table changes", async () => {
    await screen.getByRole("button", { name: "Theta Terminal" }).click();
    // A day the 1-minute series does not hold (it would serve 5-minute bars itself).
    await pickWindow("2024-04-01", "2024-04-01", "5 min");
    await loadButton().click();
    await loadEnded();
    assert.equal(await fact("Source").textContent(), "downloaded via Terminal v3");
    assert.equal(await fact("Bars").textContent(), "79");
    await cacheRows().nth(1).waitFor();
    assert.deepEqual(await cacheRows().locator("td:first-child").allTextContents(), ["SPXW · 1 min", "SPXW · 5 min"]);
    assert.match(await screen.locator(".block", { hasText: "Cached history" }).textContent(), /across 2 series/);
    await screen.getByRole("button", { name: "Clear SPXW · 5 min" }).click();
    await screen.locator(".block", { hasText: "across 1 series" }).waitFor();
    assert.deepEqual(await cacheRows().locator("td:first-child").allTextContents(), ["SPXW · 1 min"]);
    await bench.screenshot("data-cleared");
  });

  it("checks a Databento key: a wrong one shows the vendor's sentence, a right one is kept out of the page", async () => {
    const { page } = bench;
    await screen.getByRole("button", { name: "Databento" }).click();
    await screen.getByText("No Databento key saved").waitFor();
    const field = screen.getByLabel("Databento API key");
    assert.equal(await field.getAttribute("type"), "password");
    assert.equal(await field.getAttribute("placeholder"), "db-…");

    const wrong = "db-e2e-wrong-key-9999";
    await field.fill(wrong);
    await screen.getByRole("button", { name: "Save key" }).click();
    await screen.getByText("Databento did not recognise this API key. Check the key and save it again.").waitFor();
    assert.equal(await field.inputValue(), wrong);
    assert.equal(await screen.getByText("No Databento key saved").count(), 1);

    await field.fill(world.databento_key);
    await screen.getByRole("button", { name: "Save key" }).click();
    await screen.getByText("Databento key saved, OPRA history available").waitFor();
    assert.equal(await field.inputValue(), "");
    assert.equal(await field.getAttribute("placeholder"), "Replace the saved key");
    const everything = await page.evaluate(() => document.documentElement.outerHTML + document.body.innerText);
    assert.ok(!everything.includes(world.databento_key), "the saved key is shown in the page");
    assert.ok(!everything.includes("accepted-key"), "part of the saved key is in the page");
    await bench.screenshot("data-key-saved");

    await screen.getByRole("button", { name: "Clear key" }).click();
    await screen.getByText("No Databento key saved").waitFor();
    assert.deepEqual(bench.errors, []);
  });

  it("says why a key cannot be checked or kept: Databento out of reach, no keyring on the machine", async () => {
    // Hosts of their own on a machine without a Secret Service: no session bus, no display.
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(dataDir, "no-bus")}` };
    delete env.DISPLAY;
    const cases = [
      [
        "key-unreachable",
        `http://127.0.0.1:${await closedPort()}`,
        /^Could not reach Databento at http:\/\/127\.0\.0\.1:\d+\/\S+ \(.+\)\. Check the network connection\.$/,
      ],
      ["key-no-keyring", world.databento, /^No keyring \(Secret Service\) is running, so the key cannot be saved\.$/],
    ];
    for (const [name, databento, said] of cases) {
      const host = await startHost({ args: ["--terminal", world.terminal, "--databento", databento], env });
      const other = await showShell(bench.browser, host);
      try {
        await other.page.getByRole("button", { name: "Data" }).click();
        const there = other.page.locator(".section:not([hidden])");
        await there.getByRole("button", { name: "Databento" }).click();
        await there.getByText("No Databento key saved").waitFor();
        await there.getByLabel("Databento API key").fill(world.databento_key);
        await there.getByRole("button", { name: "Save key" }).click();
        const error = there.locator(".block", { hasText: "Source" }).locator(".error");
        await error.waitFor();
        assert.match(await error.textContent(), said, name);
        assert.equal(await there.getByText("No Databento key saved").count(), 1);
        assert.equal(await there.getByLabel("Databento API key").inputValue(), world.databento_key);
        await other.screenshots(`data-${name}`);
        assert.deepEqual(other.errors, []);
      } finally {
        await other.close();
        await host.stop();
      }
    }
  });
});
