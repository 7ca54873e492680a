// The initialisation script on small pages of its own: external links and window.open, portal
// requests through fz_fetch, the text fixes, the logo, the play rule and the run-once guard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../lib/browser.mjs';
import { openWith, calls, SCRIPT, FZ, SITE } from '../lib/init-script.mjs';
import { serveFixtures, page as html, silentWav } from '../lib/fixture-pages.mjs';

// [text in the page, text after the fixes]
const FIXES = [
  ['Version 1.0', 'Version 1.0.0'],
  ['Version 1.0.1 ist da', 'Version 1.0.0 ist da'],
  ['Version 1.0.2', 'Version 1.0.2'],
  ['Version 1.0.12', 'Version 1.0.12'],
  ['Version 2.3 · Web', 'Version 2.3 · Windows'],
  ['Version 1.0 · Browser', 'Version 1.0.0 · Windows'],
  ['Webversion: Lade die App.', 'Lade die App.'],
  ['Hallo. Die Mac-App kommt bald. Tschüss.', 'Hallo. Tschüss.'],
  ['Es läuft in deinem Browser.', 'Es läuft auf diesem PC.'],
  ['Daten bleiben im Browser gespeichert.', 'Daten bleiben in der App gespeichert.'],
  ['Fehler (Internet oder Browser blockiert die Anfrage)', 'Fehler (bitte Internet prüfen)'],
  ['Bitte neu laden und Chrome oder Safari nutzen.', 'Bitte neu laden.'],
  ['Quarn · Windows · macOS', 'Quarn · Windows'],
  ['Quarn · macOS · Windows', 'Quarn · Windows'],
  ['  Browser · 2.1  ', '  Windows · 1.0.0  '],
  ['macOS · 3.0.4', 'Windows · 1.0.0'],
  ['Neu: macOS · 3.0', 'Neu: macOS · 3.0'],
  ['Zur Browser-Version', 'Zur Windows-Version'],
  ['Alles gut. Hol dir die Mac-App jetzt! Weiter.', 'Alles gut. Weiter.'],
  ['Nichts zu tun im Webbrowser', 'Nichts zu tun im Webbrowser'],
];

const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');

// The page's own bubbling listener sees every click, notes whether the default was already
// prevented, and keeps the test page where it is.
const RECORD_CLICKS = `<script>window.__seen = [];
document.addEventListener('click', (e) => { window.__seen.push([e.target.id, e.defaultPrevented]); e.preventDefault(); });
</script>`;

const PAGES = {
  'links.html': html(`
<div class="top"><img id="word" src="/img/logo-word-white.svg" width="80" height="20" alt="W"></div>
<a id="out" href="https://example.com/x?y=1#z">out</a>
<a id="nest" href="https://example.com/n"><span id="nest-in">nested</span></a>
<a id="loop" href="http://127.0.0.1:9/">loopback</a>
<a id="dl" download href="https://example.com/f.json">download</a>
<a id="same" href="/other.html">same</a>
<a id="lh" href="http://localhost:5000/">localhost</a>
<a id="mail" href="mailto:a@example.com">mail</a>
<a id="noref">no address</a>
<button class="chip b" id="chip">Webversion 2.0</button>
<button class="chip" id="chip2">Webversion 2.0</button>
<div id="fx">${FIXES.map(([a], i) => `<p id="f${i}">${esc(a)}</p>`).join('')}</div>
<script id="sx">window.sx = 'läuft im Browser';</script>
${RECORD_CLICKS}`),
  'img/logo-word-white.svg': '<svg xmlns="http://www.w3.org/2000/svg" width="80" height="20"></svg>',
  'late.html': html(`<div class="top" id="top"></div>${RECORD_CLICKS}`),
  'media.html': html(`<audio id="a1" loop src="${silentWav()}"></audio><audio id="a2" loop src="${silentWav()}"></audio>
<video id="v1" loop src="${silentWav()}"></video>`),
};

