// The Today page on a fixed clock: day switching, energy ring, water, training mark, activities,
// meals, suggestion buttons and the activity dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, toastText } from '../lib/browser.mjs';
import { serveHarness } from '../lib/app-harness.mjs';
import { openAt, doc, stored, dayOf } from '../lib/day-fixture.mjs';
import { day } from '../lib/docs.mjs';

// Wednesday 11 March 2026, 16:30 in Berlin: a training day of the 3-day plan (Mon, Wed, Fri).
const WED = '2026-03-11T15:30:00Z';
const K = '2026-03-11';

let server, browser;
before(async () => {
  // The harness replaces the other pages' entry points by spies.
  server = await serveHarness(`
    import { actions } from './web/ui/actions.js';
    import { ui } from './web/engine/suggest.js';
    window.__calls = [];
    ui.startWorkout = (...a) => window.__calls.push(['startWorkout', ...a]);
    ui.weightDialog = () => window.__calls.push(['weightDialog']);
    actions.exDialog = (x, k) => window.__calls.push(['exDialog', x.n, k]);
  `);
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await server?.close(); });

const head = (page) => page.evaluate(() => ({
  eb: document.querySelector('.ph .eb').textContent,
  title: document.querySelector('.ph h1').textContent,
  todayPill: !!document.querySelector('#htoday'),
  sugg: document.querySelector('.sugg').previousElementSibling.textContent,
}));

test('day switching: weekday titles, the "Heute" pill, no limit, across summer time, and writes go to the day shown', async () => {
  // Monday 30 March 2026: summer time began on Sunday the 29th.
  const { context, page, errors } = await openAt(browser, server, '2026-03-30T08:00:00Z');
  assert.deepEqual(await head(page), { eb: 'Montag, 30. März 2026', title: 'Heute', todayPill: false, sugg: 'Vorschläge für heute' });
  await page.click('#hprev');
  assert.deepEqual(await head(page), { eb: 'Sonntag, 29. März 2026', title: 'Sonntag', todayPill: true, sugg: 'Vorschläge für diesen Tag' });
  await page.click('#hprev');
  assert.equal((await head(page)).eb, 'Samstag, 28. März 2026');
  await page.click('#htoday');
  assert.equal((await head(page)).title, 'Heute');
  // Far into the future and back into the past: every day can be shown and written.
  for (let i = 0; i < 280; i++) await page.evaluate(() => document.querySelector('#hnext').click());
  assert.equal((await head(page)).eb, 'Montag, 4. Januar 2027');
  await page.click('#wplus');
  assert.equal((await dayOf(page, '2027-01-04')).water, 1);
  for (let i = 0; i < 281; i++) await page.evaluate(() => document.querySelector('#hprev').click());
  assert.equal((await head(page)).eb, 'Sonntag, 29. März 2026');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a page left open past midnight keeps its date, titled by the weekday, with the pill back to today', async () => {
  const { context, page } = await openAt(browser, server, '2026-03-11T22:50:00Z');
  assert.equal((await head(page)).title, 'Heute');
  await page.clock.setFixedTime(new Date('2026-03-11T23:10:00Z'));
  await page.click('#wplus');
  assert.deepEqual(await head(page), { eb: 'Mittwoch, 11. März 2026', title: 'Mittwoch', todayPill: true, sugg: 'Vorschläge für diesen Tag' });
  assert.equal((await dayOf(page, K)).water, 1);
  await page.click('#htoday');
  assert.equal((await head(page)).eb, 'Donnerstag, 12. März 2026');
  await context.close();
});

const balance = (page) => page.evaluate(() => {
  const ring = document.querySelector('.ring');
  return {
    mid: ring.querySelector('.rc').textContent,
    arc: ring.querySelectorAll('circle')[1].getAttribute('stroke'),
    figs: [...ring.querySelectorAll('.kpi')].map((k) => k.textContent),
    note: [...document.querySelectorAll('.card')].some((c) => c.textContent.includes('Verbrannte Kalorien kommen aufs Tagesziel drauf.')),
  };
});

