// Navigation and redraw of the frame: disabled navigation without a profile, the remembered page,
// crumb texts, the workout state, the side bar summary, scrolling, logo and host class.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser, openApp } from '../lib/browser.mjs';
import { serveHarness } from '../lib/app-harness.mjs';
import { doc } from '../lib/docs.mjs';
import { PAGE_KEY, STORE } from '../lib/store.mjs';
const LABELS = { heute: 'Heute', essen: 'Ernährung', training: 'Training', fortschritt: 'Fortschritt', profil: 'Profil' };

let server, harness, browser;
before(async () => {
  server = await serveDir();
  harness = await serveHarness(`
    import * as nav from './web/ui/nav.js';
    import * as state from './web/model/state.js';
    window.__t = nav;
    window.__state = state;
  `);
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await server?.close(); await harness?.close(); });

const navState = (page) => page.evaluate((pageKey) => ({
  side: [...document.querySelectorAll('#side button')].map((b) => ({
    go: b.dataset.go, on: b.classList.contains('on'), nav: b.classList.contains('nav'), dis: b.disabled, text: b.textContent,
  })),
  tabs: [...document.querySelectorAll('#mtabs button')].map((b) => ({ go: b.dataset.go, on: b.classList.contains('on'), dis: b.disabled })),
  crumb: document.querySelector('#crumb').textContent,
  info: document.querySelector('#side .sideinfo')?.innerHTML ?? null,
  key: localStorage.getItem(pageKey),
}), PAGE_KEY);

