// A state document whose every text is a markup or script payload (food, own-food, portion and
// activity names, unknown members) is loaded, and every page and dialog is opened and used. No
// payload may run, and none may turn into markup: each must show as the plain text it is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser } from '../lib/browser.mjs';
import { openAt, doc, stored } from '../lib/day-fixture.mjs';

const WED = '2026-03-11T15:30:00Z';
const K = '2026-03-11';

const P = [
  '<img src=x onerror=window.__pwned=1>',
  '"><script>window.__pwned=1</script>',
  "'><svg onload=window.__pwned=1></svg>",
  '</textarea></title><img src=x onerror=window.__pwned=1>',
  '&lt;b&gt;not bold&lt;/b&gt; & <b onmouseover=window.__pwned=1>x</b>',
];

// Every text member of the document carries a payload; unknown members too, at every level.
function hostileDoc() {
  const items = P.map((n, i) => ({ id: `i${i}"><b>`, meal: ['frueh', 'mittag', 'abend', 'snack'][i % 4], n, g: 100, k: 100 + i, p: 5, kh: 5, f: 5, x: P[0] }));
  items.push({ id: 'bad-meal', meal: P[1], n: P[2], g: 1, k: 1, p: 0, kh: 0, f: 0 });
  const acts = P.map((type, i) => ({ id: `a${i}`, type, min: 10 + i, kcal: 50, x: P[1] }));
  const custom = P.map((n, i) => ({ id: `c${i}${P[1]}`, n, c: P[2], k: 100 + i, p: 1, kh: 1, f: 1, pl: P[(i + 1) % P.length], pg: 50, x: P[3] }));
  const profile = { ...doc().profile, x: P[0] };
  return doc({
    profile, custom,
    diary: { [K]: { items, water: 2, acts, trained: true, burned: 200, sets: { [P[0]]: 2 }, x: P[4] } },
    weights: [{ d: '2026-03-09', kg: 80, x: P[1] }],
    [P[0]]: P[1],
    extra: { nested: [P[2], { [P[3]]: P[4] }] },
  });
}

// Installed before the page's script: records every element that the script draws into the frame's
// drawing areas with an event handler attribute, and every img, script, iframe, object or embed
// element there (the page's own markup has none in these areas).
const WATCH = `(() => {
  window.__made = [];
  const bad = (el) => el.nodeType === 1 && (/^(IMG|SCRIPT|IFRAME|OBJECT|EMBED)$/.test(el.tagName) ||
    [...el.attributes].some((a) => /^on/i.test(a.name)));
  const AREAS = '#view, #ov, #side, #mtabs, #toast, #crumb';
  const walk = (n) => {
    if (n.nodeType !== 1 || !n.closest(AREAS)) return;
    if (bad(n)) window.__made.push(n.outerHTML.slice(0, 120));
    for (const c of n.children) walk(c);
  };
  new MutationObserver((recs) => {
    for (const r of recs) {
      for (const n of r.addedNodes) walk(n);
      if (r.type === 'attributes' && /^on/i.test(r.attributeName)) window.__made.push(r.target.tagName + ' ' + r.attributeName);
    }
  }).observe(document, { childList: true, subtree: true, attributes: true });
})();`;

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

async function check(page, where, mustShow = []) {
  const r = await page.evaluate(() => ({
    pwned: window.__pwned,
    made: window.__made,
    text: document.body.innerText,
    handlers: document.querySelectorAll('#view [onerror], #view [onload], #view [onmouseover], #ov [onerror], #ov [onload], #toast [onerror]').length,
  }));
  assert.equal(r.pwned, undefined, `${where}: a payload ran`);
  assert.deepEqual(r.made, [], `${where}: a payload became markup`);
  assert.equal(r.handlers, 0, where);
  for (const s of mustShow) assert.ok(r.text.includes(s), `${where}: "${s}" is shown as text`);
}

const click = (page, sel) => page.click(sel);
// The side bar at full width, the tab bar on narrow windows.
const today = (page) => click(page, '[data-go="heute"]:visible');
const nutrition = (page) => click(page, '[data-go="essen"]:visible');