test('energy balance: moved kcal raise the goal only with credit on; over the goal the ring turns red', async () => {
  const d = day({ items: [{ id: 'a', meal: 'frueh', n: 'Pizza', g: 300, k: 1800, p: 60, kh: 200, f: 70 }],
    acts: [{ id: 'j', type: 'Joggen', min: 30, kcal: 280 }] });
  const cases = [
    [true, { mid: '380kcal übrig', arc: 'var(--purple)', figs: ['Ziel1.900 kcal', 'Gegessen1.800 kcal', 'Bewegung+ 280 kcal'], note: true }],
    [false, { mid: '100kcal übrig', arc: 'var(--purple)', figs: ['Ziel1.900 kcal', 'Gegessen1.800 kcal', 'Bewegung—'], note: false }],
  ];
  for (const [credit, expect] of cases) {
    const { context, page } = await openAt(browser, server, WED, { document: doc({ credit, diary: { [K]: d } }) });
    assert.deepEqual(await balance(page), expect, `credit ${credit}`);
    await context.close();
  }
  const over = day({ items: [{ id: 'a', meal: 'frueh', n: 'Pizza', g: 300, k: 2100, p: 60, kh: 200, f: 70 }] });
  const { context, page } = await openAt(browser, server, WED, { document: doc({ diary: { [K]: over } }) });
  const b = await balance(page);
  assert.equal(b.mid, '200kcal drüber');
  assert.equal(b.arc, 'var(--red)');
  const macros = await page.$$eval('.macro .mh', (els) => els.map((e) => e.textContent));
  assert.deepEqual(macros, ['Eiweiß60 / 160 g', 'Kohlenhydrate200 / 182 g', 'Fett70 / 59 g']);
  const widths = await page.$$eval('.macro .bar i', (els) => els.map((e) => e.style.width));
  assert.deepEqual(widths, ['37.5%', '100%', '100%']);
  await context.close();
});

test('water: glass clicks, the two pills, clamping to 0 … 30 and the glasses shown', async () => {
  const water = (page) => page.evaluate(() => ({
    n: document.querySelectorAll('.gl').length,
    on: document.querySelectorAll('.gl.on').length,
    head: document.querySelector('.gl').closest('.card').querySelector('.ch .small').textContent,
  }));
  // Each case: glasses drunk before, the control, glasses after.
  const cases = [[3, '[data-gl="3"]', 2], [3, '[data-gl="1"]', 1], [3, '[data-gl="5"]', 5], [0, '#wminus', 0], [30, '#wplus', 30], [29, '#wplus', 30], [1, '#wminus', 0]];
  for (const [before, sel, after] of cases) {
    const diary = before ? { [K]: day({ water: before }) } : {};
    const { context, page } = await openAt(browser, server, WED, { document: doc({ diary }) });
    await page.click(sel);
    const rec = await dayOf(page, K);
    assert.equal(rec?.water ?? 0, after, `${before} then ${sel}`);
    const w = await water(page);
    assert.deepEqual(w, { n: Math.max(11, after), on: after, head: `${(after * 0.25).toFixed(2).replace('.', ',')} / 2,8 l` });
    await context.close();
  }
  const { context, page } = await openAt(browser, server, WED);
  assert.deepEqual(await page.$$eval('.gl', (g) => g.slice(0, 3).map((e) => e.title)), ['1 Glas', '2 Gläser', '3 Gläser']);
  await context.close();
});

