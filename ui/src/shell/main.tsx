import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../theme.css";
import { hostBridge } from "../lib/bridge";
import { Shell } from "./Shell";

// Decided once: inside the host the bridge is injected before this script runs.
const inHost = hostBridge() !== undefined;

// Rendered at once, in this task: there is no waiting screen.
const root = createRoot(document.getElementById("root")!);
flushSync(() => root.render(<Shell inHost={inHost} />));