// Each visit leaves the page without a dialog and returns the texts that must show as they are.
const VISITS = [
  ['Today page', async (page) => { await today(page); return [P[0], P[1], P[4]]; }],
  ['Today page of another day and back', async (page) => {
    await click(page, '#hprev');
    await click(page, '#hnext');
    return [P[3]];
  }],
  ['activity dialog', async (page) => {
    await today(page);
    await click(page, '#hact');
    await page.fill('#amin', P[0]);
    await click(page, '#aok');
    await page.keyboard.press('Escape');
    return [];
  }],
  ['food dialog: list, search, portion, entry and toast', async (page) => {
    await today(page);
    await click(page, '[data-meal="abend"][title="Hinzufügen"]');
    const shown = await page.$$eval('#res button', (b, n) => b.slice(0, n).map((e) => e.firstElementChild.textContent), P.length);
    assert.deepEqual(shown, P, 'own foods are listed first, as text');
    await page.fill('#q', P[1]);
    await page.fill('#q', '<img');
    await click(page, '#res button >> nth=0');
    assert.equal(await page.textContent('#unit [data-v="p"]'), `${P[1]} (50 g)`);
    await click(page, '#unit [data-v="p"]');
    await click(page, '#dok');
    assert.equal(await page.textContent('#toast'), `${P[0]} eingetragen`);
    return [P[1]];
  }],
  ['food dialog: quick entry', async (page) => {
    await today(page);
    await click(page, '[data-meal="snack"][title="Hinzufügen"]');
    await click(page, '#mode [data-v="quick"]');
    await page.fill('#qn', P[3]);
    await page.fill('#qk', '120');
    await page.fill('#qp', P[0]);
    await click(page, '#dok');
    return [P[3]];
  }],
  ['nutrition page: table, search kept across pages, categories', async (page) => {
    await nutrition(page);
    await page.fill('#fq', P[1]);
    await today(page);
    await nutrition(page);
    assert.equal(await page.inputValue('#fq'), P[1]);
    await page.fill('#fq', '');
    await click(page, '#fcat .chip:text-is("Eigene")');
    return [P[0], P[2]];
  }],
  ['nutrition page: a row opens the food dialog with the own food', async (page) => {
    await nutrition(page);
    await click(page, '#ftb tr >> nth=0');
    await page.waitForSelector('#unit');
    const q = await page.inputValue('#q');
    assert.ok(P.includes(q));
    await page.keyboard.press('Escape');
    return [];
  }],
  ['own-food dialog', async (page) => {
    await nutrition(page);
    await click(page, '#efood');
    await page.fill('#fn', P[2]);
    await page.fill('#fk', '50');
    await page.fill('#fpl', P[0]);
    await click(page, '#fsave');
    return [P[2]];
  }],
  ['meal ideas', async (page) => {
    await nutrition(page);
    await click(page, '#etab [data-v="ideas"]');
    await click(page, '.idea >> nth=0 >> text=Übernehmen');
    await click(page, '#etab [data-v="foods"]');
    return [];
  }],
  ['exercise dialog from the Today page', async (page) => {
    await today(page);
    await click(page, '.th >> nth=0');
    await page.waitForSelector('#exgo');
    await page.keyboard.press('Escape');
    return [];
  }],
  ['workout from the Today page', async (page) => {
    await today(page);
    await click(page, '#tstart');
    await click(page, '.setb >> nth=0');
    await click(page, '#woplan');
    return [];
  }],
  ['training page, exercise dialog and workout', async (page) => {
    await click(page, '[data-go="training"]:visible');
    await click(page, '.exr >> nth=0');
    await click(page, '#exgo');
    await click(page, '#woplan');
    await click(page, '#tother');
    return [];
  }],
  ['progress page and weight dialog', async (page) => {
    await click(page, '[data-go="fortschritt"]:visible');
    await click(page, '#fwadd');
    await page.fill('#wkg', P[0]);
    await click(page, '#wok');
    assert.equal(await page.textContent('#werr'), 'Bitte ein Gewicht zwischen 30 und 350 kg eingeben.');
    await page.fill('#wkg', '81,5');
    await click(page, '#wok');
    return [];
  }],
  ['profile page', async (page) => { await click(page, '[data-go="profil"]:visible'); return []; }],
];

test('no payload of a hostile document runs or becomes markup on any page or dialog', async () => {
  for (const width of [1440, 700]) {
    const { context, page, errors } = await openAt(browser, server, WED, { document: hostileDoc(), width, initScripts: [WATCH] });
    await check(page, 'start', [P[0]]);
    for (const [name, visit] of VISITS) {
      const mustShow = await visit(page);
      await check(page, `${name} at ${width}px`, mustShow);
    }
    // The payloads travel along unchanged, also the unknown members.
    const s = await stored(page);
    assert.equal(s[P[0]], P[1]);
    assert.deepEqual(s.extra, { nested: [P[2], { [P[3]]: P[4] }] });
    assert.ok(s.custom.some((c) => c.n === P[2] && c.pl === P[0]));
    assert.ok(s.diary[K].items.some((i) => i.n === P[3]));
    assert.deepEqual(errors, []);
    await context.close();
  }
});
