// The first-paint measurement behind the benchmark ui/first_paint (bench/ui_bench.cpp):
// starts the browser test host and headless Chromium once, then answers each line read
// from standard input ("shell" or "blank") with one line: the seconds, as the page's own
// clock counts them from the start of its navigation, until the shell's five tabs were
// painted ("shell"; the frame after they entered the document) or until the test host's
// blank page had loaded ("blank"). Each navigation opens a fresh page.
import { createInterface } from "node:readline";
import { launchBrowser, startHost } from "./harness.mjs";

const host = await startHost();
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
await context.addInitScript(() => {
  new MutationObserver((_, observer) => {
    if (document.querySelectorAll(".tabs .tab").length === 5) {
      observer.disconnect();
      requestAnimationFrame(() => (window.__tabsPainted = performance.now()));
    }
  }).observe(document, { childList: true, subtree: true });
});

async function navigate(kind) {
  const page = await context.newPage();
  let ms;
  if (kind === "shell") {
    await page.goto(host.url, { waitUntil: "commit" });
    ms = await (await page.waitForFunction(() => window.__tabsPainted)).jsonValue();
  } else {
    await page.goto(new URL("/__quandrel/blank.html", host.url).href, { waitUntil: "load" });
    ms = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
  }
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
