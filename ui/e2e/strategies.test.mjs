// The Strategies screen in a real browser against the real command handler and library
// file, tried as a new user would: edit, save, reload, pick, delete; the state line after
// every kind of edit; names and errors as text.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { openShell } from "./harness.mjs";

/** The screen's parts, found as a user finds them: by label, role and text. */
function screen(page) {
  const section = page.locator(".section").nth(0);
  const fact = (label) => section.locator(".strip .fact", { hasText: label }).locator(".fact-value");
  const field = (label) => section.locator("label.field", { hasText: label }).locator("input, select");
  const block = (title) => section.locator("section.block", { has: page.getByRole("heading", { name: title, exact: true }) });
  const leg = (row) => block("Legs").locator("tbody tr").nth(row);
  return {
    section,
    title: () => section.locator(".strip-title").textContent(),
    state: () => fact("State").textContent(),
    saved: () => fact("Library").textContent(),
    field,
    block,
    leg,
    legField: (row, label) => leg(row).getByLabel(label, { exact: true }),
    library: () => section.getByLabel("Saved strategies"),
    button: (name) => section.getByRole("button", { name, exact: true }),
    error: () => block("Library").locator("p.error"),
  };
}

/** Answers the next confirmation with `accept` and resolves with its question. */
function nextDialog(page, accept) {
  return new Promise((resolve) =>
    page.once("dialog", async (d) => {
      const question = d.message();
      await (accept ? d.accept() : d.dismiss());
      resolve(question);
    }),
  );
}

/** Waits until the leg row's field shows `text`. */
function valueShown(page, row, label, text) {
  return page.waitForFunction(
    ([r, l, t]) =>
      document.querySelectorAll(".section")[0].querySelectorAll("table.legs tbody tr")[r].querySelector(`[aria-label="${l}"]`)
        ?.value === t,
    [row, label, text],
  );
}

/** A page on the Strategies screen, once the engine's demonstration strategy is shown. */
async function openStrategies() {
  const bench = await openShell();
  const s = screen(bench.page);
  await s.section.locator(".strip-title", { hasText: "0DTE iron condor" }).waitFor();
  return { bench, s };
}

function libraryFile(bench) {
  return JSON.parse(readFileSync(join(bench.host.dataDir, "strategies.json"), "utf8"));
}

