// The measurement behind the benchmark ui/progress_messages (bench/ui_bench.cpp): starts
// the browser test host and headless Chromium once, then answers each line read from
// standard input ("run") with one line of four numbers: the seconds, by the page's clock,
// from handing the bridge the first of 20,000 progress messages of a load until the Data
// screen has painted the last one; the animation frames in that time; the times the
// progress line was rendered; and the most renders within one frame.
//
// Each run opens a fresh page, starts a load from the cache and holds its load_chain
// request back from the host (the page's socket is routed), then hands the page's bridge
// the load's messages as the host's transport does: in batches (100 messages each, one
// socket message per batch, each its own task), through the bridge's receive entry. The
// load is then answered as stopped.
import { createInterface } from "node:readline";
import { launchBrowser, startHost } from "./harness.mjs";

const MESSAGES = 20000;
const PER_BATCH = 100;

const host = await startHost();
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });

async function run() {
  const page = await context.newPage();
  let loadRequest;
  const held = new Promise((resolve) => (loadRequest = resolve));
  let toPage;
  await page.routeWebSocket(/\/__quandrel\/ipc$/, (ws) => {
    const server = ws.connectToServer();
    toPage = (text) => ws.send(text);
    ws.onMessage((message) => {
      const end = message.indexOf("\n");
      const [, command, args] = JSON.parse(message.slice(end + 1));
      if (command === "load_chain") return loadRequest({ id: message.slice(0, end), channel: args.onProgress });
      server.send(message);
    });
    server.onMessage((message) => ws.send(message));
  });
  await page.goto(host.url);
  await page.getByRole("button", { name: "Data" }).click();
  const screen = page.locator(".section:not([hidden])");
  await screen.getByRole("button", { name: "Cached only" }).click();
  await screen.getByRole("button", { name: "Load chain" }).click();
  const { id, channel } = await held;
  const channelId = Number(String(channel).split(":")[1]);

  const figures = await page.evaluate(
    async ([channelId, messages, perBatch]) => {
      const batches = [];
      for (let first = 1; first <= messages; first += perBatch) {
        const items = [];
        for (let done = first; done < first + perBatch && done <= messages; done++) {
          items.push(channelId, { days_done: done, days_total: messages, date: 19800 + (done % 400) });
        }
        batches.push(JSON.stringify(items));
      }
      // Every render of the progress line, by the frame it happened in.
      let frame = 0;
      let counting = true;
      const tick = () => {
        frame += 1;
        if (counting) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      const renders = new Map();
      const line = document.querySelector(".section:not([hidden]) .load");
      new MutationObserver(() => renders.set(frame, (renders.get(frame) ?? 0) + 1)).observe(line, {
        childList: true,
        subtree: true,
        characterData: true,
        attributes: true,
      });
      const nextTask = () =>
        new Promise((resolve) => {
          const { port1, port2 } = new MessageChannel();
          port1.onmessage = resolve;
          port2.postMessage(null);
        });

      const last = `${messages} of ${messages} days`;
      const start = performance.now();
      const firstFrame = frame;
      for (let seq = 1; seq <= batches.length; seq++) {
        window.__QUANDREL_RECEIVE__(seq, batches[seq - 1]);
        await nextTask();
      }
      while (!line.textContent.startsWith(last)) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      // Painted in the frame that follows the render.
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const seconds = (performance.now() - start) / 1000;
      counting = false;
      const counts = [...renders.values()];
      return {
        seconds,
        frames: frame - firstFrame,
        renders: counts.reduce((a, b) => a + b, 0),
        most: Math.max(0, ...counts),
        batches: batches.length,
      };
    },
    [channelId, MESSAGES, PER_BATCH],
  );
  toPage(`a${id}\n${JSON.stringify([figures.batches, false, { error: "cancelled" }])}`);
  await page.getByRole("button", { name: "Load chain" }).waitFor();
  await page.close();
  return `${figures.seconds} ${figures.frames} ${figures.renders} ${figures.most}`;
}

console.log("ready");
for await (const line of createInterface({ input: process.stdin })) {
  if (line !== "run") break;
  console.log(await run());
}
await browser.close();
await host.stop();
