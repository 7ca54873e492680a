// The nutrition page: head, food table with search and categories, own foods (dialog and
// deletion), a row opening the food dialog, the meal ideas and the kept page state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser } from '../lib/browser.mjs';
import { openAt, doc, stored, dayOf } from '../lib/day-fixture.mjs';

const WED = '2026-03-11T15:30:00Z';
const K = '2026-03-11';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const open = (opts = {}) => openAt(browser, server, opts.time ?? WED, { page: 'essen', ...opts });
const rowNames = (page) => page.$$eval('#ftb tr', (rs) => rs.map((r) => r.firstElementChild.firstChild.textContent.trim()));
const own = (id, n, k, extra = {}) => ({ id, n, c: 'Eigene', k, p: 10, kh: 5, f: 2, pl: 'Teller', pg: 300, ...extra });

test('head: the day written to and its kcal left, never below 0; the day follows the Today page', async () => {
  const diary = { '2026-03-10': { items: [{ id: 'a', meal: 'frueh', n: 'Torte', g: 0, k: 2500, p: 0, kh: 0, f: 0 }], water: 0, acts: [], trained: false, burned: 0, sets: {} },
    [K]: { items: [], water: 0, acts: [{ id: 'j', type: 'Joggen', min: 30, kcal: 280 }], trained: false, burned: 0, sets: {} } };
  for (const [credit, left] of [[true, '2.180'], [false, '1.900']]) {
    const { context, page } = await open({ document: doc({ diary, credit }) });
    assert.equal(await page.textContent('.ph .eb'), `Eintragen für heute · noch ${left} kcal übrig`);
    assert.equal(await page.textContent('.ph h1'), 'Ernährung');
    await context.close();
  }
  const { context, page, errors } = await openAt(browser, server, WED, { document: doc({ diary }) });
  await page.click('#hprev');
  await page.click('#side [data-go="essen"]');
  assert.equal(await page.textContent('#view .ph .eb'), 'Eintragen für Dienstag, 10. März 2026 · noch 0 kcal übrig');
  assert.deepEqual(errors, []);
  await context.close();
});