test('without a profile every page button is disabled, clicks do nothing and the crumb says "Einrichten"', async () => {
  const { context, page, errors } = await openApp(browser, server);
  const s = await navState(page);
  assert.deepEqual(s.side.map((b) => b.go), Object.keys(LABELS));
  assert.deepEqual(s.side.map((b) => b.text), Object.values(LABELS));
  assert.ok(s.side.every((b) => b.dis && b.nav && !b.on === (b.go !== 'heute')));
  assert.ok(s.tabs.every((b) => b.dis));
  assert.equal(s.tabs.length, 5);
  assert.equal(s.crumb, '/ Einrichten');
  assert.equal(s.info, '');
  assert.equal(await page.textContent('#side .lbl'), 'Quarn Fit');
  await page.click('#side [data-go="profil"]', { force: true });
  await page.click('#side [data-go="profil"] svg', { force: true });
  const after = await navState(page);
  assert.equal(after.key, null);
  assert.equal(after.crumb, '/ Einrichten');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the remembered page id is restored; anything else opens "heute"', async () => {
  for (const [stored, expect] of [['profil', 'profil'], ['fortschritt', 'fortschritt'], ['bogus', 'heute'], ['Profil', 'heute'], [null, 'heute']]) {
    const storage = { [STORE]: JSON.stringify(doc()) };
    if (stored !== null) storage[PAGE_KEY] = stored;
    const { context, page, errors } = await openApp(browser, server, { storage });
    const s = await navState(page);
    assert.deepEqual(s.side.filter((b) => b.on).map((b) => b.go), [expect], `stored ${stored}`);
    assert.deepEqual(s.tabs.filter((b) => b.on).map((b) => b.go), [expect]);
    assert.equal(s.crumb, '/ ' + LABELS[expect]);
    assert.ok(s.side.every((b) => !b.dis));
    assert.equal(s.key, stored, 'restoring writes nothing');
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('page buttons switch the page, the crumb and the stored key, in the side bar and the tab bar', async () => {
  const { context, page } = await openApp(browser, server, { state: doc() });
  for (const id of ['essen', 'training', 'fortschritt', 'profil', 'heute']) {
    await page.click(`#side [data-go="${id}"]`);
    const s = await navState(page);
    assert.equal(s.crumb, '/ ' + LABELS[id]);
    assert.equal(s.key, id);
    assert.deepEqual(s.side.filter((b) => b.on).map((b) => b.go), [id]);
  }
  await page.setViewportSize({ width: 700, height: 900 });
  await page.click('#mtabs [data-go="fortschritt"] svg');
  const s = await navState(page);
  assert.equal(s.crumb, '/ Fortschritt');
  assert.equal(s.key, 'fortschritt');
  assert.deepEqual(s.tabs.filter((b) => b.on).map((b) => b.go), ['fortschritt']);
  // Reloading comes back to the page chosen last.
  await page.reload();
  assert.equal((await navState(page)).crumb, '/ Fortschritt');
  await context.close();
});

test('render shows the wizard without a profile, the workout while one runs, else the page view', async () => {
  const { context, page, errors } = await openApp(browser, harness, { state: doc() });
  const shown = () => page.evaluate(() => {
    const t = window.__t;
    for (const v of ['wizard', 'workout', 'heute', 'essen', 'training', 'fortschritt', 'profil']) {
      t.VIEWS[v] = () => { document.querySelector('#view').textContent = v; };
    }
    t.render();
    return document.querySelector('#view').textContent;
  });
  assert.equal(await shown(), 'heute');
  await page.evaluate(() => window.__t.setWK({ k: '2026-03-02', i: 0 }));
  assert.equal(await shown(), 'workout');
  let s = await navState(page);
  assert.equal(s.crumb, '/ Training');
  assert.ok(s.side.every((b) => !b.on) && s.tabs.every((b) => !b.on), 'no page marked while a workout runs');
  // Any page button, "Training" included, leaves the workout.
  await page.click('#side [data-go="training"]');
  assert.equal(await page.evaluate(() => window.__t.WK), null);
  assert.equal(await page.textContent('#view'), 'training');
  s = await navState(page);
  assert.deepEqual(s.side.filter((b) => b.on).map((b) => b.go), ['training']);
  assert.equal(s.crumb, '/ Training');
  // Without a profile the wizard wins over a running workout and over the page.
  await page.evaluate(() => { window.__t.setWK({ k: '2026-03-02', i: 0 }); window.__state.S.profile = null; });
  assert.equal(await shown(), 'wizard');
  s = await navState(page);
  assert.equal(s.crumb, '/ Einrichten');
  assert.ok(s.side.every((b) => b.dis && !b.on), 'nothing is marked while the workout is set');
  assert.deepEqual(errors, []);
  await context.close();
});

test('an unregistered page view leaves an empty area', async () => {
  const { context, page, errors } = await openApp(browser, harness, { state: doc(), pageKey: 'essen' });
  await page.evaluate(() => { delete window.__t.VIEWS.essen; window.__t.render(); });
  assert.equal(await page.innerHTML('#view'), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('go scrolls the view to the top; render keeps the scroll position', async () => {
  const { context, page } = await openApp(browser, harness, { state: doc() });
  const res = await page.evaluate(() => {
    const t = window.__t;
    const tall = () => { document.querySelector('#view').innerHTML = '<div style="height:5000px"></div>'; };
    for (const v of ['heute', 'essen']) t.VIEWS[v] = tall;
    t.render();
    const v = document.querySelector('#view');
    v.scrollTop = 800;
    t.render();
    const afterRender = v.scrollTop;
    t.go('essen');
    return { afterRender, afterGo: v.scrollTop };
  });
  assert.deepEqual(res, { afterRender: 800, afterGo: 0 });
  await context.close();
});

// A page left unchanged stays laid out in the document, in a <main> of its own beneath #view, and
// comes back as the same nodes at the top; nothing of it shows, takes a click or repeats an id,
// and any change drops it.
test('kept page views: beneath #view, hidden, unique ids, the same nodes on return, gone after a change', async () => {
  const { context, page, errors } = await openApp(browser, server, { state: doc() });
  const go = (p) => page.click(`#side [data-go="${p}"]`);
  for (const p of [...Object.keys(LABELS), 'essen']) await go(p);
  const kept = () => page.evaluate(() => {
    const view = document.querySelector('#view');
    const r = view.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
    return {
      views: document.querySelectorAll('#view').length,
      hitInView: view.contains(hit),
      others: [...document.querySelectorAll('.mid > main:not(#view)')].map((m) => ({
        hidden: m.getAttribute('aria-hidden'), opacity: getComputedStyle(m).opacity, holdsHit: m.contains(hit),
        sameBox: JSON.stringify(m.getBoundingClientRect()) === JSON.stringify(r),
      })),
      repeated: ids.filter((id, i) => ids.indexOf(id) !== i),
    };
  });
  const s = await kept();
  assert.equal(s.views, 1);
  assert.ok(s.hitInView, 'the middle of the area belongs to #view');
  assert.deepEqual(s.others, Array(4).fill({ hidden: 'true', opacity: '0', holdsHit: false, sameBox: true }));
  assert.deepEqual(s.repeated, []);

  await page.evaluate(() => {
    window.__table = document.querySelector('#ftb');
    document.querySelector('#view').scrollTop = 600;
  });
  await go('training');
  await go('essen');
  assert.deepEqual(await page.evaluate(() => ({
    same: document.querySelector('#view #ftb') === window.__table, top: document.querySelector('#view').scrollTop,
  })), { same: true, top: 0 });
  assert.match(await page.textContent('#crumb'), /Ernährung/);

  await page.click('#fcat .chip:text-is("Obst")');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.mid > main:not(#view)')].map((m) => m.childNodes.length)),
    [0, 0, 0, 0], 'a change drops every kept view');
  await go('training');
  await go('essen');
  assert.equal(await page.evaluate(() => document.querySelector('#ftb') === window.__table), false, 'drawn anew');
  assert.deepEqual(errors, []);
  await context.close();
});

// Today's summary: kcal left = target (1900 for the test profile) + credited movement − eaten,
// never below 0; the bar compares eaten with the target alone.
test('the side bar summary of today', async () => {
  const time = new Date(2026, 2, 4, 10, 0, 0);
  const today = '2026-03-04';
  const cases = [
    { name: 'nothing eaten', diary: {}, credit: true, left: '1.900', bar: '0%' },
    { name: 'more than the target', diary: { [today]: { items: [{ id: 'a', meal: 'frueh', n: 'X', g: 100, k: 2500, p: 0, kh: 0, f: 0 }] } }, credit: true, left: '0', bar: '100%' },
    { name: 'credit with a training of 330 kcal', diary: { [today]: { items: [{ id: 'a', meal: 'frueh', n: 'X', g: 100, k: 950, p: 0, kh: 0, f: 0 }], trained: true, burned: 330 } }, credit: true, left: '1.280', bar: '50%' },
    { name: 'the same without credit', diary: { [today]: { items: [{ id: 'a', meal: 'frueh', n: 'X', g: 100, k: 950, p: 0, kh: 0, f: 0 }], trained: true, burned: 330 } }, credit: false, left: '950', bar: '50%' },
    { name: 'another day is not today', diary: { '2026-03-03': { items: [{ id: 'a', meal: 'frueh', n: 'X', g: 100, k: 950, p: 0, kh: 0, f: 0 }] } }, credit: true, left: '1.900', bar: '0%' },
  ];
  for (const c of cases) {
    const { context, page } = await openApp(browser, server, { clock: { at: time }, state: doc({ diary: c.diary, credit: c.credit }) });
    const got = await page.evaluate(() => ({
      head: document.querySelector('.sideinfo .muted').textContent,
      sib: document.querySelector('.sideinfo .sib').textContent,
      num: document.querySelector('.sideinfo .sib b').textContent,
      bar: document.querySelector('.sideinfo .bar i').style.width,
    }));
    assert.deepEqual(got, { head: 'Heute', sib: `${c.left} kcal übrig`, num: c.left, bar: c.bar }, c.name);
    await context.close();
  }
});

test('the logo opens the maker\'s site in a new window without an opener', async () => {
  const stub = () => { window.__opened = []; window.open = (...a) => { window.__opened.push(a); return null; }; };
  const { context, page } = await openApp(browser, server, { initScripts: [stub] });
  await page.click('#logo');
  const opened = await page.evaluate(() => window.__opened);
  assert.equal(opened.length, 1);
  assert.match(opened[0][0], /^https:\/\//);
  assert.deepEqual(opened[0].slice(1), ['_blank', 'noopener']);
  assert.equal(await page.getAttribute('#logo', 'title'), `${opened[0][0]} öffnen`);
  await context.close();
});

test('a macOS host drops the mock window frame', async () => {
  const host = () => { window.webkit = { messageHandlers: { quarn: { postMessage() {} } } }; };
  for (const [init, mac] of [[[host], true], [[], false]]) {
    const { context, page } = await openApp(browser, server, { initScripts: init });
    const got = await page.evaluate(() => {
      const cs = (s) => getComputedStyle(document.querySelector(s));
      return {
        mac: document.documentElement.classList.contains('mac'), back: cs('.back').display, dots: cs('.top .l').display,
        radius: cs('.app').borderTopLeftRadius, shadow: cs('.app').boxShadow, height: document.querySelector('.app').offsetHeight,
      };
    });
    assert.equal(got.mac, mac);
    if (mac) assert.deepEqual(got, { mac, back: 'none', dots: 'none', radius: '0px', shadow: 'none', height: 900 });
    else assert.deepEqual([got.back, got.dots, got.radius, got.height], ['block', 'flex', '12px', 900 - 86]);
    await context.close();
  }
});
