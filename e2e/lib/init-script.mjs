// Shared set-up of the initialisation-script tests: the script exactly as the executable carries it
// (from the build folder), and a recording stand-in for the runtime's bridge and for the page's own
// window.open and fetch, installed before the script so that it saves and wraps them.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD_DIR, openApp } from './browser.mjs';

export const SCRIPT = readFileSync(join(BUILD_DIR, 'page-scripts', 'init_script.js'), 'utf8');
export const FZ = SCRIPT.match(/var FZ = "([^"]*)";/)[1];
export const SITE = SCRIPT.match(/var SITE = "([^"]*)";/)[1];

// window.__calls: every bridge call [command, args]; window.__answer(command, args) decides the
// answer (default: resolves null). window.__opened / window.__fetched: calls that reached the
// page's own functions.
export const STAND_IN = `(() => {
  window.__calls = [];
  window.__answer = null;
  window.__QUARN__ = { invoke(c, a) {
    window.__calls.push([c, JSON.parse(JSON.stringify(a))]);
    return window.__answer ? window.__answer(c, a) : Promise.resolve(null);
  } };
  window.__opened = [];
  window.open = function (...args) { window.__opened.push(args.map(String)); return 'own window'; };
  window.__fetched = [];
  window.fetch = function (input, init) {
    window.__fetched.push([typeof input === 'string' ? input : input.url, init ? init.method || null : null]);
    return Promise.resolve(new Response('own fetch'));
  };
})();`;

// Opens `path` of the server in a fresh context with the stand-in and the script at document start.
// `before` runs ahead of the stand-in, `scripts` replaces the one copy of the script.
export function openWith(browser, server, path, {
  width = 1440, height = 900, before = [], scripts = [SCRIPT], standIn = true, clock = null, storage = null,
} = {}) {
  return openApp(browser, server, {
    width, height, timezoneId: 'Europe/Berlin', locale: 'de-DE', acceptDownloads: true, storage, path,
    initScripts: [...before, ...(standIn ? [STAND_IN] : []), ...scripts].map((content) => ({ content })),
    clock: clock && { at: clock.time, onPage: true },
  });
}

export const calls = (page) => page.evaluate(() => window.__calls);
