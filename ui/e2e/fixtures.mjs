// The world outside the program for the browser runs (testing/ui_fixtures): a fake
// ThetaData Terminal, a fake Databento API and an HTTPS release server, all on 127.0.0.1,
// in one helper process driven by control lines.
//
//   const world = await startFixtures();
//   await world.control("seed", dataDir, "2024-03-04", "2024-03-08");   // {error, days}
//   world.hostArgs(installPath)    // the test host's options that point it at them
//   await world.stop();
//
// Environment: QUANDREL_UI_FIXTURES (the helper program; the build passes it).
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export async function startFixtures() {
  const program = process.env.QUANDREL_UI_FIXTURES;
  if (!program) throw new Error("QUANDREL_UI_FIXTURES names no fixtures program");
  const child = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const ended = new Promise((resolve) => child.once("exit", resolve));
  async function next() {
    const { value, done } = await Promise.race([
      lines.next(),
      ended.then((code) => {
        throw new Error(`the fixtures program ended (${code})`);
      }),
    ]);
    if (done) throw new Error("the fixtures program closed its output");
    return JSON.parse(value);
  }
  const ready = await next();
  let queue = Promise.resolve();
  return {
    ...ready,
    /** Sends one control line; resolves with its answer, throwing on an error. */
    control(...words) {
      const answer = queue.then(async () => {
        child.stdin.write(`${words.join(" ")}\n`);
        const reply = await next();
        if (reply.error !== null) throw new Error(`${words[0]}: ${reply.error}`);
        return reply;
      });
      queue = answer.catch(() => {});
      return answer;
    },
    /** The test host's options: the fakes as the vendors, and the release server as the
     *  updater's, replacing `installPath`. */
    hostArgs(installPath) {
      const args = ["--terminal", ready.terminal, "--databento", ready.databento];
      if (installPath !== undefined) {
        args.push("--updates", ready.endpoint, ready.ca, ready.pubkey, installPath);
      }
      return args;
    },
    async stop() {
      child.stdin.end();
      await ended;
    },
  };
}