describe("a new user on the Strategies screen", () => {
  let bench;
  let s;
  before(async () => ({ bench, s } = await openStrategies()));
  after(() => bench?.close());

  it("starts on the engine's demonstration strategy, unsaved", async () => {
    assert.equal(await s.title(), "0DTE iron condor");
    assert.equal(await s.state(), "unsaved changes");
    assert.equal(await s.saved(), "0 saved");
    assert.equal(await s.field("Underlying").inputValue(), "SYNTH");
    assert.equal(await s.block("Legs").locator("tbody tr").count(), 4);
    assert.equal(await s.button("Delete").isDisabled(), true);
    await bench.screenshot("strategies-start");
  });

  it("asks before New discards the unsaved default strategy, though nothing was edited", async () => {
    const question = nextDialog(bench.page, false);
    await s.button("New").click();
    assert.equal(await question, "Discard unsaved changes to 0DTE iron condor?");
    assert.equal(await s.title(), "0DTE iron condor");
  });

  it("edits a leg and an exit rule, saves, and reads saved", async () => {
    await s.legField(0, "Qty").fill("0");
    await s.legField(2, "Qty").fill("2");
    await s.legField(1, "Strike by").selectOption({ label: "delta" });
    await s.legField(1, "DTE").fill("7");
    await s.field("Stop loss %").fill("150");
    await s.field("Profit target %").fill("");
    assert.equal(await s.field("Profit target %").getAttribute("placeholder"), "off");
    await s.button("Save strategy").click();
    await s.section.locator(".strip .fact", { hasText: "State" }).getByText("saved", { exact: true }).waitFor();
    assert.equal(await s.saved(), "1 saved");
    assert.equal(await s.library().inputValue(), "0DTE iron condor");
    assert.equal(await s.button("Delete").isDisabled(), false);

    const [stored] = libraryFile(bench);
    assert.equal(stored.legs[0].quantity, 1, "a quantity typed as 0 is stored as 1");
    assert.equal(stored.legs[2].quantity, 2);
    assert.deepEqual(stored.legs[1].strike, { mode: "delta", value: 0.16 });
    assert.equal(stored.legs[1].dte_override, 7);
    assert.equal(stored.exit.stop_loss_pct, 150);
    assert.equal(stored.exit.profit_target_pct, null);
    await bench.screenshot("strategies-saved");
  });

  it("reads unsaved after an edit and saved again once it is edited back", async () => {
    await s.field("Max open").fill("3");
    assert.equal(await s.state(), "unsaved changes");
    await s.field("Max open").fill("1");
    assert.equal(await s.state(), "saved");
  });

  it("reloads the list from the file and picks the saved strategy over the fresh default", async () => {
    await bench.page.reload();
    await s.section.locator(".strip .fact", { hasText: "Library" }).getByText("1 saved").waitFor();
    // The page keeps nothing: the editor holds the default strategy again, which differs
    // from the saved one of the same name.
    assert.equal(await s.legField(2, "Qty").inputValue(), "1");
    assert.equal(await s.state(), "unsaved changes");
    // Picking the saved entry asks first; declining keeps the default.
    const names = await s.library().locator("option").allTextContents();
    assert.deepEqual(names, ["0DTE iron condor"]);
    await s.field("Name").fill("Scratch");
    assert.deepEqual(await s.library().locator("option").allTextContents(), ["Scratch", "0DTE iron condor"]);
    let question = nextDialog(bench.page, false);
    await s.library().selectOption("0DTE iron condor");
    assert.equal(await question, "Discard unsaved changes to Scratch?");
    assert.equal(await s.title(), "Scratch");
    assert.equal(await s.library().inputValue(), "");
    question = nextDialog(bench.page, true);
    await s.library().selectOption("0DTE iron condor");
    await question;
    assert.equal(await s.title(), "0DTE iron condor");
    assert.equal(await s.state(), "saved");
    assert.equal(await s.legField(2, "Qty").inputValue(), "2");
    assert.equal(await s.field("Stop loss %").inputValue(), "150");
  });

  it("deletes only after the question is answered yes", async () => {
    let question = nextDialog(bench.page, false);
    await s.button("Delete").click();
    assert.equal(await question, "Delete 0DTE iron condor from the library?");
    assert.equal(await s.saved(), "1 saved");
    question = nextDialog(bench.page, true);
    await s.button("Delete").click();
    await question;
    await s.section.locator(".strip .fact", { hasText: "Library" }).getByText("0 saved").waitFor();
    assert.deepEqual(libraryFile(bench), []);
    // The last saved strategy gone, the editor holds a fresh default one.
    assert.equal(await s.legField(2, "Qty").inputValue(), "1");
    assert.equal(await s.state(), "unsaved changes");
    assert.deepEqual(bench.errors, []);
  });
});

describe("saving what the editor built", () => {
  let bench;
  let s;
  before(async () => ({ bench, s } = await openStrategies()));
  after(() => bench?.close());

  async function saveAndRead() {
    await s.button("Save strategy").click();
    await bench.page.waitForFunction(() => !document.querySelector(".section .strip .run")?.disabled);
    await s.section.locator(".strip .fact", { hasText: "State" }).locator(".fact-value").filter({ hasText: /saved/ }).waitFor();
    return s.state();
  }

  const EDITS = [
    ["a new leg", () => s.button("Add leg").click()],
    ["every N days", () => s.field("Frequency").selectOption({ label: "every N days" })],
    [
      "a strike price",
      async () => {
        await s.legField(0, "Strike by").selectOption({ label: "strike price" });
        // The strike arrives once loaded_chain answers: save what the editor then holds.
        await valueShown(bench.page, 0, "Value", "4700");
      },
    ],
    ["sizing by capital", () => s.field("Size by").selectOption({ label: "% of capital" })],
    ["a rule turned on", () => s.field("At DTE").fill("0")],
    ["a rule turned off", () => s.field("Time ET").last().fill("")],
  ];
  for (const [what, edit] of EDITS) {
    it(`reads saved straight after saving ${what}`, async () => {
      await edit();
      assert.equal(await saveAndRead(), "saved");
    });
  }

  it("defaults a strike price to 4700 without a loaded chain", async () => {
    assert.equal(await s.legField(0, "Value").inputValue(), "4700");
  });

  it("saves under the trimmed name and then replaces that one entry", async () => {
    await s.field("Name").fill("  Wide condor ");
    assert.equal(await saveAndRead(), "saved");
    assert.equal(await s.field("Name").inputValue(), "Wide condor");
    assert.equal(await s.title(), "Wide condor");
    await s.field("Max open").fill("2");
    assert.equal(await saveAndRead(), "saved");
    const names = (await bench.call("saved_strategies")).value.map((x) => x.name);
    assert.deepEqual(names, ["0DTE iron condor", "Wide condor"]);
  });

  it("upper-cases the underlying as typed, and refuses a blank name with the library's sentence", async () => {
    // Typed in the middle, the caret stays where the user typed.
    const underlying = s.field("Underlying");
    await underlying.fill("SPXW");
    await underlying.evaluate((input) => input.setSelectionRange(2, 2));
    await bench.page.keyboard.type("qr");
    assert.equal(await underlying.inputValue(), "SPQRXW");
    assert.deepEqual(await underlying.evaluate((input) => [input.selectionStart, input.selectionEnd]), [4, 4]);
    await bench.screenshots("strategies-underlying-typed");
    await s.field("Underlying").fill("spx");
    assert.equal(await s.field("Underlying").inputValue(), "SPX");
    await s.field("Name").fill("   ");
    assert.equal(await s.title(), "Unnamed strategy");
    await s.button("Save strategy").click();
    await s.error().waitFor();
    assert.equal(await s.error().textContent(), "A strategy needs a name to be saved under.");
    assert.equal(await s.saved(), "2 saved");
    await bench.screenshot("strategies-unnamed");
    // The next save clears the line.
    await s.field("Name").fill("SPX condor");
    assert.equal(await saveAndRead(), "saved");
    assert.equal(await s.error().count(), 0);
    assert.deepEqual(bench.errors, []);
  });
});

