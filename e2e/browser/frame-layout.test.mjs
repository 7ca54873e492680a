// The page frame as laid out by the browser: head, embedded faces, window sizes at the breakpoints,
// the properties by which the desktop shell recognises the mock frame, and screenshots of the frame
// with a sample of every shared component (written to e2e/artifacts/, not committed).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { serveDir, launchBrowser, openApp, ARTIFACTS, BUNDLE_DIR } from '../lib/browser.mjs';
import { serveHarness } from '../lib/app-harness.mjs';
import { doc } from '../lib/docs.mjs';
import { STORE } from '../lib/store.mjs';

let server, harness, browser;
before(async () => {
  server = await serveDir();
  // A sample page of the shared components, registered as the Today view.
  harness = await serveHarness(`
    import { VIEWS, render } from './web/ui/nav.js';
    import { ICON } from './web/ui/icons.js';
    import * as b from './web/ui/blocks.js';
    VIEWS.heute = () => {
      document.querySelector('#view').innerHTML = \`
      <div class="ph"><div><div class="eb">Mittwoch, 4. März 2026</div><h1>Heute</h1></div>
        <div class="row"><button class="ib">\${ICON.l}</button><button class="pill sm">Heute</button><button class="ib">\${ICON.r}</button></div></div>
      <div class="grid g3">
        <div class="card"><div class="ch">\${ICON.flame}<span class="t d">Tagesbilanz</span></div>
          <div class="ring"><div>\${b.ringSVG(0.62, false)}<div class="rc"><b>720</b><span>kcal übrig</span></div></div>
          <div class="grid tight"><div class="kpi"><div class="k">Ziel</div><div class="v">1.900 kcal</div><div class="s">Verbrauch 2.540 kcal</div></div></div></div></div>
        <div class="card"><div class="ch">\${ICON.bolt}<span class="t d">Nährwerte</span></div><div class="macro">
          <div><div class="mh"><span>Eiweiß</span><span>96 / 160 g</span></div><div class="bar"><i style="width:60%"></i></div></div>
          <div><div class="mh"><span>Fett</span><span>40 / 59 g</span></div><div class="bar big"><i style="width:68%"></i></div></div></div>
          <div class="wrap" style="margin-top:12px"><span class="tag">Eiweiß 160 g</span><span class="tag g">Erledigt</span><span class="tag n">Ruhetag</span><span class="tag a">Achtung</span></div></div>
        <div class="card"><div class="ch">\${ICON.drop}<span class="t d">Wasser</span><span class="sp"></span><span class="small muted">0,75 / 2,8 l</span></div>
          <div class="glasses"><button class="gl on"></button><button class="gl on"></button><button class="gl on"></button><button class="gl"></button><button class="gl"></button></div>
          <div class="row"><button class="pill sm">− Glas</button><button class="pill sm pri">\${ICON.plus}+ Glas</button></div></div>
      </div>
      <div class="grid g2" style="margin-top:14px">
        <div class="card"><div class="ch">\${ICON.profil}<span class="t d">Bestandsaufnahme</span></div><div class="grid">
          <div><span class="fl">Geschlecht</span>\${b.segHTML('sx', [['m', 'Mann'], ['w', 'Frau']], 'm')}</div>
          <div class="grid g3 tight"><div><span class="fl">Alter</span><input class="fld" value="30"></div><div><span class="fl">Größe (cm)</span><input class="fld" value="180"></div><div><span class="fl">Gewicht (kg)</span><input class="fld" value="80,0"></div></div>
          <div><span class="fl">Wie sieht dein Alltag aus?</span><select class="fld"><option>Überwiegend sitzend</option></select></div>
          <div class="sets"><div><span class="fl">Trainingstage pro Woche</span>\${b.segHTML('dy', [[2, '2'], [3, '3'], [4, '4'], [5, '5'], [6, '6']], 3)}</div>
            <div><span class="fl">Zeit pro Training</span>\${b.segHTML('mn', [[30, '30 Min.'], [45, '45'], [60, '60'], [90, '90']], '45')}</div></div>
          <div><span class="fl">Hast du Beschwerden? (Übungen werden angepasst)</span>\${b.chipsHTML('pl', [['k', 'Knie'], ['r', 'Rücken'], ['s', 'Schulter']], ['r'])}</div>
        </div></div>
        <div class="card"><div class="ch">\${ICON.data}<span class="t d">Daten &amp; Einstellungen</span></div><div class="grid">
          <button class="toggle on" type="button">Bewegung aufs Tagesziel anrechnen</button>
          <button class="toggle" type="button">Aus</button>
          <div class="row"><button class="pill sm">Daten sichern (.json)</button><button class="pill sm" disabled>Daten laden</button><button class="lnk">Link</button></div>
          <div class="note">Das Tagesziel wurde auf 1.500 kcal angehoben.</div><div class="note ok">Du hast dein Zielgewicht schon erreicht.</div>
          <div class="note soft">Alles bleibt auf diesem Gerät.</div><div class="empty">Noch nichts eingetragen.</div>
          <div class="grid g4 tight"><div class="kpi"><div class="k">A</div><div class="v">1</div></div><div class="kpi"><div class="k">B</div><div class="v">2</div></div><div class="kpi"><div class="k">C</div><div class="v">3</div></div><div class="kpi"><div class="k">D</div><div class="v">4</div></div></div>
          <div class="wogrid"><div class="card">links</div><div class="card">rechts</div></div>
          <div class="wkmini">\${['Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So'].map((d, i) => i % 2
            ? \`<div class="rest"><div>\${d}</div><b>Pause</b></div>\`
            : \`<div><div>\${d}</div><b>Ganzkörper A</b><div class="tiny muted">5 Übungen</div></div>\`).join('')}</div>
        </div></div>
      </div>\`;
    };
    window.__t = { ...b, ICON, render };
    render();
  `);
  browser = await launchBrowser();
  await mkdir(ARTIFACTS, { recursive: true });
});
after(async () => { await browser?.close(); await server?.close(); await harness?.close(); });

