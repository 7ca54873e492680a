// Opens the application at a fixed local date and time (Europe/Berlin, fake clock installed and
// paused before the page's own script runs) with optional seeded storage, for the wizard and profile tests.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ARTIFACTS } from './browser.mjs';

export const TODAY = '2025-03-07';
export const STORE = 'quarnfit.v2';

export function profile(over = {}) {
  return {
    sex: 'm', age: 30, height: 180, weight: 80, waist: 0, activity: 1.375, freq: 1, limits: [],
    goal: 'lose', target: 75, rate: 0.5, startWeight: 80, startDate: '2025-02-01', ...over,
  };
}

export function doc(over = {}) {
  return {
    v: 2, profile: profile(), train: { level: 1, days: 3, place: 'g', minutes: 45, seed: 0 },
    diary: {}, weights: [], custom: [], credit: true, ...over,
  };
}

export async function openAt(browser, server, {
  width = 1440, height = 900, state = null, pageKey = null, time = `${TODAY}T10:00:00`,
} = {}) {
  const context = await browser.newContext({
    viewport: { width, height }, timezoneId: 'Europe/Berlin', locale: 'de-DE', acceptDownloads: true,
  });
  const entries = {};
  if (state) entries[STORE] = JSON.stringify(state);
  if (pageKey) entries[STORE + '.page'] = pageKey;
  // Seed once per tab, so a reload sees what the page itself stored.
  await context.addInitScript((e) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
  }, entries);
  const page = await context.newPage();
  // Frozen at the given instant: dates are fixed and no page timer runs unless a test advances it.
  const at = new Date(`${time}+01:00`);
  await page.clock.install({ time: new Date(at.getTime() - 60000) });
  await page.clock.pauseAt(at);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`${server.url}/quarn-fit/index.html`);
  return { context, page, errors };
}

// The stored state document, as the page last saved it.
export async function stored(page) {
  return page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), STORE);
}

export async function storedPageKey(page) {
  return page.evaluate((k) => localStorage.getItem(k + '.page'), STORE);
}

export async function shot(page, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, name), fullPage: true });
}

// A field edit the way a user types: the field is emptied, then the text arrives key by key,
// each key one input event.
export async function typeInto(page, sel, text) {
  await page.fill(sel, '');
  await page.locator(sel).pressSequentially(text);
}