describe("number fields show what the strategy holds", () => {
  let bench;
  let s;
  before(async () => ({ bench, s } = await openStrategies()));
  after(() => bench?.close());

  const capital = () => s.field("Starting capital");
  const maxOpen = () => s.field("Max open");
  const qty = () => s.legField(0, "Qty");
  /** The field's text, whether it is marked invalid, and its border's colour. */
  const shown = (field) =>
    field.evaluate((e) => [e.value, e.getAttribute("aria-invalid") === "true", getComputedStyle(e).borderTopColor]);
  const BAD = "rgb(201, 74, 59)";

  async function typeWhatIsNotUsed() {
    await capital().fill("abc");
    await maxOpen().fill("0");
    await qty().fill("abc");
  }

  async function expectStrategyValues() {
    assert.deepEqual((await shown(capital())).slice(0, 2), ["100000", false]);
    assert.deepEqual((await shown(maxOpen())).slice(0, 2), ["1", false]);
    assert.deepEqual((await shown(qty())).slice(0, 2), ["1", false]);
  }

  it("marks a text that cannot be read or breaks its minimum, in the theme's bad tone", async () => {
    await typeWhatIsNotUsed();
    assert.deepEqual(await shown(capital()), ["abc", true, BAD]);
    assert.deepEqual(await shown(maxOpen()), ["0", true, BAD]);
    assert.deepEqual(await shown(qty()), ["abc", true, BAD]);
    assert.notEqual((await shown(s.field("Commission per contract")))[2], BAD);
    await bench.screenshot("strategies-invalid-fields");
  });

  it("shows the strategy's values again after New", async () => {
    const question = nextDialog(bench.page, true);
    await s.button("New").click();
    await question;
    await bench.page.waitForFunction(() => !document.querySelector(".section [aria-invalid]"));
    await expectStrategyValues();
  });

  it("shows the strategy's values again when a saved one is opened, and says saved of what they show", async () => {
    await s.button("Save strategy").click();
    await s.section.locator(".strip .fact", { hasText: "Library" }).getByText("1 saved").waitFor();
    await s.field("Name").fill("Second");
    await s.button("Save strategy").click();
    await s.section.locator(".strip .fact", { hasText: "Library" }).getByText("2 saved").waitFor();
    await typeWhatIsNotUsed();
    // Nothing typed was taken into the strategy, so it is still the saved one; the fields
    // say which of their texts are not used.
    assert.equal(await s.state(), "saved");
    assert.equal(await s.section.locator("[aria-invalid=true]").count(), 3);
    await s.library().selectOption("0DTE iron condor");
    await s.section.locator(".strip-title", { hasText: "0DTE iron condor" }).waitFor();
    await expectStrategyValues();
    assert.equal(await s.state(), "saved");
  });

  it("shows the default strike once it arrives over text that cannot be read", async () => {
    await s.legField(0, "Value").fill("abc");
    assert.equal(await s.legField(0, "Value").getAttribute("aria-invalid"), "true");
    await s.legField(0, "Strike by").selectOption({ label: "strike price" });
    await valueShown(bench.page, 0, "Value", "4700");
    assert.equal(await s.legField(0, "Value").getAttribute("aria-invalid"), null);
    // A valid text as typed is what is saved, and the State line says so.
    await s.legField(0, "Value").fill("4712.5");
    await s.button("Save strategy").click();
    await bench.page.waitForFunction(() => !document.querySelector(".section .strip .run")?.disabled);
    assert.equal(await s.state(), "saved");
    assert.equal(await s.legField(0, "Value").inputValue(), "4712.5");
    assert.deepEqual(libraryFile(bench)[0].legs[0].strike, { mode: "absolute", value: 4712.5 });
    assert.deepEqual(bench.errors, []);
  });

  it("marks whole numbers past what the engine holds and never sends them: a save, a run and a load go through", async () => {
    const { page } = bench;
    const tooLarge = [qty(), s.legField(0, "DTE"), maxOpen(), s.field("At DTE"), s.section.getByRole("textbox", { name: "Contracts", exact: true })];
    for (const field of tooLarge) await field.fill("5000000000");
    for (const field of tooLarge) assert.deepEqual(await shown(field), ["5000000000", true, BAD]);
    // The largest value the engine holds is taken.
    await s.field("Max days held").fill("4294967295");
    assert.equal(await s.field("Max days held").getAttribute("aria-invalid"), null);
    for (const width of [960, 1280]) {
      await page.setViewportSize({ width, height: 800 });
      await s.block("Legs").scrollIntoViewIfNeeded();
      await bench.screenshot(`strategies-past-u32-${width}`);
    }
    await s.button("Save strategy").click();
    await page.waitForFunction(() => !document.querySelector(".section .strip .run")?.disabled);
    assert.equal(await s.error().count(), 0);
    const saved = libraryFile(bench).find((x) => x.name === "0DTE iron condor");
    assert.deepEqual(
      [saved.legs[0].quantity, saved.legs[0].dte_override, saved.entry.max_concurrent, saved.exit.at_dte, saved.sizing, saved.exit.max_days_in_trade],
      [1, null, 1, null, { mode: "contracts", value: 1 }, 4_294_967_295],
    );

    await page.getByRole("button", { name: "Backtests", exact: true }).click();
    const backtests = page.locator(".section:not([hidden])");
    await backtests.getByRole("button", { name: "Run backtest" }).click();
    await backtests.locator(".stats").waitFor();
    assert.equal(await backtests.locator(".error").count(), 0);

    // Data's Max DTE alike: the load is sent with the value the field holds, and its
    // refusal is the cache's (nothing is cached here), never the reader's.
    await page.getByRole("button", { name: "Data", exact: true }).click();
    const data = page.locator(".section:not([hidden])");
    const maxDte = data.locator("label.field", { hasText: "Max DTE" }).locator("input");
    await maxDte.fill("5000000000");
    assert.deepEqual(await shown(maxDte), ["5000000000", true, BAD]);
    await data.getByRole("button", { name: "Cached only" }).click();
    await data.getByRole("button", { name: "Load chain" }).click();
    const refusal = data.locator(".block", { hasText: "Window" }).locator(".error");
    await refusal.waitFor();
    assert.doesNotMatch(await refusal.textContent(), /u32|invalid args|expected/);
    await bench.screenshot("data-max-dte-past-u32");
    assert.deepEqual(bench.errors, []);
  });
});

