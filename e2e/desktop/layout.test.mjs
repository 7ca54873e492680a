// The page in the real window (WebKitGTK, under a window manager) from the window's minimum size to
// full screen, in both bands of the layout: with three years of data, every page and every dialog
// keeps its content inside its cards and inside the window, clips no text the look does not ask to
// clip, and breaks long words only where a hyphen may stand. Screenshots of every page at the
// minimum size go to e2e/artifacts (layout-960x600-*.png).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { maximize, screenshot, sleep, unmaximize, waitFor, xdotool } from '../lib/desktop.mjs';
import { loadDocument, probedApp } from '../lib/page-probe.mjs';
import { bigDoc, emptyDoc } from '../lib/sample-docs.mjs';
import { hyphenationScript, overflowScript } from '../lib/layout-check.mjs';

const run = promisify(execFile);

// The minimum size, just inside the narrower band (up to 1100 px), the restored size, full screen.
const SIZES = [[960, 600], [1099, 700], [1440, 900], 'full'];
const SHOT_SIZE = '960x600';

// Page scripts run through the probe; `$` and `esc` (Escape closes the open dialog) for brevity.
const PRELUDE = 'const $ = (s) => { const e = document.querySelector(s); if (!e) throw new Error("no " + s); return e; };' +
  'const esc = () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));';
const PAINTED = 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));';

// [name, script, is a page (scrolled through for screenshots) or a dialog]
const STEPS = [
  ['heute', "$('.nav[data-go=heute]').click()", 'page'],
  // The next training day, for the training card's exercise tiles.
  ['heute-training', "for (let i = 0; i < 7 && !document.querySelector('.thumbs'); i++) $('#hnext').click(); $('.thumbs')", 'page'],
  ['activity-dialog', "$('#hact').click()"],
  ['food-dialog', "esc(); $('.ib[data-meal]').click(); const q = $('#q'); q.value = 'reis 150 g'; q.dispatchEvent(new Event('input')); $('#res button').click()"],
  ['food-dialog-quick', "$('#mode [data-v=quick]').click()"],
  ['exercise-dialog', "esc(); $('.th').click()"],
  ['essen', "esc(); $('.nav[data-go=essen]').click(); $('#etab [data-v=foods]').click()", 'page'],
  ['own-food-dialog', "$('#efood').click(); $('#fsave').click()"],
  ['essen-ideas', "esc(); $('#etab [data-v=ideas]').click()", 'page'],
  ['training', "$('.nav[data-go=training]').click()", 'page'],
  ['exercise-dialog-training', "$('.exr').click()"],
  ['workout', "esc(); $('[data-start]').click()", 'page'],
  ['fortschritt', "$('.nav[data-go=fortschritt]').click()", 'page'],
  ['weight-dialog', "$('#fwadd').click(); $('#wok').click()"],
  ['profil', "esc(); $('.nav[data-go=profil]').click()", 'page'],
];

const WIZARD = [
  ['wizard-1', "while (document.querySelector('#wback')) $('#wback').click()", 'page'],
  ['wizard-2', "$('#wnext').click()", 'page'],
  ['wizard-3', "$('#wnext').click()", 'page'],
];

let x, app, win, stop;
before(async () => { ({ x, app, win, stop } = await probedApp()); });
after(() => stop?.());

const sizeName = (size) => (size === 'full' ? 'full' : size.join('x'));

async function resize(size) {
  if (size === 'full') {
    await maximize(x, win);
  } else {
    if ((await run('xprop', ['-id', win, '_NET_WM_STATE'], { env: x.env })).stdout.includes('MAXIMIZED')) await unmaximize(x, win);
    await xdotool(x, 'windowsize', '--sync', win, ...size);
  }
  const inner = () => app.probe.run('return [innerWidth, innerHeight]');
  if (size !== 'full') {
    await waitFor(async () => {
      const [w, h] = await inner();
      return w === size[0] && h === size[1];
    }, { timeout: 10000, interval: 50, what: `the page at ${sizeName(size)}` });
  }
  return inner();
}

// A screenshot once the window shows the same picture twice in a row: on a busy machine the window
// can lag behind the page by more than a frame.
async function steadyShot(name) {
  let last = null;
  for (let i = 0; i < 20; i++) {
    await sleep(150);
    const digest = createHash('sha1').update(await readFile(await screenshot(x, win, name))).digest('hex');
    if (digest === last) return;
    last = digest;
  }
}

// Screenshots of the open dialog, or of the view scrolled through page by page.
async function shots(name, kind) {
  const box = kind === 'page' ? '#view' : '#ov .dbd';
  for (let i = 0; i < 8; i++) {
    const more = await app.probe.run(`const v = document.querySelector('${box}'); const top = v.clientHeight * ${i};` +
      `if (top >= v.scrollHeight) return false; v.scrollTop = top; ${PAINTED} return true;`);
    if (!more) break;
    await steadyShot(`layout-${SHOT_SIZE}-${name}-${i}`);
    if (kind !== 'page') break;
  }
  await app.probe.run(`document.querySelector('${box}').scrollTop = 0; ${PAINTED}`);
}

// Runs the steps at one size; returns { step: [problems] } for the steps that have any.
async function visit(size, steps) {
  const problems = {};
  for (const [name, script, kind] of steps) {
    await app.probe.run(`${PRELUDE} ${script}; ${PAINTED} return true;`);
    const found = [
      ...await app.probe.run(overflowScript('.app, #ov')),
      ...(await app.probe.run(hyphenationScript('.app, #ov'))).map((p) => `without a hyphen: ${p}`),
    ];
    if (found.length) problems[name] = [...new Set(found)];
    if (sizeName(size) === SHOT_SIZE) await shots(name, kind);
  }
  return problems;
}

test('every page and dialog with three years of data fits its cards and the window at every size', async (t) => {
  await loadDocument(app, bigDoc());
  for (const size of SIZES.slice().reverse()) {
    await t.test(sizeName(size), async () => {
      const [w, h] = await resize(size);
      if (size === 'full') assert.ok(w >= 1900 && h >= 1000, `full screen is ${w} × ${h}`);
      assert.deepEqual(await visit(size, STEPS), {});
    });
  }
});

test('long exercise names on the Today page break at hyphenation points', async () => {
  // At the restored size the tiles are narrower than "Langhantelrudern", the plan of the document's
  // next training day names it, and the check above found no break without a hyphen.
  await resize([1440, 900]);
  const lines = await app.probe.run(`${PRELUDE} $('.nav[data-go=heute]').click();
    for (let i = 0; i < 7 && !document.querySelector('.thumbs'); i++) $('#hnext').click();
    const span = [...document.querySelectorAll('.th span')].find((s) => s.textContent === 'Langhantelrudern');
    const r = document.createRange();
    r.selectNodeContents(span.firstChild);
    return r.getClientRects().length;`);
  assert.equal(lines, 2, 'the name is wider than its tile, so it takes two lines');
  assert.deepEqual(await app.probe.run(hyphenationScript('.thumbs')), []);
});

test('the setup wizard fits the window at every size', async (t) => {
  await loadDocument(app, { ...emptyDoc(), profile: null });
  for (const size of SIZES) {
    await t.test(sizeName(size), async () => {
      await resize(size);
      assert.deepEqual(await visit(size, WIZARD), {});
    });
  }
});