test('training: quick mark with the full session kcal, undo keeps the sets, the start button and thumbnails', async () => {
  // The first exercise of the day's plan, to record a set for it.
  let { context, page } = await openAt(browser, server, WED);
  const firstEx = await page.getAttribute('.th', 'title');
  await context.close();
  const sets = { [firstEx]: 1 };
  let errors;
  ({ context, page, errors } = await openAt(browser, server, WED, { document: doc({ diary: { [K]: day({ sets }) } }) }));
  const card = () => page.evaluate(() => {
    const c = document.querySelector('#tmark').closest('.card');
    return { tag: c.querySelector('.ch .tag').textContent, start: c.querySelector('#tstart').textContent, mark: c.querySelector('#tmark').textContent };
  });
  const before = await card();
  assert.match(before.tag, /^1\/\d+ Sätze$/);
  assert.deepEqual([before.start, before.mark], ['Weitermachen', 'Schon erledigt – nur abhaken']);
  await page.click('#tmark');
  assert.equal(await toastText(page), 'Training abgehakt');
  let rec = await dayOf(page, K);
  assert.equal(rec.trained, true);
  assert.equal(rec.burned, 330); // 80 kg × 45 min / 60 × 5.5, to tens, whatever the sets done
  assert.deepEqual(rec.sets, sets);
  assert.deepEqual(await card(), { tag: 'Erledigt', start: 'Nochmal ansehen', mark: 'Doch nicht erledigt' });
  const moveRows = await page.$eval('#hact', (b) => [...b.closest('.card').querySelectorAll('.it')].map((r) => r.textContent));
  assert.deepEqual(moveRows, ['Ganzkörper B45 Min.330 kcal']);
  assert.equal((await balance(page)).figs[2], 'Bewegung+ 330 kcal');
  await page.click('#tmark');
  rec = await dayOf(page, K);
  assert.equal(rec.trained, false);
  assert.equal(rec.burned, 0);
  assert.deepEqual(rec.sets, sets);
  assert.deepEqual(await card(), before);

  // Thumbnails and the start button reach the training pages.
  const thumbs = await page.$$eval('.th', (t) => t.map((e) => ({ title: e.title, text: e.textContent, done: e.classList.contains('done') })));
  assert.ok(thumbs.length >= 4);
  assert.ok(thumbs.every((t) => !t.text.endsWith(')')), 'bracketed parts are cut from tile names');
  await page.click('.th >> nth=1');
  await page.click('#tstart');
  const calls = await page.evaluate(() => window.__calls);
  assert.deepEqual(calls, [['exDialog', thumbs[1].title, K], ['startWorkout', K]]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a rest day shows its name, text and "Ruhetag" without start; a trained rest day lists its row as "Training"', async () => {
  // Tuesday 10 March is a rest day of the 3-day plan.
  const { context, page } = await openAt(browser, server, '2026-03-10T09:00:00Z',
    { document: doc({ diary: { '2026-03-10': day({ trained: true, burned: 330 }) } }) });
  const c = await page.evaluate(() => {
    const card = document.querySelector('.tag.n').closest('.card');
    return { tag: card.querySelector('.tag').textContent, name: card.querySelector('b').textContent, text: card.querySelector('.small').textContent, start: !!document.querySelector('#tstart, #tmark') };
  });
  assert.deepEqual(c, { tag: 'Ruhetag', name: 'Aktive Erholung', text: '30–45 Min. zügig spazieren gehen', start: false });
  const rows = await page.$eval('#hact', (b) => [...b.closest('.card').querySelectorAll('.it')].map((r) => r.textContent));
  assert.deepEqual(rows, ['Training45 Min.330 kcal']);
  await context.close();
});

test('activity dialog: chips, live estimate, minutes 1 … 600 only, rounding, Enter, toast', async () => {
  const { context, page, errors } = await openAt(browser, server, WED);
  assert.equal(await page.textContent('.empty'), 'Spazieren, Radfahren, Fußball … alles zählt. Tipp auf + und trag ein, was du gemacht hast.');
  await page.click('#hact');
  const chips = await page.$$eval('#achips .chip', (c) => c.map((e) => [e.textContent, e.classList.contains('on')]));
  assert.equal(chips.length, 16);
  assert.deepEqual(chips[0], ['Spazieren gehen', true]);
  assert.equal(chips.filter((c) => c[1]).length, 1);
  assert.equal(await page.inputValue('#amin'), '30');
  assert.equal(await page.textContent('#aest'), 'ca. 140 kcal verbrannt');
  await page.click('#achips .chip:text-is("Joggen")');
  assert.deepEqual(await page.$$eval('#achips .chip.on', (c) => c.map((e) => e.textContent)), ['Joggen']);
  assert.equal(await page.textContent('#aest'), 'ca. 280 kcal verbrannt');
  await page.fill('#amin', 'x');
  assert.equal(await page.textContent('#aest'), 'ca. 0 kcal verbrannt');
  for (const bad of ['601', '0', '', 'abc', '0,4', '-5']) {
    await page.fill('#amin', bad);
    await page.click('#aok');
    assert.equal(await page.isVisible('#ov .dlg'), true, `refused ${JSON.stringify(bad)}`);
  }
  assert.equal(await stored(page).then((s) => s.diary[K]), undefined);
  await page.fill('#amin', '30,6');
  await page.press('#amin', 'Enter');
  assert.equal(await page.isHidden('#ov'), true);
  assert.equal(await toastText(page), 'Joggen eingetragen');
  await page.click('#hact');
  await page.click('#achips .chip:text-is("Kampfsport")');
  await page.fill('#amin', '600');
  await page.click('#aok');
  const acts = (await dayOf(page, K)).acts.map(({ type, min, kcal }) => ({ type, min, kcal }));
  assert.deepEqual(acts, [{ type: 'Joggen', min: 31, kcal: 290 }, { type: 'Kampfsport', min: 600, kcal: 8000 }]);
  const rows = await page.$eval('#hact', (b) => [...b.closest('.card').querySelectorAll('.it')].map((r) => r.textContent));
  assert.deepEqual(rows, ['Joggen31 Min.290 kcal', 'Kampfsport600 Min.8.000 kcal']);
  // Cancel and Escape store nothing.
  await page.click('#hact');
  await page.click('#dc');
  await page.click('#hact');
  await page.keyboard.press('Escape');
  assert.equal((await dayOf(page, K)).acts.length, 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('meals and activities: rows, quick entries without grams, removal down to an empty day, add buttons', async () => {
  const d = day({
    items: [
      { id: 'a', meal: 'frueh', n: 'Haferflocken', g: 60, k: 222, p: 8.1, kh: 35.4, f: 4.2 },
      { id: 'b', meal: 'mittag', n: 'Schnell-Eintrag', g: 0, k: 1350, p: 0, kh: 0, f: 0 },
    ],
    acts: [{ id: 'j', type: 'Joggen', min: 30, kcal: 280 }],
  });
  const { context, page, errors } = await openAt(browser, server, WED, { document: doc({ diary: { [K]: d } }) });
  const meals = () => page.$$eval('[data-meal][title="Hinzufügen"]', (bs) => bs.map((b) => {
    const c = b.closest('.card');
    return [c.querySelector('.ch').textContent, [...c.querySelectorAll('.it')].map((r) => r.textContent), c.querySelector('.emptyadd')?.textContent ?? null];
  }));
  assert.deepEqual(await meals(), [
    ['Frühstück222 kcal', ['Haferflocken60 g222 kcal'], null],
    ['Mittagessen1.350 kcal', ['Schnell-Eintrag1.350 kcal'], null],
    ['Abendessen0 kcal', [], 'Abendessen eintragen'],
    ['Snacks0 kcal', [], 'Snacks eintragen'],
  ]);
  await page.click('[data-item="0"]');
  await page.click('[data-act="0"]');
  assert.deepEqual((await dayOf(page, K)).items.map((i) => i.id), ['b']);
  await page.click('[data-item="0"]');
  assert.equal(K in (await stored(page)).diary, false, 'an empty day is dropped');
  assert.equal((await head(page)).title, 'Heute');
  assert.equal((await meals())[1][2], 'Mittagessen eintragen');
  // Both add buttons of a meal open the food dialog with that meal chosen.
  await page.click('.emptyadd[data-meal="abend"]');
  assert.equal(await page.inputValue('#meal'), 'abend');
  await page.keyboard.press('Escape');
  await page.click('[data-meal="snack"][title="Hinzufügen"]');
  assert.equal(await page.inputValue('#meal'), 'snack');
  assert.deepEqual(errors, []);
  await context.close();
});

test('suggestion buttons act on the day shown and redraw; workout and weighing reach the other pages', async () => {
  const { context, page, errors } = await openAt(browser, server, WED, { document: doc({ weights: [] }) });
  const titles = () => page.$$eval('.sg .st > b', (b) => b.map((e) => e.textContent));
  const t = await titles();
  assert.equal(t[0], 'Training: Ganzkörper B');
  assert.ok(t.includes('Noch 11 Gläser Wasser') && t.includes('Zeit zum Wiegen'));
  await page.click('.sb .pill:text-is("+1 Glas")');
  assert.equal((await dayOf(page, K)).water, 1);
  assert.ok((await titles()).includes('Noch 10 Gläser Wasser'));
  await page.click('.sb .pill:text-is("Training starten")');
  await page.click('.sb .pill:text-is("Gewicht eintragen")');
  assert.deepEqual(await page.evaluate(() => window.__calls), [['startWorkout', K], ['weightDialog']]);
  // The idea card enters its meal into the day shown, here yesterday.
  await page.click('#hprev');
  await page.click('.sb .pill:text-is("Übernehmen")');
  const items = (await dayOf(page, '2026-03-10')).items;
  assert.ok(items.length >= 2 && items.every((i) => i.meal === 'frueh'));
  assert.match(await toastText(page), / eingetragen$/);
  assert.deepEqual(errors, []);
  await context.close();
});