describe("a hand-edited library", () => {
  it("shows its names and its reader's error as text, never as markup", async () => {
    const bench = await openShell();
    try {
      const s = screen(bench.page);
      const library = join(bench.host.dataDir, "strategies.json");
      const spec = (await bench.call("default_strategy")).value;
      // The page keeps nothing, so a reload reads the file as a new start would.
      writeFileSync(library, JSON.stringify([{ ...spec, name: "<b>bold</b>" }]));
      await bench.page.reload();
      await s.section.locator(".strip .fact", { hasText: "Library" }).getByText("1 saved").waitFor();
      const question = nextDialog(bench.page, true);
      await s.library().selectOption("<b>bold</b>");
      await question;
      assert.equal(await s.title(), "<b>bold</b>");
      assert.equal(await s.section.locator("b").count(), 0);

      writeFileSync(library, '[{"name": "<i>x</i>"}]');
      await bench.page.reload();
      await s.error().waitFor();
      const text = await s.error().textContent();
      assert.match(text, /^strategies\.json is not readable as strategies \(.+\)\.$/);
      assert.equal(await s.section.locator("p.error i").count(), 0);
      await bench.screenshot("strategies-unreadable-library");
      assert.deepEqual(bench.errors, []);
    } finally {
      await bench.close();
    }
  });
});
