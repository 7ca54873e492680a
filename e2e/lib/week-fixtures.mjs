// Helpers of the training, workout and progress page tests: a paused fake clock on a fixed local
// date, the stored document, and the texts of the current view.
import { openApp, stored } from './browser.mjs';
import { doc as baseDoc, day } from './docs.mjs';
import { STORE } from './store.mjs';
import { setState } from '../../web/model/state.js';
import { buildPlan } from '../../web/engine/plan.js';

// Thursday, 12 March 2026, noon local time; that week runs from Monday the 9th to Sunday the 15th.
export const THU = new Date(2026, 2, 12, 12).getTime();
export const WEEK = ['2026-03-09', '2026-03-10', '2026-03-11', '2026-03-12', '2026-03-13', '2026-03-14', '2026-03-15'];

// The shared setup's document as stored text; `profile` and `train` members are merged in.
export const doc = (over) => JSON.stringify(baseDoc(over));

export { day, stored };

// Opens the page on `pageId` at `time`; the clock then stands still until the test moves it.
export function openAt(browser, server, { time = THU, page: pageId = 'heute', storage = {}, ...opts } = {}) {
  return openApp(browser, server, {
    ...opts, storage: { [STORE]: doc(), ...storage }, pageKey: pageId, clock: { at: time, pauseAt: time + 60_000, pauseAfterLoad: true },
  });
}

export const texts = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent.trim()));

// The week's plan of a document, computed here with the page's own plan module.
export function planOf(docText) {
  setState(JSON.parse(docText));
  return buildPlan();
}
