// The interface build: exactly five files (the page, one script, one stylesheet and the two
// latin fonts), named with a content hash, into dist/. Nothing is inlined into the page, so
// the content-security policy (scripts from the program only) holds.
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// "source-sans-3-latin-wght-normal.woff2" is stored as "source-sans-3-latin-<hash>.woff2".
function assetName(info: { names?: string[]; name?: string }): string {
  const name = info.names?.[0] ?? info.name ?? "";
  return name.endsWith(".woff2")
    ? `assets/${name.replace(/-wght-normal\.woff2$/, "")}-[hash][extname]`
    : "assets/[name]-[hash][extname]";
}

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: { output: { assetFileNames: assetName } },
  },
  test: {
    include: ["src/**/*.test.{ts,tsx}", "test/**/*.test.ts"],
    environment: "node",
    // A test that renders a screen in happy-dom takes seconds on a loaded machine (the
    // shared build machine, a 2-core CI runner); five would fail it for its machine.
    testTimeout: 30_000,
  },
});
