// The browser test host's own checks, from outside a browser: it answers only requests
// that name it as their host, gives the transport (which holds the run's key) only to its
// own page, opens the page's IPC socket only for its own origin, and closes a socket whose
// first request lacks the run's key.
import assert from "node:assert/strict";
import { connect } from "node:net";
import { after, before, describe, it } from "node:test";
import { startHost } from "./harness.mjs";

/** Sends `head` (a request head) and resolves with everything the host sent until it
 *  closed the connection, or what arrived within a second. */
function exchange(url, head, after = "") {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname);
    let got = Buffer.alloc(0);
    socket.on("data", (d) => {
      got = Buffer.concat([got, d]);
      if (after && got.includes("\r\n\r\n") && !socket.sentAfter) {
        socket.sentAfter = true;
        socket.write(after);
      }
    });
    socket.on("error", reject);
    socket.on("close", () => resolve(got));
    socket.write(head);
    setTimeout(() => socket.destroy(), 1000);
  });
}

function upgrade(url, { origin, host }) {
  return [
    `GET /__quandrel/ipc HTTP/1.1`,
    `Host: ${host}`,
    `Origin: ${origin}`,
    "Upgrade: websocket",
    "Connection: Upgrade",
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==",
    "Sec-WebSocket-Version: 13",
    "",
    "",
  ].join("\r\n");
}

/** A masked text frame, as a browser sends it. */
function clientFrame(text) {
  const payload = Buffer.from(text);
  const mask = Buffer.from([1, 2, 3, 4]);
  const masked = payload.map((b, i) => b ^ mask[i % 4]);
  return Buffer.concat([Buffer.from([0x81, 0x80 | payload.length]), mask, masked]);
}

describe("the browser test host", () => {
  let host;
  let self;
  before(async () => {
    host = await startHost();
    self = new URL(host.url).host;
  });
  after(() => host?.stop());

  it("serves the page with its policy to a request that names it", async () => {
    const got = String(await exchange(host.url, `GET / HTTP/1.1\r\nHost: ${self}\r\n\r\n`));
    assert.match(got, /^HTTP\/1\.1 200 /);
    assert.match(got, /Content-Security-Policy: default-src 'self'; script-src 'self' 'sha256-/);
    assert.match(got, /connect-src ws:\/\/127\.0\.0\.1:\d+\r\n/);
  });

  it("refuses a request for any other host name", async () => {
    const got = String(await exchange(host.url, `GET / HTTP/1.1\r\nHost: rebound.example:${new URL(host.url).port}\r\n\r\n`));
    assert.match(got, /^HTTP\/1\.1 403 /);
  });

  it("gives the transport only to its own page, never to a script of another site", async () => {
    const transport = (site) =>
      exchange(
        host.url,
        `GET /__quandrel/transport.js HTTP/1.1\r\nHost: ${self}\r\n${site ? `Sec-Fetch-Site: ${site}\r\n` : ""}\r\n`,
      ).then(String);
    // Another port of 127.0.0.1 is the same site, but not this page.
    for (const site of ["cross-site", "same-site", "none"]) {
      const got = await transport(site);
      assert.match(got, /^HTTP\/1\.1 403 /, site);
      assert.doesNotMatch(got, /ws:\/\//, site);
    }
    for (const site of ["same-origin", undefined]) {
      const got = await transport(site);
      assert.match(got, /^HTTP\/1\.1 200 /, String(site));
      assert.match(got, /ws:\/\/127\.0\.0\.1:\d+\/__quandrel\/ipc/, String(site));
    }
  });

  it("opens the IPC socket only for its own origin", async () => {
    const foreign = await exchange(host.url, upgrade(host.url, { host: self, origin: "http://evil.example" }));
    assert.match(String(foreign), /^HTTP\/1\.1 403 /);
    const own = await exchange(host.url, upgrade(host.url, { host: self, origin: `http://${self}` }));
    assert.match(String(own), /^HTTP\/1\.1 101 .*Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK\+xOo=/s);
  });

  it("closes the socket when the first request lacks the run's key", async () => {
    const request = `1\n${JSON.stringify(["not-the-key", "engine_version", "{}"])}`;
    const got = await exchange(host.url, upgrade(host.url, { host: self, origin: `http://${self}` }), clientFrame(request));
    const frames = got.subarray(got.indexOf("\r\n\r\n") + 4);
    // One close frame (opcode 8) with the policy-violation code 1008, and no answer.
    assert.deepEqual([...frames.subarray(0, 4)], [0x88, 2, 0x03, 0xf0]);
  });
});
