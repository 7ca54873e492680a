// The food entry dialog: query with amount, ranking with own foods first, grams and portions,
// database and quick entries and their refusals.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser } from '../lib/browser.mjs';
import { openAt, doc, dayOf } from '../lib/day-fixture.mjs';

const WED = '2026-03-11T15:30:00Z';
const K = '2026-03-11';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const own = (id, n, k, extra = {}) => ({ id, n, c: 'Eigene', k, p: 10, kh: 5, f: 2, pl: 'Teller', pg: 300, ...extra });

// Opens the food dialog from the dinner card of the Today page.
async function openDialog(document = doc()) {
  const r = await openAt(browser, server, WED, { document });
  await r.page.click('.emptyadd[data-meal="abend"]');
  return r;
}
const names = (page) => page.$$eval('#res button', (bs) => bs.map((b) => b.firstElementChild.textContent));
const items = async (page) => ((await dayOf(page, K))?.items ?? []).map(({ meal, n, g, k, p, kh, f }) => ({ meal, n, g, k, p, kh, f }));

test('the query: ranking, a trailing amount in grams, and a query made only of an amount', async () => {
  const { context, page, errors } = await openDialog();
  assert.equal(await page.textContent('#ov .dhd .d'), 'Essen eintragen · 11.03.');
  assert.equal(await page.inputValue('#meal'), 'abend');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  const cases = [
    ['reis 150 g', ['Reis (gekocht)', 'Reis (roh)', 'Reiswaffel'], 150],
    ['Reis 150gramm', ['Reis (gekocht)', 'Reis (roh)', 'Reiswaffel'], 150],
    ['milch 1,5', null, 2],
    ['ei', null, 60],
    ['  EI  ', null, 60],
  ];
  for (const [q, first, amount] of cases) {
    await page.fill('#q', q);
    const got = await names(page);
    if (first) assert.deepEqual(got.slice(0, first.length), first, q);
    await page.click('#res button >> nth=0');
    assert.equal(await page.inputValue('#amount'), String(amount), q);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'amount');
  }
  await page.fill('#q', 'ei');
  const ei = await names(page);
  assert.deepEqual(ei.slice(0, 2), ['Ei', 'Eiklar']);
  assert.ok(ei.slice(2).every((n) => n.toLowerCase().includes('ei')));
  await page.fill('#q', 'milch 1,5');
  assert.ok((await names(page)).every((n) => n.toLowerCase().includes('milch')));
  await page.fill('#q', '100 g');
  assert.deepEqual(await names(page), []);
  assert.equal(await page.textContent('#res'), 'Nichts gefunden – nimm „Schnell“ oder leg es unter Ernährung an.');
  assert.deepEqual(errors, []);
  await context.close();
});

test('own foods come first, newest first, tagged; the empty query lists the first 40', async () => {
  const custom = [own('c2', 'Reis Spezial', 150), own('c1', 'Skyr', 80)];
  const { context, page } = await openDialog(doc({ custom }));
  const rows = await page.$$eval('#res button', (bs) => bs.map((b) => [b.firstElementChild.textContent, !!b.querySelector('.tag'), b.querySelector('.rk').textContent]));
  assert.equal(rows.length, 40);
  assert.deepEqual(rows.slice(0, 3), [['Reis Spezial', true, '150 kcal / 100 g'], ['Skyr', true, '80 kcal / 100 g'], ['Vollkornbrot', false, '220 kcal / 100 g']]);
  assert.equal(await page.textContent('#res .tag'), 'Eigenes');
  await page.fill('#q', 'skyr');
  assert.deepEqual(await names(page), ['Skyr', 'Skyr']);
  await page.fill('#q', 'reis');
  assert.deepEqual((await names(page)).slice(0, 4), ['Reis Spezial', 'Reis (gekocht)', 'Reis (roh)', 'Reiswaffel']);
  await context.close();
});

