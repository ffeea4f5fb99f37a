// The interface tests' bench: one place that starts the browser test host
// (testing/browser_host) and headless Chromium (Debian's package, never a downloaded
// browser), with helpers to call commands the way the page does and to write screenshots.
//
//   const bench = await openShell();           // host + browser + the page, shell shown
//   const screen = await bench.tab("Data");     // the Data tab shown, its section
//   const answer = await bench.call("engine_version");   // {ok, value} as the page sees it
//   await bench.screenshot("data-screen");     // <out>/data-screen.png: open it and look
//   const other = await showShell(bench.browser, await startHost({ env }));  // one more host
//   await bench.host.holdReadBack();           // the next load waits before its read-back
//   await bench.close();
//
// Environment: QUANDREL_BROWSER_HOST (the test host program; the build passes it),
// QUANDREL_CHROMIUM (default /usr/bin/chromium), QUANDREL_UI_OUT (the screenshots'
// folder; default ui/e2e/out).
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const outDir = process.env.QUANDREL_UI_OUT ?? join(here, "out");

/** Starts the test host on a fresh data folder (or `dataDir`), with its options `args`
 *  (testing/browser_host/main.cpp) and this process's environment (or `env`); resolves
 *  once it listens. */
export async function startHost({ dataDir, args = [], env } = {}) {
  const program = process.env.QUANDREL_BROWSER_HOST;
  if (!program) throw new Error("QUANDREL_BROWSER_HOST names no test host program");
  const ownDir = dataDir === undefined;
  const dir = dataDir ?? mkdtempSync(join(tmpdir(), "quandrel-e2e-"));
  const child = spawn(program, [...args, dir], { stdio: ["pipe", "pipe", "inherit"], env });
  const printed = [];
  // The control lines sent and not yet answered, in order: each is answered by one line.
  const unanswered = [];
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on("line", (line) => {
      const control = unanswered[0];
      if (control && (line === `ok ${control.line}` || line === `refused ${control.line}`)) {
        unanswered.shift();
        return line.startsWith("ok ") ? control.resolve() : control.reject(new Error(`the test host refused "${control.line}"`));
      }
      if (printed.push(line) === 1) resolve(line);
    });
    child.once("exit", (code) => reject(new Error(`the test host ended (${code}) before it listened`)));
    child.once("error", reject);
  });
  /** Sends a control line; resolves once the host has acted on it. */
  const control = (line) =>
    new Promise((resolve, reject) => {
      unanswered.push({ line, resolve, reject });
      child.stdin.write(`${line}\n`);
    });
  return {
    url,
    dataDir: dir,
    /** The save dialog answers `path` from now on; with no path, it is dismissed. */
    saveDialogAnswers: (path) => control(path === undefined ? "save-dismiss" : `save ${path}`),
    /** Loads count on `bytes` of free memory from now on; with none, on the system's. */
    stateMemory: (bytes) => control(`memory ${bytes ?? "system"}`),
    /** From now on a load that reaches its read-back waits there, its reading message sent,
     *  until openReadBack(). */
    holdReadBack: () => control("hold-read-back"),
    openReadBack: () => control("open-read-back"),
    /** The lines the host, or a program it started, printed after its address. */
    printed: () => printed.slice(1),
    async stop() {
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.stdin.end();
      await ended;
      if (ownDir) rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Headless Chromium in US English, whatever the machine's locale. */
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.QUANDREL_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--lang=en-US", "--no-sandbox", "--disable-gpu"],
  });
}

/** The test host (with its options `args`), a browser and a page showing the shell (its
 *  tabs painted). `prepare` runs on the page before it loads (to route its WebSocket, say). */
export async function openShell({ prepare, dataDir, args } = {}) {
  const host = await startHost({ dataDir, args });
  const browser = await launchBrowser();
  const bench = await showShell(browser, host, { prepare });
  return {
    ...bench,
    browser,
    async close() {
      await browser.close();
      await host.stop();
    },
  };
}

/** A page of `browser` in a context of its own showing the shell of `host` (a started
 *  test host), with the helpers of openShell; close() closes the page's context and leaves
 *  the browser and the host running. */
export async function showShell(browser, host, { prepare } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await prepare?.(page);
  await page.goto(host.url);
  await page.getByRole("button", { name: "Strategies" }).waitFor();
  return {
    host,
    page,
    /** Errors the page threw; a test ends by checking there were none. */
    errors,
    /** Shows the tab `name`; answers its screen (the one section shown). */
    async tab(name) {
      await page.getByRole("button", { name, exact: true }).click();
      return page.locator(".section:not([hidden])");
    },
    /** Calls a command through the page's bridge: {ok: true, value} or {ok: false, error}. */
    call: (command, args = {}) =>
      page.evaluate(
        ([c, a]) =>
          window.__QUANDREL__.invoke(c, a).then(
            (value) => ({ ok: true, value }),
            (error) => ({ ok: false, error: error instanceof Error ? error.message : error }),
          ),
        [command, args],
      ),
    async screenshot(name) {
      mkdirSync(outDir, { recursive: true });
      const path = join(outDir, `${name}.png`);
      await page.screenshot({ path });
      return path;
    },
    /** Screenshots at the window's widest and narrowest, <name>-1280.png and <name>-960.png,
     *  after `settle` at each width (a hover to take again where the layout moved, say);
     *  the page is left 1280 px wide. */
    async screenshots(name, settle = async () => {}) {
      for (const width of [1280, 960]) {
        await page.setViewportSize({ width, height: 800 });
        await settle(width);
        await this.screenshot(`${name}-${width}`);
      }
      await page.setViewportSize({ width: 1280, height: 800 });
    },
    close: () => context.close(),
  };
}

/** Routes the page's IPC socket through `rewrite(command, answer)`, which may return a
 *  replacement answer ([after, ok, value], wire form) for the call of that command. */
export function rewriteAnswers(page, rewrite) {
  return page.routeWebSocket(/\/__quandrel\/ipc$/, (ws) => {
    const server = ws.connectToServer();
    const commands = new Map();
    ws.onMessage((message) => {
      const end = message.indexOf("\n");
      commands.set(message.slice(0, end), JSON.parse(message.slice(end + 1))[1]);
      server.send(message);
    });
    server.onMessage((message) => {
      const end = message.indexOf("\n");
      const id = message.slice(1, end);
      if (message[0] === "a" && commands.has(id)) {
        const replaced = rewrite(commands.get(id), JSON.parse(message.slice(end + 1)));
        commands.delete(id);
        if (replaced) return ws.send(`a${id}\n${JSON.stringify(replaced)}`);
      }
      ws.send(message);
    });
  });
}
