// The Settings screen in a real browser against the real command handler and the real
// updater facility: the engine's self-check, and updates from a release server over HTTPS
// on 127.0.0.1 (testing/ui_fixtures) whose authority and signing key only this run trusts.
// The "installed program" is a copy of a small program that prints its version (1.0.6),
// so a restart shows which program an update left in place. Screenshots land in the
// output folder: open them and look.
//
// Environment: QUANDREL_PROBE_OLD and QUANDREL_PROBE_NEW, the 1.0.6 and 1.0.7 builds of
// that program (the build passes them).
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startFixtures } from "./fixtures.mjs";
import { openShell } from "./harness.mjs";

describe("the Settings screen", () => {
  let world, bench, dir, installed, screen, original;
  before(async () => {
    world = await startFixtures();
    dir = mkdtempSync(join(tmpdir(), "quandrel-e2e-update-"));
    installed = join(dir, "quandrel");
    copyFileSync(process.env.QUANDREL_PROBE_OLD, installed);
    original = readFileSync(installed);
    bench = await openShell({ args: world.hostArgs(installed) });
    await bench.page.getByRole("button", { name: "Settings" }).click();
    screen = bench.page.locator(".section:not([hidden])");
  });
  after(async () => {
    await bench?.close();
    await world?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const available = () => screen.locator("tr", { hasText: "Available" }).locator("td").nth(1);
  const checkButton = () => screen.getByRole("button", { name: "Check for updates" });

  /** Offers `file` as `version`, its package coming as `how`, and checks until it is offered. */
  async function offerAndCheck(version, file, how, chunk = 500, pause = 0) {
    await world.control("offer", version, file, how, String(chunk), String(pause));
    await checkButton().click();
    await screen.getByRole("button", { name: `Install ${version}` }).waitFor();
    assert.equal(await available().textContent(), version);
  }

  /** Records every text the download line shows, from now on. */
  const recordDownloadTexts = () =>
    bench.page.evaluate(() => {
      window.__downloadTexts = [];
      const block = document.querySelector(".section:not([hidden]) .updates-actions");
      new MutationObserver(() => {
        const text = block.querySelector(".muted")?.textContent;
        if (text && window.__downloadTexts.at(-1) !== text) window.__downloadTexts.push(text);
      }).observe(block, { childList: true, subtree: true, characterData: true });
    });
  const downloadTexts = () => bench.page.evaluate(() => window.__downloadTexts);

  function packageFile(name, bytes) {
    const path = join(dir, name);
    writeFileSync(path, bytes);
    return path;
  }

  /** The installed program is the one the run started with, and no temporary file is left. */
  function assertUntouched() {
    assert.ok(readFileSync(installed).equals(original), "the installed program changed");
    assert.deepEqual(readdirSync(dir).filter((f) => f !== "quandrel" && !f.endsWith(".bin")), []);
  }

  it("checks the engine against the textbook contract and finds no update at first", async () => {
    const table = screen.locator(".block", { hasText: "Options engine" }).locator("tbody tr");
    await table.first().waitFor();
    assert.deepEqual(await table.locator("td:last-child").allTextContents(), ["10.4506", "0.6368", "-0.0176"]);
    assert.equal(await screen.locator("tr", { hasText: "Quandrel" }).locator("td").nth(1).textContent(), "1.0.6");
    assert.equal(await available().textContent(), "not checked");
    await checkButton().click();
    await screen.locator("td", { hasText: "up to date" }).waitFor();
    await bench.screenshot("settings-up-to-date");
  });

  it("refuses a bad signature, another key and a cut package with a sentence, leaving the program as it was", async () => {
    const bytes = randomBytes(2000);
    const cases = [
      ["bad-signature", /^The update package does not match its signature by the release key; nothing was installed\.$/],
      ["wrong-key", /^The update is signed with key [0-9A-F]{16}/],
      ["truncated", /^The update package was cut short/],
    ];
    for (const [how, sentence] of cases) {
      await offerAndCheck("1.0.7", packageFile(`${how}.bin`, bytes), how);
      await screen.getByRole("button", { name: "Install 1.0.7" }).click();
      await checkButton().waitFor();
      assert.match(await screen.locator(".error").textContent(), sentence, how);
      assert.equal(await available().textContent(), "not checked", how);
      assertUntouched();
      if (how === "bad-signature") await bench.screenshot("settings-bad-signature");
    }
  });

  it("counts the bytes of a package of unknown size instead of a percentage that cannot move", async () => {
    await offerAndCheck("1.0.7", packageFile("unsized.bin", randomBytes(1500)), "unsized", 500, 300);
    await recordDownloadTexts();
    await screen.getByRole("button", { name: "Install 1.0.7" }).click();
    await screen.getByRole("button", { name: "Restart to finish" }).waitFor();
    // Before "Started" nothing is known yet; from then on the bytes received are counted.
    const texts = (await downloadTexts()).filter((t) => t !== "Downloading 0%");
    assert.ok(texts.length >= 3, String(texts));
    for (const text of texts) assert.match(text, /^Downloading \d[\d.]* (B|KB)$/);
    assert.equal(texts.at(-1), "Downloading 1.5 KB");
    assert.equal(await available().textContent(), "1.0.7");
  });

  it("shows 25, 50, 75 and 100 % for 2,000 bytes in pieces of 500, and says so when the restart fails", async () => {
    await bench.page.reload();
    await bench.page.getByRole("button", { name: "Settings" }).click();
    const notAProgram = randomBytes(2000);
    await offerAndCheck("1.0.7", packageFile("random.bin", notAProgram), "good", 500, 500);
    await recordDownloadTexts();
    await screen.getByRole("button", { name: "Install 1.0.7" }).click();
    // "Downloading 50%" shows for one pause only, which a locator's polling can miss under
    // load; the texts recorded in the page cannot be missed.
    await bench.page.waitForFunction(() => window.__downloadTexts.includes("Downloading 50%"), null, { polling: 50 });
    assert.equal(await available().textContent(), "1.0.7");
    assert.ok(await checkButton().isDisabled());
    await bench.screenshot("settings-downloading");
    await screen.getByRole("button", { name: "Restart to finish" }).waitFor();
    assert.deepEqual(await downloadTexts(), ["Downloading 0%", "Downloading 25%", "Downloading 50%", "Downloading 75%", "Downloading 100%"]);
    assert.equal(await available().textContent(), "1.0.7");
    assert.ok(readFileSync(installed).equals(notAProgram));
    assert.equal(statSync(installed).mode & 0o777, 0o755);

    // What was installed is no program: the restart cannot start it, and says so.
    await screen.getByRole("button", { name: "Restart to finish" }).click();
    await screen.locator(".error", { hasText: "Could not restart" }).waitFor();
    assert.equal(
      await screen.locator(".error").textContent(),
      "Could not restart (Exec format error (os error 8)). Quit and reopen Quandrel to finish the update.",
    );
    assert.ok(await screen.getByRole("button", { name: "Restart to finish" }).isEnabled());
    assert.ok(!bench.host.printed().includes("restarted"));
    await bench.screenshot("settings-restart-failed");
  });

  it("installs a signed program and the restart runs it", async () => {
    await bench.page.reload();
    await bench.page.getByRole("button", { name: "Settings" }).click();
    await offerAndCheck("1.0.7", process.env.QUANDREL_PROBE_NEW, "good");
    await screen.getByRole("button", { name: "Install 1.0.7" }).click();
    await screen.getByRole("button", { name: "Restart to finish" }).click();
    // The host started the installed program (which prints its version on the host's
    // output), then was asked to quit.
    for (let i = 0; i < 100 && bench.host.printed().length < 2; i++) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual([...bench.host.printed()].sort(), ["1.0.7", "restarted"]);
    assert.ok(readFileSync(installed).equals(readFileSync(process.env.QUANDREL_PROBE_NEW)));
    assert.deepEqual(bench.errors, []);
  });
});