test('grams and portions: the unit switch, the nutrient line and the stored item', async () => {
  const { context, page, errors } = await openDialog();
  await page.fill('#q', 'reis 150');
  await page.click('#res button >> nth=0');
  assert.equal(await page.getAttribute('#res button >> nth=0', 'class'), 'on');
  assert.deepEqual(await page.$$eval('#unit button', (b) => b.map((e) => [e.textContent, e.classList.contains('on')])),
    [['Portion (180 g)', false], ['Gramm', true]]);
  await page.click('#unit [data-v="p"]');
  assert.equal(await page.inputValue('#amount'), '0,8');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'amount', 'the unit click keeps the focus in the amount');
  await page.click('#unit [data-v="g"]');
  assert.equal(await page.inputValue('#amount'), '144');
  await page.fill('#amount', '100');
  assert.equal(await page.textContent('#nut'), '100 g ergibt 130 kcal · E 2,7 g · KH 28,0 g · F 0,3 g');
  await page.click('#unit [data-v="p"]');
  await page.fill('#amount', '2');
  assert.equal(await page.textContent('#nut'), '360 g ergibt 468 kcal · E 9,7 g · KH 100,8 g · F 1,1 g');
  await page.press('#amount', 'Enter');
  assert.equal(await page.isHidden('#ov'), true);
  assert.equal(await page.textContent('#toast'), 'Reis (gekocht) eingetragen');
  assert.deepEqual(await items(page), [{ meal: 'abend', n: 'Reis (gekocht)', g: 360, k: 468, p: 9.7, kh: 100.8, f: 1.1 }]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('database mode refuses a missing food and amounts of 0 or less; the meal chooser decides the meal', async () => {
  const { context, page } = await openDialog();
  await page.click('#dok');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  await page.fill('#q', 'apfel');
  await page.click('#res button >> nth=0');
  assert.equal(await page.inputValue('#amount'), '150');
  for (const bad of ['0', '', 'abc', '-20']) {
    await page.fill('#amount', bad);
    await page.click('#dok');
    assert.equal(await page.isVisible('#ov .dlg'), true, bad);
  }
  assert.deepEqual(await items(page), []);
  await page.selectOption('#meal', 'frueh');
  await page.fill('#amount', '0,4');
  await page.click('#dok');
  assert.deepEqual(await items(page), [{ meal: 'frueh', n: 'Apfel', g: 0, k: 0, p: 0, kh: 0, f: 0 }]);
  await context.close();
});

test('quick entry: kcal required, the default label, protein as typed, no toast, shown without grams', async () => {
  const { context, page, errors } = await openDialog();
  await page.click('#mode [data-v="quick"]');
  assert.equal(await page.isHidden('#pdb'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'qn');
  for (const bad of ['', '0', '0,4', 'viel']) {
    await page.fill('#qk', bad);
    await page.click('#dok');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'qk', bad);
  }
  assert.deepEqual(await items(page), []);
  await page.fill('#qk', '349,6');
  await page.press('#qk', 'Enter');
  await page.click('.emptyadd[data-meal="snack"]');
  await page.click('#mode [data-v="quick"]');
  await page.fill('#qn', '  Döner vom Eck  ');
  await page.fill('#qk', '700');
  await page.fill('#qp', '32,5');
  await page.selectOption('#meal', 'mittag');
  await page.click('#dok');
  assert.deepEqual(await items(page), [
    { meal: 'abend', n: 'Schnell-Eintrag', g: 0, k: 350, p: 0, kh: 0, f: 0 },
    { meal: 'mittag', n: 'Döner vom Eck', g: 0, k: 700, p: 32.5, kh: 0, f: 0 },
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('#toast')), null, 'quick entries show no toast');
  const row = await page.$eval('[data-meal="abend"][title="Hinzufügen"]', (b) => b.closest('.card').querySelector('.it').textContent);
  assert.equal(row, 'Schnell-Eintrag350 kcal');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a chosen food stays chosen across mode switches; Escape and cancel store nothing', async () => {
  const { context, page } = await openDialog();
  await page.fill('#q', 'banane');
  await page.click('#res button >> nth=0');
  await page.click('#mode [data-v="quick"]');
  await page.click('#mode [data-v="db"]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  assert.equal(await page.textContent('#res button.on span'), 'Banane');
  await page.click('#dc');
  await page.click('.emptyadd[data-meal="abend"]');
  await page.fill('#q', 'banane');
  await page.click('#res button >> nth=0');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#ov'), true);
  assert.deepEqual(await items(page), []);
  await context.close();
});

test('keys that reach the page while the click opening the dialog is still pressed go into the search field', async () => {
  // WebKitGTK can deliver such keys before the release; the dialog starts with them, lists for them
  // and takes the rest of the typing after them.
  const { context, page, errors } = await openAt(browser, server, WED);
  const opener = page.locator('.emptyadd[data-meal="abend"]');
  await opener.scrollIntoViewIfNeeded();
  const box = await opener.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.keyboard.type('Ba');
  assert.equal(await page.isHidden('#ov'), true);
  await page.mouse.up();
  await page.keyboard.type('nane');
  assert.equal(await page.inputValue('#q'), 'Banane');
  assert.equal(await page.textContent('#res button >> nth=0'), 'Banane93 kcal / 100 g');
  // A press that opens nothing keeps nothing for the next dialog.
  await page.keyboard.press('Escape');
  await page.mouse.move(5, 5);
  await page.mouse.down();
  await page.keyboard.type('xy');
  await page.mouse.up();
  await page.click('.emptyadd[data-meal="abend"]');
  assert.equal(await page.inputValue('#q'), '');
  assert.deepEqual(errors, []);
  await context.close();
});
