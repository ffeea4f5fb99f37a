import { createRoot } from "react-dom/client";
import "../theme.css";
import { hostBridge } from "../lib/bridge";
import { Shell } from "./Shell";

// Decided once: inside the host the bridge is injected before this script runs.
const inHost = hostBridge() !== undefined;

createRoot(document.getElementById("root")!).render(<Shell inHost={inHost} />);
