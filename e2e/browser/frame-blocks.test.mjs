// The interface building blocks in the real page: toasts, the overlay dialog, segmented controls,
// chips and the progress ring.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from '../lib/browser.mjs';
import { serveHarness } from '../lib/app-harness.mjs';

let harness, browser;
before(async () => {
  harness = await serveHarness(`
    import * as blocks from './web/ui/blocks.js';
    import { ICON } from './web/ui/icons.js';
    window.__t = { ...blocks, ICON };
  `);
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await harness?.close(); });

const open = ({ time } = {}) => openApp(browser, harness, { clock: time === undefined ? null : { at: time } });

test('a toast shows for 2600 ms; a second one replaces the text and restarts the time', async () => {
  const time = new Date(2026, 2, 4, 10, 0, 0);
  const { context, page, errors } = await open({ time });
  // The installed clock still flows with real time; from here on only runFor moves it.
  await page.clock.pauseAt(new Date(time.getTime() + 3600000));
  const state = () => page.evaluate(() => {
    const t = document.querySelectorAll('#toast');
    return { count: t.length, on: t[0]?.classList.contains('on') ?? false, html: t[0]?.innerHTML ?? null, last: document.body.lastElementChild === t[0] };
  });
  assert.equal((await state()).count, 0, 'no toast element before the first toast');
  await page.evaluate(() => window.__t.toast('<b>Erste</b>'));
  assert.deepEqual(await state(), { count: 1, on: true, html: '<b>Erste</b>', last: true });
  await page.clock.runFor(1000);
  await page.evaluate(() => window.__t.toast('Zweite'));
  assert.deepEqual(await state(), { count: 1, on: true, html: 'Zweite', last: true });
  await page.clock.runFor(2599);
  assert.equal((await state()).on, true, 'still shown 3599 ms after the first, 2599 ms after the second');
  await page.clock.runFor(2);
  assert.deepEqual(await state(), { count: 1, on: false, html: 'Zweite', last: true });
  // Showing again reuses the element.
  await page.evaluate(() => window.__t.toast('Dritte'));
  assert.deepEqual(await state(), { count: 1, on: true, html: 'Dritte', last: true });
  assert.deepEqual(errors, []);
  await context.close();
});

const DIALOG = (withCancel) => `<div class="dlg"><div class="dhd"><div class="d">Test</div>
  <button class="ib" id="dx">X</button></div><div class="dbd"><input class="fld" id="f"><p id="body">Inhalt</p></div>
  ${withCancel ? '<div class="dft"><button class="pill" id="dc">Abbrechen</button><button class="pill pri" id="ok">OK</button></div>' : ''}</div>`;

test('the overlay closes by #dx, #dc, the backdrop and Escape, but not by clicks inside the dialog', async () => {
  const { context, page, errors } = await open();
  const ov = () => page.evaluate(() => {
    const o = document.querySelector('#ov');
    return { hidden: o.hidden, shown: getComputedStyle(o).display !== 'none', empty: o.innerHTML === '' };
  });
  const CLOSED = { hidden: true, shown: false, empty: true };
  const OPEN = { hidden: false, shown: true, empty: false };
  assert.deepEqual(await ov(), CLOSED);
  const openDlg = (withCancel = true) => page.evaluate((h) => window.__t.openOv(h), DIALOG(withCancel));

  const closers = [
    ['close button', () => page.click('#dx')],
    ['cancel button', () => page.click('#dc')],
    ['backdrop', () => page.mouse.click(5, 5)],
    ['Escape in a field', async () => { await page.focus('#f'); await page.keyboard.press('Escape'); }],
    ['Escape elsewhere', async () => { await page.keyboard.press('Escape'); }],
    ['closeOv', () => page.evaluate(() => window.__t.closeOv())],
  ];
  for (const [name, close] of closers) {
    await openDlg();
    assert.deepEqual(await ov(), OPEN, name);
    await close();
    assert.deepEqual(await ov(), CLOSED, name);
  }

  await openDlg();
  await page.click('#body');
  await page.click('#f');
  await page.click('#ok');
  await page.click('.dhd .d');
  assert.deepEqual(await ov(), OPEN, 'clicks inside the dialog keep it open');
  // A drag that starts inside the dialog and ends on the backdrop is no backdrop click.
  const box = await page.locator('#body').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.mouse.down();
  await page.mouse.move(5, 5);
  await page.mouse.up();
  assert.deepEqual(await ov(), OPEN);

  // Opening replaces the dialog; one without #dc still closes by its close button.
  await openDlg(false);
  assert.equal(await page.locator('#ov .dlg').count(), 1);
  assert.equal(await page.locator('#dc').count(), 0);
  await page.click('#dx');
  assert.deepEqual(await ov(), CLOSED);
  await openDlg(false);
  await page.mouse.click(5, 5);
  assert.deepEqual(await ov(), CLOSED);

  // Escape with nothing open changes nothing.
  await page.keyboard.press('Escape');
  assert.deepEqual(await ov(), CLOSED);
  assert.deepEqual(errors, []);
  await context.close();
});