test('food table: eleven category chips, search and categories combine, "Nichts gefunden."', async () => {
  const { context, page, errors } = await open();
  const chips = await page.$$eval('#fcat .chip', (c) => c.map((e) => e.textContent));
  assert.deepEqual(chips, ['Alle', 'Eigene', 'Brot & Getreide', 'Milch & Ei', 'Fleisch & Fisch', 'Gemüse & Hülsenfrüchte',
    'Obst', 'Nüsse & Öle', 'Snacks & Süßes', 'Getränke', 'Gerichte']);
  assert.equal((await rowNames(page)).length, 128);
  const first = await page.$eval('#ftb tr', (r) => [...r.children].map((td) => td.textContent));
  assert.deepEqual(first, ['Vollkornbrot', '220', '7,0 g', '40,0 g', '1,5 g', 'Scheibe · 50 g', '']);
  assert.deepEqual(await page.$$eval('thead th', (t) => t.map((e) => [e.textContent, e.classList.contains('hm')])),
    [['Lebensmittel', false], ['kcal', false], ['Eiweiß', true], ['KH', true], ['Fett', true], ['Portion', true], ['', false]]);

  await page.click('#fcat .chip:text-is("Eigene")');
  assert.equal(await page.textContent('#ftb'), 'Nichts gefunden.');
  assert.equal(await page.getAttribute('#ftb td', 'colspan'), '7');
  await page.click('#fcat .chip:text-is("Alle")');
  // A trailing space is part of the search text.
  await page.fill('#fq', 'reis ');
  assert.deepEqual(await rowNames(page), ['Reis (gekocht)', 'Reis (roh)']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fq', 'typing keeps the focus');
  await page.fill('#fq', 'apf');
  assert.deepEqual(await rowNames(page), ['Apfel', 'Apfelschorle']);
  await page.click('#fcat .chip:text-is("Obst")');
  assert.equal(await page.inputValue('#fq'), 'apf');
  assert.deepEqual(await rowNames(page), ['Apfel']);
  assert.deepEqual(await page.$$eval('#fcat .chip.on', (c) => c.map((e) => e.textContent)), ['Obst']);
  // Search and category are kept when the page is left and shown again.
  await page.click('#side [data-go="heute"]');
  await page.click('#side [data-go="essen"]');
  assert.equal(await page.inputValue('#fq'), 'apf');
  assert.deepEqual(await rowNames(page), ['Apfel']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('own-food dialog: refusals, defaults, the new food on top of "Eigene", and a kept search that hides it', async () => {
  const { context, page, errors } = await open({ document: doc({ custom: [own('c1', 'Alte Suppe', 60)] }) });
  await page.fill('#fq', 'zzz');
  await page.click('#efood');
  assert.equal(await page.textContent('#ov .dhd .d'), 'Eigenes Lebensmittel');
  await page.waitForFunction(() => document.activeElement?.id === 'fn');
  for (const [name, kcal] of [['', '120'], ['   ', '120'], ['Suppe', ''], ['Suppe', '0'], ['Suppe', '-3'], ['Suppe', 'viel']]) {
    await page.fill('#fn', name);
    await page.fill('#fk', kcal);
    await page.click('#fsave');
    assert.equal(await page.textContent('#ferr'), 'Bitte Name und Kalorien angeben.', `${name}/${kcal}`);
  }
  assert.equal((await stored(page)).custom.length, 1);
  await page.fill('#fn', '  Mamas Linsensuppe ');
  await page.fill('#fk', '95,5');
  await page.fill('#fp', '6,2');
  await page.fill('#ff', '2');
  await page.press('#ff', 'Enter');
  assert.equal(await page.isVisible('#ov .dlg'), true, 'Enter has no function here');
  await page.click('#fsave');
  assert.equal(await page.isHidden('#ov'), true);
  const custom = (await stored(page)).custom;
  const { id, ...rest } = custom[0];
  assert.match(id, /^[0-9a-z]{6,}$/);
  assert.deepEqual(rest, { n: 'Mamas Linsensuppe', c: 'Eigene', k: 95.5, p: 6.2, kh: 0, f: 2, pl: 'Portion', pg: 100 });
  assert.equal(custom[1].n, 'Alte Suppe');
  assert.deepEqual(await page.$$eval('#fcat .chip.on', (c) => c.map((e) => e.textContent)), ['Eigene']);
  assert.equal(await page.textContent('#ftb'), 'Nichts gefunden.', 'the kept search text hides the new food');
  await page.fill('#fq', '');
  assert.deepEqual(await rowNames(page), ['Mamas Linsensuppe', 'Alte Suppe']);
  const row = await page.$eval('#ftb tr', (r) => [...r.children].map((td) => td.textContent));
  assert.deepEqual(row, ['Mamas Linsensuppe Eigenes', '96', '6,2 g', '0,0 g', '2,0 g', 'Portion · 100 g', '']);
  // A portion weight of 0 or below counts as 100 g; the portion name is trimmed.
  await page.click('#efood');
  await page.fill('#fn', 'Riegel');
  await page.fill('#fk', '400');
  await page.fill('#fpl', ' Stück ');
  await page.fill('#fpg', '-5');
  await page.click('#fsave');
  const r = (await stored(page)).custom[0];
  assert.deepEqual([r.n, r.pl, r.pg], ['Riegel', 'Stück', 100]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('deleting an own food: no dialog, gone from storage and table, logged items stay', async () => {
  const diary = { [K]: { items: [{ id: 'a', meal: 'frueh', n: 'Skyr', g: 150, k: 120, p: 15, kh: 6, f: 0.3 }], water: 0, acts: [], trained: false, burned: 0, sets: {} } };
  const custom = [own('c2', 'Skyr', 80), own('c1', 'Suppe', 60)];
  const { context, page } = await open({ document: doc({ custom, diary }) });
  assert.deepEqual((await rowNames(page)).slice(0, 3), ['Skyr', 'Suppe', 'Vollkornbrot']);
  await page.click('#ftb tr >> nth=0 >> [title="Löschen"]');
  assert.equal(await page.isHidden('#ov'), true);
  const s = await stored(page);
  assert.deepEqual(s.custom.map((c) => c.n), ['Suppe']);
  assert.deepEqual(s.diary[K].items.map((i) => i.n), ['Skyr']);
  assert.deepEqual((await rowNames(page)).slice(0, 2), ['Suppe', 'Vollkornbrot']);
  assert.ok((await rowNames(page)).includes('Skyr'), 'the catalog food of the same name stays');
  await context.close();
});

test('a table row opens the food dialog for that food with the meal of the hour', async () => {
  // [UTC time, meal]: Berlin is UTC+1 in March.
  const cases = [['2026-03-11T09:59:00Z', 'frueh'], ['2026-03-11T10:00:00Z', 'mittag'], ['2026-03-11T13:59:00Z', 'mittag'], ['2026-03-11T19:30:00Z', 'abend'], ['2026-03-11T20:00:00Z', 'snack']];
  for (const [time, meal] of cases) {
    const { context, page } = await open({ time });
    await page.click('#ftb tr:has-text("Banane")');
    assert.equal(await page.inputValue('#meal'), meal, time);
    assert.equal(await page.inputValue('#q'), 'Banane');
    assert.equal(await page.inputValue('#amount'), '120');
    await context.close();
  }
  // An own food whose name ends in a number: that number becomes the amount in grams.
  const { context, page, errors } = await open({ document: doc({ custom: [own('c1', 'Protein Shake 30', 110)] }) });
  await page.click('#ftb tr >> nth=0');
  assert.equal(await page.inputValue('#amount'), '30');
  assert.deepEqual(await page.$$eval('#res button', (b) => b.map((e) => [e.firstElementChild.textContent, e.classList.contains('on')])), [['Protein Shake 30', true]]);
  await page.waitForFunction(() => document.activeElement?.id === 'amount');
  await page.click('#dok');
  const it = (await dayOf(page, K)).items[0];
  assert.deepEqual([it.n, it.g, it.k, it.meal], ['Protein Shake 30', 30, 33, 'abend']);
  assert.equal(await page.textContent('.ph .eb'), 'Eintragen für heute · noch 1.867 kcal übrig', 'the page redraws');
  assert.deepEqual(errors, []);
  await context.close();
});

test('meal ideas: cards by meal with kcal and protein; "Übernehmen" enters the idea into its own meal', async () => {
  const { context, page, errors } = await open();
  await page.click('#etab [data-v="ideas"]');
  const cards = await page.$$eval('.idea', (c) => c.map((e) => [e.querySelector('b').textContent, e.querySelector('.small.muted').textContent, e.querySelector('.row span').textContent]));
  assert.equal(cards.length, 20);
  assert.deepEqual(cards[1], ['Skyr-Bowl', 'Skyr 250 g · Haferflocken 40 g · Erdbeeren 150 g · Honig 10 g', '384 kcal · 34 g Eiweiß']);
  assert.deepEqual(cards[9], ['Thunfisch-Quinoa-Bowl', 'Thunfisch 140 g · Quinoa 150 g · Blattsalat 100 g · Avocado 75 g', '468 kcal · 44 g Eiweiß']);
  assert.deepEqual(await page.$$eval('#view > .ch', (h) => h.map((e) => e.textContent)), ['Frühstück', 'Mittagessen', 'Abendessen', 'Snacks']);
  // At 16:30 the hour's meal is dinner; the breakfast idea still goes to breakfast.
  await page.click('.idea:has-text("Skyr-Bowl") >> text=Übernehmen');
  assert.equal(await page.textContent('#toast'), 'Skyr-Bowl eingetragen');
  const items = (await dayOf(page, K)).items.map(({ meal, n, g }) => [meal, n, g]);
  assert.deepEqual(items, [['frueh', 'Skyr', 250], ['frueh', 'Haferflocken', 40], ['frueh', 'Erdbeeren', 150], ['frueh', 'Honig', 10]]);
  assert.equal(await page.textContent('.ph .eb'), 'Eintragen für heute · noch 1.515 kcal übrig');
  // The tab is kept across page changes.
  await page.click('#side [data-go="heute"]');
  await page.click('#side [data-go="essen"]');
  assert.equal(await page.$$eval('.idea', (c) => c.length), 20);
  assert.deepEqual(errors, []);
  await context.close();
});
