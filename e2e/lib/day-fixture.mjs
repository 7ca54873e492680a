// Helpers of the Today and nutrition page tests: a state document with a finished setup, a fixed
// wall clock, and readers of the stored document.
import { openApp, stored } from './browser.mjs';
import { doc as baseDoc } from './docs.mjs';

export { stored };

// 80 kg man, goal "lose" 0.5 kg: target 1900 kcal, protein 160 g, fat 59 g, carbohydrate 182 g,
// water 2750 ml (11 glasses). Training 3 days (Mon, Wed, Fri), 45 minutes. Weighed on 9 March 2026.
export const doc = ({ profile = {}, ...extra } = {}) =>
  baseDoc({ profile: profile && { target: 75, ...profile }, weights: [{ d: '2026-03-09', kg: 80 }], ...extra });

// Opens the page at a fixed local time (Europe/Berlin); the time stands still, timers keep running.
export function openAt(browser, server, time, { document = doc(), width = 1440, height = 900, page: pageId, initScripts = [] } = {}) {
  return openApp(browser, server, {
    width, height, timezoneId: 'Europe/Berlin', state: document, pageKey: pageId, initScripts,
    clock: { at: new Date(time), fixed: true },
  });
}

export const dayOf = async (page, k) => (await stored(page)).diary[k];