test('the head and the markup skeleton of the built page', async () => {
  const html = await readFile(join(BUNDLE_DIR, 'quarn-fit', 'index.html'), 'utf8');
  const head = html.slice(0, html.indexOf('</head>'));
  const order = ['<!doctype html>', '<html lang="de">', '<meta charset="utf-8">', '<link rel="manifest" href="manifest.webmanifest">',
    '<link rel="apple-touch-icon" href="../assets/appicons/quarn-fit-180.png">', '<link rel="icon" href="../assets/appicons/quarn-fit-180.png">',
    '<meta name="apple-mobile-web-app-title" content="Quarn Fit">', '<meta name="application-name" content="Quarn Fit">',
    '<meta name="apple-mobile-web-app-capable" content="yes">', '<meta name="theme-color" content="#1C1C1E">',
    '<meta name="robots" content="noindex, nofollow">', '<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">',
    '<title>Quarn Fit – Hollbrand</title>',
    '<meta name="description" content="Quarn Fit – Bestandsaufnahme, Ziele, Plan und Tracking für Ernährung und Training · HOLLBRAND">', '<style>@font-face'];
  let at = -1;
  for (const part of order) {
    const i = head.indexOf(part);
    assert.ok(i > at, `head in order: ${part}`);
    at = i;
  }
  assert.equal(head.match(/<style>/g).length, 1);
  assert.doesNotMatch(html, /<script[^>]+src=|rel="stylesheet"|url\((?!"?data:)|src="(?!data:)/, 'nothing loaded from files');
  assert.match(html, /Quarn Fit <b id="crumb">\/ Heute<\/b>/);
  assert.match(html, /<div class="ov" id="ov" hidden><\/div>/);
});

test('the page loads nothing but itself, and the display face is embedded under "Benzin"', async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(([key, text]) => { localStorage.setItem(key, text); }, [STORE, JSON.stringify(doc())]);
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(`${server.url}/quarn-fit/index.html`);
  await page.evaluate(() => document.fonts.ready);
  const fonts = await page.evaluate(() => [...document.fonts].map((f) => `${f.family} ${f.weight} ${f.status}`).sort());
  assert.deepEqual(fonts, ['Benzin 400 loaded', 'Benzin 800 loaded']);
  const stack = await page.evaluate(() => getComputedStyle(document.querySelector('.crumb')).fontFamily);
  assert.equal(stack, 'Benzin, "Helvetica Neue", Arial, sans-serif');
  // Only the page and what its head links to (manifest, icon) are requested, all from the bundle.
  const origin = new URL(server.url).origin;
  assert.ok(requests.every((u) => new URL(u).origin === origin), requests.join(' '));
  await context.close();
});

const box = (page, sel) => page.evaluate((s) => {
  const el = document.querySelector(s);
  const r = el.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, display: getComputedStyle(el).display };
}, sel);
const cols = (page, sel) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).gridTemplateColumns.split(' ').length, sel);