let server, browser;
before(async () => { server = await serveFixtures(PAGES); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const open = (path, opts) => openWith(browser, server, path, opts);

test('window.open: outside web addresses go to the default browser, everything else to the page\'s own', async () => {
  const { context, page, errors } = await open('/links.html');
  const port = new URL(server.raw).port;
  const results = await page.evaluate((port) => [
    'https://example.com/a?b=1#c', 'http://example.com', `http://127.0.0.1:${port}/x`, 'http://xlocalhost/',
    'http://localhost.evil.com/', 'other.html', '/abs.html', location.origin + '/same.html',
    'http://localhost:5000/', 'http://sub.localhost/', 'mailto:a@example.com', 'about:blank', 'ftp://example.com/',
  ].map((u) => [u, window.open(u, '_blank')]), port);
  const outside = ['https://example.com/a?b=1#c', 'http://example.com/', `http://127.0.0.1:${port}/x`,
    'http://xlocalhost/', 'http://localhost.evil.com/'];
  for (const [u, r] of results.slice(0, 5)) assert.equal(r, null, u);
  for (const [u, r] of results.slice(5)) assert.equal(r, 'own window', u);
  assert.deepEqual(await calls(page), outside.map((url) => ['plugin:opener|open_url', { url }]));
  assert.deepEqual((await page.evaluate(() => window.__opened)).map((a) => a[0]),
    results.slice(5).map(([u]) => u));
  // all arguments reach the page's own function
  assert.deepEqual((await page.evaluate(() => window.__opened))[0], ['other.html', '_blank']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('link clicks: outside links are taken over, download links and local links are not', async () => {
  const { context, page, errors } = await open('/links.html');
  for (const id of ['out', 'nest-in', 'loop', 'dl', 'same', 'lh', 'mail', 'noref']) await page.click('#' + id);
  assert.deepEqual(await page.evaluate(() => window.__seen), [
    ['out', true], ['nest-in', true], ['loop', true], ['dl', false], ['same', false], ['lh', false],
    ['mail', false], ['noref', false],
  ]);
  assert.deepEqual(await calls(page), [
    ['plugin:opener|open_url', { url: 'https://example.com/x?y=1#z' }],
    ['plugin:opener|open_url', { url: 'https://example.com/n' }],
    ['plugin:opener|open_url', { url: 'http://127.0.0.1:9/' }],
  ]);
  assert.equal(page.url(), server.url + '/links.html');
  assert.deepEqual(errors, []);
  await context.close();
});

test('same-origin requests under /api/ and /.netlify/ become fz_fetch calls; others reach the page\'s fetch', async () => {
  const { context, page, errors } = await open('/links.html');
  await page.evaluate(async () => {
    window.__answer = () => Promise.resolve({ status: 200, headers: {}, body: '' });
    const go = [
      () => fetch('/apix/y'),
      () => fetch('/API/x'),
      () => fetch('/api'),
      () => fetch('https://example.com/api/x'),
      () => fetch('/api/x?q=1&r=%20#frag'),
      () => fetch('/.netlify/functions/f', {
        method: 'post', body: '{"a":1}', headers: { 'X-Token': 't', 'Content-Type': 'application/json' },
      }),
      () => fetch(new Request('/api/r', { method: 'put', headers: { 'X-R': '1' }, body: 'own body' })),
      () => fetch('/api/bytes', { method: 'POST', body: new Uint8Array([1, 2]) }),
      () => fetch('/api/pairs', { headers: [['A', '1'], ['B', '2']] }),
      () => fetch('/api/object', { headers: new Headers({ 'X-Y': 'z' }) }),
      () => fetch('/api/bad', { headers: { 'bad name': 'x' } }),
      () => fetch(new URL('/api/url', location.href), { method: 'delete' }),
    ];
    for (const f of go) await f();
  });
  assert.deepEqual(await page.evaluate(() => window.__fetched), [
    ['/apix/y', null], ['/API/x', null], ['/api', null], ['https://example.com/api/x', null],
  ]);
  const fz = (path, method = 'GET', body = null, headers = {}) =>
    ['fz_fetch', { url: FZ + path, method, body, headers }];
  assert.deepEqual(await calls(page), [
    fz('/api/x?q=1&r=%20'),
    fz('/.netlify/functions/f', 'POST', '{"a":1}', { 'x-token': 't', 'content-type': 'application/json' }),
    fz('/api/r', 'PUT'),
    fz('/api/bytes', 'POST'),
    fz('/api/pairs', 'GET', null, { a: '1', b: '2' }),
    fz('/api/object', 'GET', null, { 'x-y': 'z' }),
    fz('/api/bad'),
    fz('/api/url', 'DELETE'),
  ]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the answer becomes a response: status, headers and the base64 body as bytes', async () => {
  const { context, page } = await open('/links.html');
  const got = await page.evaluate(async () => {
    const utf8 = btoa(String.fromCharCode(...new TextEncoder().encode('Grüße')));
    window.__answer = (c, a) => Promise.resolve(a.url.endsWith('/text')
      ? { status: 200, headers: { 'content-type': 'text/plain; charset=utf-8' }, body: utf8 }
      : { status: 201, headers: { 'x-a': 'b' }, body: 'AAEC/w==' });
    const r = await fetch('/api/bytes');
    const t = await fetch('/api/text');
    return {
      status: r.status, ok: r.ok, xa: r.headers.get('x-a'), bytes: [...new Uint8Array(await r.arrayBuffer())],
      text: await t.text(), type: t.headers.get('content-type'),
    };
  });
  assert.deepEqual(got, { status: 201, ok: true, xa: 'b', bytes: [0, 1, 2, 255], text: 'Grüße', type: 'text/plain; charset=utf-8' });
  await context.close();
});

test('statuses without a body, or outside 200 to 599, and native failures reject the request', async () => {
  const { context, page } = await open('/links.html');
  const got = await page.evaluate(async () => {
    const out = {};
    for (const status of [200, 304, 204, 205, 404, 500, 199, 600]) {
      window.__answer = () => Promise.resolve({ status, headers: {}, body: '' });
      try { out[status] = (await fetch('/api/s')).status; } catch (e) { out[status] = e.name; }
    }
    window.__answer = () => Promise.reject('nicht erlaubt');
    try { await fetch('/api/s'); } catch (e) { out.native = [typeof e, e]; }
    return out;
  });
  assert.deepEqual(got, {
    200: 200, 304: 'TypeError', 204: 'TypeError', 205: 'TypeError', 404: 404, 500: 500, 199: 'RangeError',
    600: 'RangeError', native: ['string', 'nicht erlaubt'],
  });
  await context.close();
});

test('without the bridge, portal requests fall back to the page\'s fetch and outside links fail quietly', async () => {
  const { context, page, errors } = await open('/links.html');
  const got = await page.evaluate(async () => {
    delete window.__QUARN__;
    const r = await fetch('/api/x', { method: 'post' });
    return { text: await r.text(), opened: window.open('https://example.com/') };
  });
  assert.deepEqual(got, { text: 'own fetch', opened: null });
  assert.deepEqual(await page.evaluate(() => window.__fetched), [['/api/x', 'post']]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the text fixes, the chip rule and fixes of text added later', async () => {
  const { context, page } = await open('/links.html');
  const got = await page.evaluate(async () => {
    const fixed = [...document.querySelectorAll('#fx p')].map((p) => p.textContent);
    const script = document.getElementById('sx').textContent;
    const old = document.getElementById('f0').firstChild;
    old.nodeValue = 'Version 1.0';
    await new Promise((ok) => setTimeout(ok, 0));
    const changed = old.nodeValue;
    const p = document.createElement('p');
    p.innerHTML = 'Läuft im Browser <b>in diesem Browser</b>';
    document.body.append(p);
    const t = document.createTextNode('Zur Browser-Version');
    document.body.append(t);
    await new Promise((ok) => setTimeout(ok, 0));
    return {
      fixed, script, added: p.textContent, text: t.nodeValue, changed, again: old.nodeValue,
      chip: document.getElementById('chip').textContent, chip2: document.getElementById('chip2').textContent,
    };
  });
  assert.deepEqual(got.fixed, FIXES.map(([, b]) => b));
  // script text is never shown and is left as it is
  assert.equal(got.script, "window.sx = 'läuft im Browser';");
  assert.equal(got.added, 'Läuft in der App auf diesem PC');
  assert.equal(got.text, 'Zur Windows-Version');
  // edits of text that is already there are not watched
  assert.equal(got.changed, 'Version 1.0');
  // a text node added to the body has the whole body fixed again
  assert.equal(got.again, 'Version 1.0.0');
  assert.equal(got.chip, 'Windows · 1.0.0');
  assert.equal(got.chip2, 'Webversion 2.0');
  await context.close();
});

test('a word mark by file name becomes the logo with the matching mark file', async () => {
  const { context, page } = await open('/links.html');
  const got = await page.evaluate(() => {
    const word = document.getElementById('word');
    const mark = word.nextElementSibling;
    return {
      parents: [word.parentElement.className, word.parentElement.parentElement.className,
        word.parentElement.parentElement.parentElement.className],
      word: [word.className, word.style.height], mark: [mark.className, mark.getAttribute('src'), mark.style.height],
    };
  });
  assert.deepEqual(got, {
    parents: ['flip', 'hbl', 'top'],
    word: ['face word', '20px'], mark: ['face mark', '/img/logo-mark-white.svg', '14.4px'],
  });
  await page.click('#word');
  assert.deepEqual(await calls(page), [['plugin:opener|open_url', { url: SITE }]]);
  assert.deepEqual(await page.evaluate(() => window.__seen), []);
  await context.close();
});

test('a logo that appears later is found 300 ms after the next click', async () => {
  const start = new Date('2025-03-07T10:00:00Z');
  const { context, page } = await open('/late.html', { clock: { time: start } });
  await page.clock.pauseAt(new Date(start.getTime() + 10000));
  await page.clock.runFor(3000);
  await page.evaluate(() => {
    document.getElementById('top').innerHTML =
      '<img id="word" width="100" height="20" src="data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22 width=%22100%22 height=%2220%22/%3E">';
  });
  await page.clock.runFor(5000);
  assert.equal(await page.locator('.hbl').count(), 0);
  await page.mouse.click(5, 300);
  await page.clock.runFor(299);
  assert.equal(await page.locator('.hbl').count(), 0);
  await page.clock.runFor(1);
  assert.equal(await page.locator('.hbl').count(), 1);
  assert.equal(await page.getAttribute('.hbl .mark', 'src'), '/assets/logo-mark-white.png');
  await context.close();
});

test('only one medium plays at a time', async () => {
  const { context, page } = await open('/media.html');
  const got = await page.evaluate(async () => {
    const [a1, a2, v1] = ['a1', 'a2', 'v1'].map((id) => document.getElementById(id));
    await a1.play();
    await v1.play();
    const afterVideo = [a1.paused, a2.paused, v1.paused];
    await a2.play();
    return { afterVideo, afterAudio: [a1.paused, a2.paused, v1.paused] };
  });
  assert.deepEqual(got, { afterVideo: [true, true, false], afterAudio: [true, false, true] });
  await context.close();
});

test('the script runs once per document, and a canvas page keeps its look', async () => {
  const probe = (page) => page.evaluate(() => ({
    styles: [...document.querySelectorAll('style')].filter((s) => s.textContent.startsWith('.back,.hb-back')).length,
    logos: document.querySelectorAll('.hbl').length,
    opened: window.open('https://example.com/'),
    chip: document.getElementById('chip').textContent,
  }));
  const twice = await open('/links.html', { scripts: [SCRIPT, SCRIPT] });
  assert.deepEqual(await probe(twice.page), { styles: 1, logos: 1, opened: null, chip: 'Windows · 1.0.0' });
  await twice.page.evaluate(() => fetch('/api/once').catch(() => {}));
  assert.deepEqual(await calls(twice.page), [
    ['plugin:opener|open_url', { url: 'https://example.com/' }],
    ['fz_fetch', { url: FZ + '/api/once', method: 'GET', body: null, headers: {} }],
  ]);
  await twice.context.close();

  const marked = await open('/links.html', { before: ['window.__quarnWin = 1;'] });
  assert.deepEqual(await probe(marked.page), { styles: 0, logos: 0, opened: 'own window', chip: 'Webversion 2.0' });
  await marked.context.close();

  const canvas = await open('/links.html', { before: ['window.__quarnCanvasApp = true;'] });
  assert.deepEqual(await probe(canvas.page), { styles: 0, logos: 0, opened: null, chip: 'Webversion 2.0' });
  await canvas.page.click('#out');
  assert.equal((await calls(canvas.page)).length, 2);
  await canvas.context.close();
});
