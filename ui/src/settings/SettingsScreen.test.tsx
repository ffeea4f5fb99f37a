// @vitest-environment happy-dom
// The Settings screen against answers the test decides: missing versions read "—", the
// offered version stays named while it installs, and a failed restart says so and keeps
// its button. The updater itself runs for real in the browser tests.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DownloadEvent } from "../lib/types";

const commands = vi.hoisted(() => ({
  priceOption: vi.fn(),
  appVersion: vi.fn(),
  checkForUpdate: vi.fn(),
  downloadAndInstall: vi.fn(),
  restart: vi.fn(),
}));
vi.mock("../lib/commands", () => commands);

import { SettingsScreen } from "./SettingsScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let unmount: () => void;

async function mount(props: { version: string | null; versionFailed: boolean }) {
  host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  await act(async () => root.render(<SettingsScreen {...props} />));
  unmount = () => act(() => root.unmount());
}

beforeEach(() => {
  for (const f of Object.values(commands)) f.mockReset().mockReturnValue(new Promise(() => {}));
});

afterEach(() => {
  unmount();
  host.remove();
});

const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent === text);
const cells = () => [...host.querySelectorAll("td")].map((td) => td.textContent);

describe("the Settings screen", () => {
  it("shows a failed version query as missing, not as pending", async () => {
    commands.appVersion.mockRejectedValueOnce("plug-in app is not registered");
    commands.priceOption.mockRejectedValueOnce({ error: "internal", detail: "worker ended" });
    await mount({ version: null, versionFailed: true });
    expect(host.querySelector(".fact-value")!.textContent).toBe("—");
    expect(cells().slice(0, 2)).toEqual(["Quandrel", "—"]);
    expect(host.querySelector(".error")!.textContent).toBe("Internal error (worker ended).");
    expect(host.textContent).not.toContain("Options engine");
  });

  it("names the offered version while it installs, and keeps the restart button when the restart fails", async () => {
    commands.appVersion.mockResolvedValueOnce("1.0.6");
    await mount({ version: "0.1.0", versionFailed: false });
    expect(cells()).toEqual(["Quandrel", "1.0.6", "Available", "not checked"]);

    commands.checkForUpdate.mockResolvedValueOnce({ version: "1.0.7" });
    await act(async () => button("Check for updates")!.click());
    let send!: (e: DownloadEvent) => void;
    let installed!: () => void;
    commands.downloadAndInstall.mockImplementationOnce((onEvent: (e: DownloadEvent) => void) => {
      send = onEvent;
      return new Promise((resolve) => (installed = () => resolve(null)));
    });
    await act(async () => button("Install 1.0.7")!.click());
    act(() => send({ event: "Started", data: { contentLength: null } }));
    act(() => send({ event: "Progress", data: { chunkLength: 2048 } }));
    expect(cells()[3]).toBe("1.0.7");
    expect(host.querySelector(".updates-actions")!.textContent).toBe("Check for updatesDownloading 2.0 KB");
    expect(button("Check for updates")!.disabled).toBe(true);

    await act(async () => installed());
    expect(cells()[3]).toBe("1.0.7");
    commands.restart.mockRejectedValueOnce("cannot restart: Permission denied");
    await act(async () => button("Restart to finish")!.click());
    expect(host.querySelector(".error")!.textContent).toBe(
      "Could not restart (Permission denied). Quit and reopen Quandrel to finish the update.",
    );
    expect(button("Restart to finish")!.disabled).toBe(false);
  });
});
