// Shared set-up of the page tests: a static server for frontend/, headless Chromium, and a
// scripted stand-in for the shell's global object that records every call.

import { after, before } from "node:test";
import { createServer } from "node:http";
import { readFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const frontendDir = path.resolve(here, "../../frontend");
export const resultsDir = path.join(here, "test-results");

const contentTypes = {
  ".html": "text/html",
  ".css": "text/css",
  ".js": "text/javascript",
  ".png": "image/png",
  ".ico": "image/vnd.microsoft.icon",
};

const chromiumFlags = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Serves the page's folder on 127.0.0.1, the query string ignored, and remembers every path asked for.
export async function startStaticServer() {
  const requested = [];
  const server = createServer(async (req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    requested.push(urlPath);
    const file = path.normalize(path.join(frontendDir, urlPath));
    const type = contentTypes[path.extname(file)];
    if (!file.startsWith(frontendDir + path.sep) || !type) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    requested,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Runs in the page before its script: the shell's global object, driven by a script of replies.
// A reply is { value }, { error }, { hold: true } (settled later by the test) or has a `delay`
// in milliseconds; a list of replies is used in turn, its last entry for every later call.
function installScriptedBridge(initial) {
  const bridge = {
    calls: [],
    script: initial.script ?? {},
    pending: [],
    listeners: [],
    opened: [],
    openUrlFails: initial.openUrlFails ?? false,
  };
  const nextReply = (command) => {
    const entry = bridge.script[command];
    if (Array.isArray(entry)) return entry.length > 1 ? entry.shift() : entry[0];
    return entry ?? { value: null };
  };
  bridge.emit = (name, payload) => {
    for (const listener of bridge.listeners) {
      if (listener.name === name) listener.handler({ event: name, payload });
    }
  };
  // Settles a held call of `command`: the oldest, or with `nth` the nth held one (0 the oldest,
  // -1 the newest).
  const held = (command) => bridge.pending.filter((p) => p.command === command);
  bridge.heldCount = (command) => held(command).length;
  bridge.release = (command, outcome, nth = 0) => {
    const pending = held(command).at(nth);
    if (!pending) throw new Error(`no pending ${command} at ${nth}`);
    bridge.pending.splice(bridge.pending.indexOf(pending), 1);
    if ("error" in outcome) pending.reject(outcome.error);
    else pending.resolve(outcome.value);
  };
  window.__bridge = bridge;
  window.__QUORVIN__ = {
    core: {
      invoke(command, args) {
        bridge.calls.push({ command, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
        const reply = nextReply(command);
        return new Promise((resolve, reject) => {
          const settle = () => ("error" in reply ? reject(reply.error) : resolve(structuredClone(reply.value)));
          if (reply.hold) bridge.pending.push({ command, resolve, reject });
          else if (reply.delay) setTimeout(settle, reply.delay);
          else settle();
        });
      },
    },
    event: {
      listen(name, handler) {
        bridge.listeners.push({ name, handler });
        return Promise.resolve(() => {});
      },
    },
    opener: {
      openUrl(url) {
        bridge.opened.push(url);
        return bridge.openUrlFails ? Promise.reject(`Not allowed to open url ${url}`) : Promise.resolve();
      },
    },
  };
}

// A fontconfig file that leaves Chromium DejaVu alone, as on a bare Debian 12.
export const dejavuOnlyFonts = path.join(here, "fontconfig", "dejavu-only.conf");

// One browser and one static server for every test of a file. `fontconfigFile` replaces the
// machine's font configuration for that browser.
export function usePageHarness({ fontconfigFile } = {}) {
  const harness = { browser: null, server: null, contexts: [] };
  before(async () => {
    harness.server = await startStaticServer();
    const env = fontconfigFile ? { ...process.env, FONTCONFIG_FILE: fontconfigFile } : process.env;
    harness.browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumFlags, env });
    await mkdir(resultsDir, { recursive: true });
  });
  after(async () => {
    await harness.browser?.close();
    await harness.server?.close();
  });

  // Opens the page. With `script` the scripted bridge is installed; without it the page runs
  // in preview mode. Requests that would leave 127.0.0.1 are answered here and recorded.
  harness.open = async ({ script, openUrlFails, viewport = { width: 1280, height: 760 }, clock, waitForRender = true } = {}) => {
    const context = await harness.browser.newContext({ viewport });
    const external = [];
    await context.route((url) => url.hostname !== "127.0.0.1", (route) => {
      const request = route.request();
      external.push({ url: request.url(), referer: request.headers().referer ?? null });
      route.fulfill({ status: 200, contentType: "text/html", body: "<title>outside</title>" });
    });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (err) => errors.push(err));
    if (clock) await page.clock.install();
    if (script) await page.addInitScript(installScriptedBridge, { script, openUrlFails });
    await page.goto(`${harness.server.origin}/index.html`);
    if (waitForRender) await waitForRender_(page);
    return { page, context, external, errors };
  };
  return harness;
}

// The first render has run once the footer shows the versions.
async function waitForRender_(page) {
  await page.waitForFunction(() => document.getElementById("version-label").textContent.includes(" - Client "));
}
export { waitForRender_ as waitForRender };

export async function bridgeCalls(page, command) {
  return page.evaluate((cmd) => window.__bridge.calls.filter((c) => !cmd || c.command === cmd), command);
}

export async function countCalls(page, command) {
  return (await bridgeCalls(page, command)).length;
}

// Waits until `command` has been called more than `already` times; returns the latest call.
export async function nextCall(page, command, already) {
  await page.waitForFunction(
    ([cmd, n]) => window.__bridge.calls.filter((c) => c.command === cmd).length > n, [command, already]);
  const calls = await bridgeCalls(page, command);
  return calls[calls.length - 1];
}

export async function setReply(page, command, reply) {
  await page.evaluate(([cmd, r]) => { window.__bridge.script[cmd] = r; }, [command, reply]);
}

export async function release(page, command, outcome, nth = 0) {
  await page.evaluate(([cmd, o, n]) => window.__bridge.release(cmd, o, n), [command, outcome, nth]);
}

// How many calls of `command` are held, waiting for the test to settle them.
export async function heldCount(page, command) {
  return page.evaluate((cmd) => window.__bridge.heldCount(cmd), command);
}

// Waits until exactly `count` calls of `command` are held.
export async function waitForHeld(page, command, count) {
  await page.waitForFunction(([cmd, n]) => window.__bridge.heldCount(cmd) === n, [command, count]);
}

export async function emit(page, name, payload) {
  await page.evaluate(([n, p]) => window.__bridge.emit(n, p), [name, payload]);
}

export async function text(page, selector) {
  return page.locator(selector).textContent();
}

// Lets the page's pending promises and renders run: a few turns of its task queue, through a
// message channel so that it also works while the page's timers are faked.
export async function settle(page) {
  await page.evaluate(async () => {
    for (let turn = 0; turn < 3; turn += 1) {
      await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    }
  });
}

export function screenshotPath(name) {
  return path.join(resultsDir, `${name}.png`);
}
