// Starting headless Chromium for the stock list page: the browser test and
// scripts/screenshot-page share this, so both run the same browser the same
// way. playwright-core comes from npm at the version of package-lock.json,
// installed once into a scratch folder; the browser is Debian's.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

// playwright-core, installed into npmDir from the lock file when missing or
// at another version.
export function loadPlaywright(npmDir) {
  fs.mkdirSync(npmDir, { recursive: true });
  const lock = fs.readFileSync(path.join(here, "package-lock.json"), "utf8");
  const wanted = JSON.parse(lock).packages["node_modules/playwright-core"].version;
  const installed = path.join(npmDir, "node_modules", "playwright-core", "package.json");
  const have = fs.existsSync(installed) ? JSON.parse(fs.readFileSync(installed, "utf8")).version : null;
  if (have !== wanted) {
    fs.copyFileSync(path.join(here, "package.json"), path.join(npmDir, "package.json"));
    fs.writeFileSync(path.join(npmDir, "package-lock.json"), lock);
    execFileSync("npm", ["ci", "--no-audit", "--no-fund", "--ignore-scripts"], { cwd: npmDir, stdio: "inherit" });
  }
  return createRequire(path.join(npmDir, "package.json"))("playwright-core");
}

// A headless browser context with its own profile folder. Every request that
// leaves the local machine (file: and 127.0.0.1 are allowed) is refused and
// its address passed to onForeignRequest.
export async function launchLocalBrowser({ npmDir, profile, locale = "en-US", viewport, onForeignRequest }) {
  const { chromium } = loadPlaywright(npmDir);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    locale,
    ...(viewport ? { viewport } : {}),
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === "file:" || url.hostname === "127.0.0.1") return route.continue();
    if (onForeignRequest) onForeignRequest(url.href);
    return route.abort();
  });
  return context;
}
