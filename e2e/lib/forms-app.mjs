// Opens the application at a fixed local date and time (Europe/Berlin, fake clock installed and
// paused before the page's own script runs) with optional seeded storage (`storage` holds further keys),
// for the wizard and profile tests.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ARTIFACTS, openApp, stored, storedPageKey } from './browser.mjs';
import { profile as baseProfile, doc as baseDoc } from './docs.mjs';

export const TODAY = '2025-03-07';
export { stored, storedPageKey };

// The shared setup, started on 1 February 2025 with the target at 75 kg.
export const profile = (over = {}) => baseProfile({ target: 75, startDate: '2025-02-01', ...over });

export const doc = ({ profile: p = {}, ...over } = {}) => baseDoc({ profile: p && profile(p), ...over });

export function openAt(browser, server, {
  width = 1440, height = 900, state = null, pageKey = null, storage = {}, time = `${TODAY}T10:00:00`,
} = {}) {
  // Frozen at the given instant: dates are fixed and no page timer runs unless a test advances it.
  const at = new Date(`${time}+01:00`);
  return openApp(browser, server, {
    width, height, timezoneId: 'Europe/Berlin', locale: 'de-DE', acceptDownloads: true,
    storage, state, pageKey, clock: { at: new Date(at.getTime() - 60000), onPage: true, pauseAt: at },
  });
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
