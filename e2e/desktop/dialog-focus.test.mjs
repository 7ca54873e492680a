// Keys typed in the real window right after the click that opens a dialog land in its first field,
// a click on the food dialog's unit keeps the focus in the amount, and every dialog keeps the
// keyboard to itself while it is open. The clicks and keys come from the X server (xdotool), so the
// web view gets them as it gets the user's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { focusWindow, screenshot, sleep, waitFor, xdotool } from '../lib/desktop.mjs';
import { centreOf, loadDocument, probedApp } from '../lib/page-probe.mjs';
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
  const [cx, cy] = await centreOf(app, sel);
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

// Sends keys (xdotool names) and waits until the page has had all of them.
async function keys(...names) {
  const seen = await app.probe.run('return window.__keys.n');
  await xdotool(x, 'key', '--delay', '15', ...names);
  await waitFor(() => app.probe.run(`return window.__keys.n >= ${seen + names.length}`),
    { timeout: 20000, interval: 20, what: `the keys ${names.join(' ')}` });
}

// What has the focus: the id of a control, or its text.
const FOCUSED = `const a = document.activeElement;
  return { inDialog: document.getElementById('ov').contains(a), id: a.id || a.textContent.trim().slice(0, 30) };`;
const focused = () => app.probe.run(FOCUSED);

// [dialog (the start of its title), page, the control that opens it, its last control, what Enter
// on that control does (a page script that returns true once it has happened)]
const DIALOGS = [
  ['Bewegung eintragen', 'heute', '#hact', 'aok',
    "const t = document.getElementById('toast'); return document.getElementById('ov').hidden && t?.classList.contains('on') && t.textContent.endsWith(' eingetragen');"],
  ['Essen eintragen', 'heute', '.emptyadd[data-meal="frueh"]', 'dok', "return document.activeElement.id === 'q';"],
  ['Eigenes Lebensmittel', 'essen', '#efood', 'fsave', "return document.getElementById('ferr').textContent === 'Bitte Name und Kalorien angeben.';"],
  ['Übung', 'training', '#view .exr', 'exgo', "return document.getElementById('ov').hidden && document.querySelector('#view .wofig') !== null;"],
  ['Gewicht eintragen', 'fortschritt', '#fwadd', 'wok',
    "return document.getElementById('werr').textContent === 'Bitte ein Gewicht zwischen 30 und 350 kg eingeben.';"],
];

test('every dialog keeps Tab and Shift+Tab to itself, acts on Enter at its last control, and gives the focus back', async (t) => {
  await loadDocument(app, emptyDoc());
  await focusWindow(x, win);
  // Every key the page gets, and every control behind the dialog that the focus reaches.
  await app.probe.run(`window.__keys = { n: 0, out: [] };
    document.addEventListener('keydown', () => { window.__keys.n++; }, true);
    document.addEventListener('focusin', (e) => {
      if (!document.getElementById('ov').hidden && !document.getElementById('ov').contains(e.target)) window.__keys.out.push(e.target.outerHTML.slice(0, 60));
    }, true);`);
  for (const [name, pageId, opener, last, acted] of DIALOGS) {
    await t.test(name, async () => {
      // The opener takes the focus as a user's Tab would give it; Enter opens the dialog.
      await app.probe.run(`if (!document.getElementById('ov').hidden) document.getElementById('dx').click();
        document.querySelector('#side [data-go="${pageId}"]').click();
        const o = document.querySelector(${JSON.stringify(opener)});
        o.scrollIntoView({ block: 'center' });
        o.focus();
        window.__opener = o;`);
      const title = () => app.probe.run("return document.querySelector('#ov:not([hidden]) .dhd .d')?.textContent ?? null");
      await keys('Return');
      assert.ok((await title())?.startsWith(name), await title());
      const opened = await focused();
      assert.ok(opened.inDialog, `the focus is in the dialog as it opens: ${JSON.stringify(opened)}`);

      const visited = new Set();
      for (const key of ['Tab', 'shift+Tab']) {
        for (let i = 0; i < 20; i++) {
          await keys(key);
          const f = await focused();
          assert.ok(f.inDialog, `${key} ${i + 1}× leaves the dialog: ${JSON.stringify(f)}`);
          visited.add(f.id);
        }
      }
      assert.ok(visited.size >= 2, `Tab moves among the controls: ${[...visited]}`);
      assert.deepEqual(await app.probe.run('return window.__keys.out'), [], 'nothing behind the dialog had the focus');

      // Escape closes the dialog and gives the focus back to its opener, where Enter opens it again.
      await keys('Escape');
      assert.equal(await app.probe.run("return document.getElementById('ov').hidden && document.activeElement === window.__opener"), true,
        'the opener has the focus again');
      await keys('Return');
      assert.ok((await title())?.startsWith(name), await title());

      // From the first control Shift+Tab goes round to the last, Tab back to the first.
      await app.probe.run("document.getElementById('dx').focus()");
      await keys('shift+Tab');
      assert.equal((await focused()).id, last);
      await keys('Tab');
      assert.equal((await focused()).id, 'dx');
      await keys('shift+Tab', 'Return');
      await waitFor(() => app.probe.run(acted), { timeout: 20000, interval: 20, what: `Enter on #${last} to act in "${name}"` });
      assert.deepEqual(await app.probe.run('return window.__keys.out'), [], 'nothing behind the dialog had the focus');
    });
  }
});

