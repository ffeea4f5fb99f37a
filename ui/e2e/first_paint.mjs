// The first-paint measurement behind the benchmark ui/first_paint (bench/ui_bench.cpp):
// starts the browser test host and headless Chromium once, then answers each line read
// from standard input ("shell" or "blank") with one line: the seconds, as the page's own
// clock counts them from the start of its navigation, until the frame that shows the
// shell's five tabs ("shell": the first frame after they entered the document) or the
// test host's blank page ("blank": the first frame after it loaded) has been painted: the
// task that a frame's animation callback posts runs once that frame's style, layout and
// paint are done, so the shell's first layout counts too. Each navigation opens a fresh
// page.
//
// Both pages report their time themselves, through a console message, so nothing of the
// browser driver runs in the page while it is measured: a polling wait would evaluate the
// driver's own script in the shell's page during its start-up, and not in the blank's,
// and count that against the shell.
import { createInterface } from "node:readline";
import { launchBrowser, startHost } from "./harness.mjs";

const SHOWN = "quandrel-first-paint ";

const host = await startHost();
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
await context.addInitScript((shown) => {
  const report = () =>
    requestAnimationFrame(() => setTimeout(() => console.debug(shown + performance.now())));
  if (location.pathname.endsWith("/blank.html")) {
    addEventListener("load", report, { once: true });
    return;
  }
  new MutationObserver((_, observer) => {
    if (document.querySelectorAll(".tabs .tab").length === 5) {
      observer.disconnect();
      report();
    }
  }).observe(document, { childList: true, subtree: true });
}, SHOWN);

async function navigate(kind) {
  const page = await context.newPage();
  const shown = page.waitForEvent("console", (m) => m.text().startsWith(SHOWN));
  const path = kind === "shell" ? "/" : "/__quandrel/blank.html";
  await page.goto(new URL(path, host.url).href, { waitUntil: "commit" });
  const ms = Number((await shown).text().slice(SHOWN.length));
  await page.close();
  return ms / 1000;
}

console.log("ready");
for await (const line of createInterface({ input: process.stdin })) {
  if (line !== "shell" && line !== "blank") break;
  console.log(String(await navigate(line)));
}
await browser.close();
await host.stop();