test('window sizes at full width and at the two breakpoints', async () => {
  const cases = [
    { w: 1600, app: { x: 160, w: 1280, h: 900 - 86 }, side: 'flex', tabs: 'none', g4: 4, g2: 2, wo: 2, wk: 7 },
    { w: 1440, app: { x: 80, w: 1280, h: 900 - 86 }, side: 'flex', tabs: 'none', g4: 4, g2: 2, wo: 2, wk: 7 },
    { w: 1101, app: { x: 16, w: 1069, h: 900 - 86 }, side: 'flex', tabs: 'none', g4: 4, g2: 2, wo: 2, wk: 7 },
    { w: 1100, app: { x: 16, w: 1068, h: 900 - 86 }, side: 'flex', tabs: 'none', g4: 2, g2: 2, wo: 1, wk: 4 },
    { w: 761, app: { x: 16, w: 729, h: 900 - 86 }, side: 'flex', tabs: 'none', g4: 2, g2: 2, wo: 1, wk: 4 },
    { w: 760, app: { x: 0, w: 760, h: 900 - 48 }, side: 'none', tabs: 'flex', g4: 2, g2: 1, wo: 1, wk: 4 },
  ];
  for (const c of cases) {
    const { context, page } = await openApp(browser, harness, { width: c.w, height: 900, state: doc() });
    const app = await box(page, '.app');
    assert.deepEqual({ x: app.x, w: app.w, h: app.h }, c.app, `window at ${c.w}`);
    assert.equal((await box(page, '#side')).display, c.side, `side bar at ${c.w}`);
    assert.equal((await box(page, '.foot')).display, c.side === 'none' ? 'none' : 'flex');
    assert.equal((await box(page, '#mtabs')).display, c.tabs, `tab bar at ${c.w}`);
    assert.equal(await cols(page, '.g4'), c.g4, `g4 at ${c.w}`);
    assert.equal(await cols(page, '.g2'), c.g2, `g2 at ${c.w}`);
    assert.equal(await cols(page, '.wogrid'), c.wo, `workout grid at ${c.w}`);
    assert.equal(await cols(page, '.wkmini'), c.wk, `mini week at ${c.w}`);
    if (c.side === 'flex') {
      assert.equal((await box(page, '.top')).h, 52);
      assert.equal((await box(page, '.foot')).h, 32);
      assert.equal((await box(page, '#side')).w, 200);
      const back = await box(page, '.back');
      assert.equal(back.w, c.app.w);
      assert.equal(app.y - (back.y + back.h), 14);
    } else {
      assert.equal((await box(page, '.top')).h, 48);
      const tabs = await box(page, '#mtabs');
      assert.equal(tabs.y + tabs.h, app.y + app.h, 'the tab bar closes the window');
    }
    await context.close();
  }
});

test('the mock frame carries what the desktop shell recognises it by', async () => {
  const { context, page } = await openApp(browser, server, { state: doc() });
  const got = await page.evaluate(() => {
    const dots = [...document.body.querySelectorAll('*')].filter((e) => getComputedStyle(e).backgroundColor === 'rgb(255, 95, 87)' && e.getBoundingClientRect().width <= 16);
    const app = document.querySelector('.app');
    const cs = getComputedStyle(app);
    const imgs = [...document.images].filter((i) => !i.closest('footer') && i.getBoundingClientRect().height > 0 && i.getBoundingClientRect().top < 140);
    const img = imgs[0];
    const r = img.getBoundingClientRect();
    return {
      dots: dots.length, group: dots[0]?.parentElement.children.length, hiddenFromAT: dots[0]?.parentElement.getAttribute('aria-hidden'),
      appW: app.getBoundingClientRect().width, radius: parseFloat(cs.borderTopLeftRadius), shadow: cs.boxShadow,
      src: img.getAttribute('src').slice(0, 10), ratio: r.width / r.height, h: r.height, alt: img.alt, inLogo: !!img.closest('#logo'),
      footImg: document.querySelector('footer img').alt, footVersion: document.querySelector('footer .d').textContent,
      back: document.querySelector('.back a').getAttribute('href'), backText: document.querySelector('.back a').textContent,
      bodyPad: getComputedStyle(document.body).paddingTop,
    };
  });
  assert.equal(got.dots, 1);
  assert.ok(got.group <= 4);
  assert.equal(got.hiddenFromAT, 'true');
  assert.ok(got.appW > 500 && got.radius > 0 && got.shadow !== 'none');
  assert.equal(got.src, 'data:image');
  assert.ok(got.ratio > 3.5, `wordmark ratio ${got.ratio}`);
  assert.equal(got.h, 15);
  assert.deepEqual([got.alt, got.inLogo, got.footImg, got.footVersion], ['HOLLBRAND', true, '', 'Version 1.0.0']);
  assert.deepEqual([got.back, got.backText, got.bodyPad], ['../index.html#apps', '← funkelbau', '16px']);
  await context.close();
});

test('screenshots of the frame with the shared components', async () => {
  for (const [w, h] of [[1440, 900], [700, 900]]) {
    const { context, page, errors } = await openApp(browser, harness, { width: w, height: h, state: doc() });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(ARTIFACTS, `frame-${w}.png`) });
    await page.evaluate(() => {
      window.__t.openOv(`<div class="dlg"><div class="dhd"><div class="d">Bewegung eintragen</div><button class="ib" id="dx">${window.__t.ICON.x}</button></div>
        <div class="dbd"><span class="fl">Wie lange? (Minuten)</span><input class="fld" value="30" style="max-width:160px">
        <div class="small">ca. <b>280 kcal</b> verbrannt</div></div>
        <div class="dft"><button class="pill" id="dc">Abbrechen</button><button class="pill pri">Eintragen</button></div></div>`);
      window.__t.toast('Radfahren eingetragen');
    });
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(ARTIFACTS, `frame-${w}-dialog.png`) });
    assert.deepEqual(errors, []);
    await context.close();
  }
});