// [page, the control that opens the dialog, a page script that fills the dialog and puts the focus
// in the field where Enter saves, what has the focus once the dialog has saved and the page is
// drawn anew]
const SAVED = [
  ['heute', '#hact', "document.getElementById('amin').focus();", '#hact'],
  ['fortschritt', '#fwadd', "const f = document.getElementById('wkg'); f.value = '71,2'; f.focus();", '#fwadd'],
  // The empty breakfast's button goes once breakfast has an entry; the meal's own "+" takes over.
  ['heute', '.emptyadd[data-meal="frueh"]',
    `document.querySelector('#mode [data-v="quick"]').click();
     document.getElementById('qn').value = 'Müsli';
     const k = document.getElementById('qk'); k.value = '350'; k.focus();`,
    '.ib[data-meal="frueh"]'],
];

test('a dialog saved with Enter gives the focus back to the control that opened it', async (t) => {
  await loadDocument(app, emptyDoc());
  await focusWindow(x, win);
  await app.probe.run('window.__keys = { n: 0 }; document.addEventListener(\'keydown\', () => { window.__keys.n++; }, true);');
  for (const [pageId, opener, fill, back] of SAVED) {
    await t.test(opener, async () => {
      await app.probe.run(`document.querySelector('#side [data-go="${pageId}"]').click();
        const o = document.querySelector(${JSON.stringify(opener)});
        o.scrollIntoView({ block: 'center' });
        o.focus();`);
      await keys('Return');
      await waitFor(() => app.probe.run("return !document.getElementById('ov').hidden"),
        { timeout: 20000, interval: 20, what: `the dialog of ${opener}` });
      await app.probe.run(fill);
      await keys('Return');
      await waitFor(() => app.probe.run("return document.getElementById('ov').hidden"),
        { timeout: 20000, interval: 20, what: `the dialog of ${opener} to save` });
      const at = await app.probe.run(`const a = document.activeElement;
        return { back: a.matches(${JSON.stringify(back)}), at: a.outerHTML.slice(0, 60) };`);
      assert.ok(at.back, `the focus is on ${at.at}, not on ${back}`);
    });
  }
});

// The engine's calendar for a date field is a GTK pop-up below the field, drawn into the window: a
// grid of seven columns from Monday, its rows starting with the week of the 1st, and the chosen day
// on a blue cell of the grid's size. Where it lies is found in a screenshot; any other day's cell
// follows from it.
const CHOSEN_DAY = 'rgb(21,83,158)';
const pad = (n) => String(n).padStart(2, '0');
const dayKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const column = (d) => (d.getDay() + 6) % 7;
const row = (d) => Math.floor((column(new Date(d.getFullYear(), d.getMonth(), 1)) + d.getDate() - 1) / 7);

