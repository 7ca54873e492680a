// Shared harness of the browser tests: the built bundle served from a loopback server and Debian's
// Chromium driven by playwright-core (never a downloaded browser).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { ARTIFACTS, BUILD_DIR, ROOT } from './app.mjs';
import { STORE, PAGE_KEY } from './store.mjs';

export { ARTIFACTS, BUILD_DIR, ROOT };
export const BUNDLE_DIR = join(BUILD_DIR, 'bundle');

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.woff': 'font/woff', '.ico': 'image/x-icon',
};

// Serves a folder on 127.0.0.1 with an ephemeral port. Paths never leave the folder.
export async function serveDir(dir = BUNDLE_DIR) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
      if (!file.startsWith(root + '/')) throw new Error('outside');
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((ok) => server.close(ok)) };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-quic'],
  });
}

// One fresh page of the application in a fresh context, so local storage starts empty unless the
// seed fills it before the page's own script runs.
//  - width, height: the viewport; timezoneId, locale, acceptDownloads: passed to the context as given.
//  - storage: local storage entries; state (a document or its text) and pageKey add the stored
//    document and the stored page. Seeded once per tab, so a reload sees what the page itself stored.
//  - clock: a fake clock, installed before the page's script runs.
//      at: the wall clock it starts at; fixed: the time stands still at `at` while timers run;
//      onPage: installed on the page, after the init scripts, instead of on the context;
//      pauseAt: the instant it pauses at, before the page loads or, with pauseAfterLoad, after it
//      (the timers due until then run).
//  - initScripts: further scripts at document start, after the seed.
//  - path: what to open on the server.
export async function openApp(browser, server, {
  width = 1440, height = 900, timezoneId, locale, acceptDownloads,
  storage = null, state = null, pageKey = null, clock = null, initScripts = [], path = '/quarn-fit/index.html',
} = {}) {
  const options = { viewport: { width, height } };
  if (timezoneId !== undefined) options.timezoneId = timezoneId;
  if (locale !== undefined) options.locale = locale;
  if (acceptDownloads !== undefined) options.acceptDownloads = acceptDownloads;
  const context = await browser.newContext(options);
  if (clock && !clock.onPage) {
    if (clock.fixed) await context.clock.setFixedTime(clock.at);
    else await context.clock.install({ time: clock.at });
  }
  let seed = storage;
  if (state !== null || pageKey) {
    seed = { ...storage };
    if (state !== null) seed[STORE] = typeof state === 'string' ? state : JSON.stringify(state);
    if (pageKey) seed[PAGE_KEY] = pageKey;
  }
  if (seed) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, seed);
  }
  for (const s of initScripts) await context.addInitScript(s);
  const page = await context.newPage();
  if (clock && clock.onPage) await page.clock.install({ time: clock.at });
  if (clock && clock.pauseAt !== undefined && !clock.pauseAfterLoad) await page.clock.pauseAt(clock.pauseAt);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(server.url + path);
  if (clock && clock.pauseAt !== undefined && clock.pauseAfterLoad) await page.clock.pauseAt(clock.pauseAt);
  return { context, page, errors };
}

// The stored state document, as the page last saved it (null when there is none), and its text.
export const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), STORE);
export const storedText = (page) => page.evaluate((k) => localStorage.getItem(k), STORE);

export const storedPageKey = (page) => page.evaluate((k) => localStorage.getItem(k), PAGE_KEY);

// The text of the toast while it shows (null otherwise), and the toast put away before the next one.
export const toastText = (page) => page.evaluate(() => document.querySelector('#toast.on')?.textContent ?? null);
export const hideToast = (page) => page.evaluate(() => document.getElementById('toast')?.classList.remove('on'));