test('segmented control: selection compared as text, clicks mark at once and report text', async () => {
  const { context, page } = await open();
  const got = await page.evaluate(() => {
    const t = window.__t;
    const v = document.querySelector('#view');
    v.innerHTML = t.segHTML('mn', [[30, '30 Min.'], [45, '45'], [60, '60'], [90, '90']], 45) +
      t.segHTML('plc', [['g', 'Fitnessstudio'], ['k', 'Zuhause + Hanteln']], 'k');
    const seen = [];
    t.bindSeg('mn', (x) => seen.push(x));
    const onOf = (id) => [...document.querySelectorAll(`#${id} button`)].filter((b) => b.classList.contains('on')).map((b) => b.dataset.v);
    const first = { mn: onOf('mn'), plc: onOf('plc') };
    const seg = document.querySelector('#mn');
    const buttons = [...seg.querySelectorAll('button')].map((b) => ({ type: b.type, v: b.dataset.v, text: b.textContent }));
    document.querySelector('#mn [data-v="90"]').click();
    const afterClick = { on: onOf('mn'), seen: [...seen] };
    document.querySelector('#mn [data-v="30"]').click();
    return { cls: seg.className, first, buttons, afterClick, final: { on: onOf('mn'), seen } };
  });
  assert.equal(got.cls, 'seg');
  assert.deepEqual(got.first, { mn: ['45'], plc: ['k'] });
  assert.deepEqual(got.buttons, [
    { type: 'button', v: '30', text: '30 Min.' }, { type: 'button', v: '45', text: '45' },
    { type: 'button', v: '60', text: '60' }, { type: 'button', v: '90', text: '90' }]);
  assert.deepEqual(got.afterClick, { on: ['90'], seen: ['90'] });
  assert.deepEqual(got.final, { on: ['30'], seen: ['90', '30'] });
  await context.close();
});

test('chips toggle values in the caller\'s own array', async () => {
  const { context, page } = await open();
  const got = await page.evaluate(() => {
    const t = window.__t;
    const limits = ['k'];
    document.querySelector('#view').innerHTML = t.chipsHTML('pl', [['k', 'Knie'], ['r', 'Rücken'], ['s', 'Schulter']], limits);
    const calls = [];
    t.bindChips('pl', limits, (a) => calls.push({ same: a === limits, copy: [...a] }));
    const onOf = () => [...document.querySelectorAll('#pl .chip.on')].map((b) => b.dataset.v);
    const first = onOf();
    document.querySelector('#pl [data-v="k"]').click();
    const afterOff = { arr: [...limits], on: onOf() };
    document.querySelector('#pl [data-v="s"]').click();
    document.querySelector('#pl [data-v="r"]').click();
    return { cls: document.querySelector('#pl').className, first, afterOff, final: { arr: [...limits], on: onOf() }, calls };
  });
  assert.equal(got.cls, 'chips');
  assert.deepEqual(got.first, ['k']);
  assert.deepEqual(got.afterOff, { arr: [], on: [] });
  assert.deepEqual(got.final, { arr: ['s', 'r'], on: ['r', 's'] });
  assert.deepEqual(got.calls, [{ same: true, copy: [] }, { same: true, copy: ['s'] }, { same: true, copy: ['s', 'r'] }]);
  await context.close();
});

test('progress ring: clamped fraction, red when over, starts at the top', async () => {
  const { context, page } = await open();
  const rings = await page.evaluate(() => {
    const t = window.__t;
    const v = document.querySelector('#view');
    return [[0.5, false, undefined], [1.3, false, 140], [-1, true, 100], [0.25, true, 200]].map(([f, over, size]) => {
      v.innerHTML = t.ringSVG(f, over, size);
      const svg = v.querySelector('svg');
      const [track, arc] = svg.querySelectorAll('circle');
      return {
        size: [svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox')],
        r: +arc.getAttribute('r'), dash: arc.getAttribute('stroke-dasharray').split(' ').map(Number),
        transform: arc.getAttribute('transform'), arcColour: getComputedStyle(arc).stroke,
        trackColour: getComputedStyle(track).stroke, fill: getComputedStyle(arc).fill,
      };
    });
  });
  const C = (size) => 2 * Math.PI * (size / 2 - 12);
  const expect = [[140, 0.5, 'rgb(180, 156, 224)'], [140, 1, 'rgb(180, 156, 224)'], [100, 0, 'rgb(252, 165, 165)'], [200, 0.25, 'rgb(252, 165, 165)']];
  rings.forEach((r, i) => {
    const [size, f, colour] = expect[i];
    assert.deepEqual(r.size, [String(size), String(size), `0 0 ${size} ${size}`]);
    assert.equal(r.r, size / 2 - 12);
    assert.ok(Math.abs(r.dash[0] - C(size) * f) < 1e-9 && Math.abs(r.dash[1] - C(size)) < 1e-9, `ring ${i}`);
    assert.equal(r.transform, `rotate(-90 ${size / 2} ${size / 2})`);
    assert.equal(r.arcColour, colour);
    assert.equal(r.trackColour, 'rgba(255, 255, 255, 0.08)');
    assert.equal(r.fill, 'none');
  });
  await context.close();
});

test('the icon set: 22 icons, each a bare 24 x 24 SVG', async () => {
  const { context, page } = await open();
  const icons = await page.evaluate(() => Object.entries(window.__t.ICON).map(([name, html]) => {
    const d = document.createElement('div');
    d.innerHTML = html;
    const svg = d.firstElementChild;
    return { name, tag: svg.tagName, attrs: svg.getAttributeNames(), box: svg.getAttribute('viewBox'), shapes: svg.children.length, one: d.children.length };
  }));
  assert.equal(icons.length, 22);
  assert.deepEqual(icons.map((i) => i.name), ['heute', 'essen', 'training', 'fortschritt', 'profil', 'plus', 'x', 'l', 'r',
    'flame', 'bolt', 'drop', 'run', 'spark', 'scale', 'target', 'cal', 'data', 'play', 'check', 'food', 'timer']);
  for (const i of icons) {
    assert.deepEqual([i.tag, i.attrs, i.box, i.one], ['svg', ['viewBox'], '0 0 24 24', 1], i.name);
    assert.ok(i.shapes >= 1);
  }
  await context.close();
});
