// Helpers of the Today and nutrition page tests: a state document with a finished setup, a fixed
// wall clock, and readers of the stored document.
import { openApp } from './browser.mjs';

export const STORE = 'quarnfit.v2';

// 80 kg man, goal "lose" 0.5 kg: target 1900 kcal, protein 160 g, fat 59 g, carbohydrate 182 g,
// water 2750 ml (11 glasses). Training 3 days (Mon, Wed, Fri), 45 minutes.
export function doc(extra = {}) {
  return {
    v: 2,
    profile: { sex: 'm', age: 30, height: 180, weight: 80, waist: 0, activity: 1.375, freq: 1, limits: [],
      goal: 'lose', target: 75, rate: 0.5, startWeight: 80, startDate: '2026-03-01' },
    train: { level: 1, days: 3, place: 'g', minutes: 45, seed: 0 },
    diary: {}, weights: [{ d: '2026-03-09', kg: 80 }], custom: [], credit: true, ...extra,
  };
}

// Opens the page at a fixed local time (TZ of the browser is the test's); timers keep running.
export async function openAt(browser, server, time, { document = doc(), width = 1440, height = 900, page: pageId, initScripts = [] } = {}) {
  const storage = { [STORE]: JSON.stringify(document) };
  if (pageId) storage[STORE + '.page'] = pageId;
  const context = await browser.newContext({ viewport: { width, height }, timezoneId: 'Europe/Berlin' });
  await context.clock.setFixedTime(new Date(time));
  await context.addInitScript((entries) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, storage);
  for (const script of initScripts) await context.addInitScript(script);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`${server.url}/quarn-fit/index.html`);
  return { context, page, errors };
}

export const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), STORE);
export const dayOf = async (page, k) => (await stored(page)).diary[k];

// Keeps the openApp signature at hand for tests that need no clock.
export { openApp };
