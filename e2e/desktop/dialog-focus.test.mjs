// Keys typed in the real window right after the click that opens a dialog land in its first field,
// and a click on the food dialog's unit keeps the focus in the amount. The clicks and keys come
// from the X server (xdotool), so the web view gets them as it gets the user's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { focusWindow, sleep, waitFor, xdotool } from '../lib/desktop.mjs';
import { loadDocument, probedApp } from '../lib/page-probe.mjs';
import { emptyDoc } from '../lib/sample-docs.mjs';

const run = promisify(execFile);
const TRIES = 20;

let x, app, win, stop;
before(async () => {
  ({ x, app, win, stop } = await probedApp());
  await loadDocument(app, emptyDoc());
  await focusWindow(x, win);
});
after(() => stop?.());

// The centre of the first element matching `sel`, scrolled into view, in window coordinates (the
// web view fills the window, one CSS pixel per pixel).
async function centreOf(sel) {
  const c = await app.probe.run(`const e = document.querySelector(${JSON.stringify(sel)});
    e.scrollIntoView({ block: 'center' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = e.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
  return c.map(String);
}

// The value of the field `sel` once `done` holds for it, or as it is after a generous while on a
// busy machine (null while there is no such field).
async function lastValue(sel, done) {
  const read = () => app.probe.run(`const f = document.querySelector(${JSON.stringify(sel)}); return f ? f.value : null;`);
  const end = Date.now() + 20000;
  for (;;) {
    const v = await read();
    if ((v !== null && done(v)) || Date.now() > end) return v;
    await sleep(20);
  }
}

// The pointer goes onto the element first, as a user's does before a click, and the page sees it
// there; then one xdotool run sends the click and the keys back to back, as fast typing does.
async function clickAndType(sel, text) {
  const [cx, cy] = await centreOf(sel);
  await xdotool(x, 'mousemove', '--window', win, cx, cy);
  await waitFor(() => app.probe.run(`return document.querySelector(${JSON.stringify(sel)}).matches(':hover')`),
    { timeout: 20000, interval: 20, what: `the pointer over ${sel}` });
  await xdotool(x, 'click', '1', 'type', '--delay', '12', text);
}

test('typing right after the click that opens the food dialog fills its search field', async () => {
  const got = [];
  for (let i = 0; i < TRIES; i++) {
    await clickAndType('.emptyadd[data-meal="frueh"]', 'Banane');
    // xdotool returns once the X server has the keys; the page gets them a little later. The last
    // key arrives in any case, so the field is read once it ends in that letter (or after a while).
    got.push(await lastValue('#q', (v) => v.endsWith('e')));
    await app.probe.run(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));`);
  }
  assert.deepEqual(got, Array(TRIES).fill('Banane'));
});

test('a click on the portion unit keeps the focus in the amount field', async () => {
  await app.probe.run(`document.querySelector('.emptyadd[data-meal="frueh"]').click();
    const q = document.querySelector('#q');
    q.value = 'Banane';
    q.dispatchEvent(new Event('input'));
    document.querySelector('#res button').click();
    return document.activeElement.id;`);
  await clickAndType('#unit [data-v="p"]', '5');
  // 120 g are one "Stück (120 g)"; the key typed after the click goes on in the amount.
  const value = await lastValue('#amount', (v) => v === '1,05');
  const focused = await app.probe.run(`const a = document.querySelector('#amount');
    const r = document.activeElement === a;
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    return r;`);
  assert.deepEqual([value, focused], ['1,05', true]);
});