// The blue cell in the screenshot `file` within the area { x, y, w, h }, in window coordinates, or null.
async function chosenCell(file, area) {
  const { stdout } = await run('convert', [
    file, '-crop', `${area.w}x${area.h}+${area.x}+${area.y}`, '+repage', '-fuzz', '10%', '-fill', 'black',
    '+opaque', CHOSEN_DAY, '-define', 'connected-components:verbose=true',
    '-define', 'connected-components:area-threshold=100', '-connected-components', '8', 'null:',
  ], { maxBuffer: 16 << 20 });
  for (const line of stdout.split('\n')) {
    const m = line.match(/^\s*[1-9]\d*:\s+(\d+)x(\d+)\+(\d+)\+(\d+)\s/);
    if (m) {
      const [w, h, left, top] = m.slice(1).map(Number);
      return { w, h, x: area.x + left, y: area.y + top };
    }
  }
  return null;
}

// [what the user does in the calendar before picking (xdotool keys), months from the day shown
// when it opens to the month of the day picked]
const PICKS = [
  ['a day of the month shown', [], 0],
  // Browsing sets the field to the same day of the other month; the calendar must stay for the pick.
  ['a day after going one month back', ['ctrl+Left'], -1],
];

test('after a day is picked in the date field\'s calendar, the click into the weight field and the weight typed there land in it', async (t) => {
  for (const [name, browse, months] of PICKS) {
    await t.test(name, async () => {
      await loadDocument(app, emptyDoc());
      await focusWindow(x, win);
      const now = new Date();
      const shown = new Date(now.getFullYear(), now.getMonth() - 1, 20);
      const picked = new Date(now.getFullYear(), now.getMonth() - 1 + months, 12);
      const field = await app.probe.run(`document.querySelector('#side [data-go="fortschritt"]').click();
        document.getElementById('fwadd').click();
        const d = document.getElementById('wdate');
        d.value = '${dayKey(shown)}';
        const r = d.getBoundingClientRect();
        return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height) };`);
      await xdotool(x, 'mousemove', '--window', win, field.x + Math.round(field.w / 2), field.y + Math.round(field.h / 2));
      await sleep(100);
      await xdotool(x, 'click', '1');
      const below = { x: Math.max(0, field.x - 300), y: field.y + field.h, w: field.w + 600, h: 400 };
      let cell = null;
      await waitFor(async () => {
        cell = await chosenCell(await screenshot(x, win, 'dialog-focus-calendar'), below);
        return cell;
      }, { timeout: 20000, interval: 100, what: 'the calendar below the date field' });

      if (browse.length) {
        await xdotool(x, 'key', '--delay', '30', ...browse);
        await waitFor(() => app.probe.run(`return document.getElementById('wdate').value !== '${dayKey(shown)}'`),
          { timeout: 20000, interval: 20, what: 'the calendar to go to another month' });
      }
      const cx = cell.x + (column(picked) - column(shown)) * cell.w + Math.round(cell.w / 2);
      const cy = cell.y + (row(picked) - row(shown)) * cell.h + Math.round(cell.h / 2);
      await xdotool(x, 'mousemove', '--window', win, cx, cy);
      await sleep(100);
      await xdotool(x, 'click', '1');
      await waitFor(() => app.probe.run(`return document.getElementById('wdate').value === '${dayKey(picked)}'`),
        { timeout: 20000, interval: 20, what: `the pick of ${dayKey(picked)}` });

      // The user's next click, into the weight field, and the weight typed there with Enter.
      const [kx, ky] = await centreOf(app, '#wkg');
      await xdotool(x, 'mousemove', '--window', win, kx, ky);
      await sleep(100);
      await xdotool(x, 'click', '1', 'type', '--delay', '30', '70,8');
      await xdotool(x, 'key', 'Return');
      const end = Date.now() + 10000;
      while (!(await app.probe.run("return document.getElementById('ov').hidden")) && Date.now() < end) await sleep(50);
      const stored = await app.probe.run("return JSON.parse(localStorage.getItem('quarnfit.v2')).weights");
      assert.deepEqual(stored, [{ d: dayKey(picked), kg: 70.8 }]);
    });
  }
});
